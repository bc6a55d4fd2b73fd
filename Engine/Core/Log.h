#pragma once
// Process-wide log with a replaceable sink; tests capture what was logged.
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

class ILogSink {
public:
    virtual ~ILogSink() = default;
    virtual void Write(LogLevel level, std::string_view message) = 0;
};

namespace Log {
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
// Logs an exception as an error: the context, then the exception's type-free message.
void Exception(std::string_view context, const std::exception_ptr& error);
void Exception(std::string_view context, const std::exception& error);

// Replaces the sink; returns the previous one. Null restores the standard-error sink.
std::shared_ptr<ILogSink> SetSink(std::shared_ptr<ILogSink> sink);
}  // namespace Log

// Collects every entry logged while it is alive (installed on construction, restored on destruction).
class CapturingLogSink final : public ILogSink, public std::enable_shared_from_this<CapturingLogSink> {
public:
    void Write(LogLevel level, std::string_view message) override;
    std::vector<LogEntry> Entries() const;
    // Entries of the level whose message contains the text.
    size_t Count(LogLevel level, std::string_view contains = {}) const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogEntry> entries_;
};

class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CapturingLogSink& Sink() { return *sink_; }
    std::vector<LogEntry> Entries() const { return sink_->Entries(); }
    size_t Count(LogLevel level, std::string_view contains = {}) const { return sink_->Count(level, contains); }

private:
    std::shared_ptr<CapturingLogSink> sink_;
    std::shared_ptr<ILogSink> previous_;
};

}  // namespace Engine
