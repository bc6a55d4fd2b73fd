/*
 * Routes log messages to one process-wide sink that can be swapped at run time. Log's functions go
 * through the local Write, which takes the current sink under a mutex and calls it after
 * unlocking. Standard error is the default, and a capture replaces it for a scope to record
 * entries in memory.
 */
#include "Engine/Core/Log.h"

#include <cstdio>

namespace Engine {
namespace {

class StderrSink final : public ILogSink {
public:
    void Write(LogLevel level, std::string_view message) override {
        static constexpr const char* names[] = {"info", "warning", "error"};
        // The names are indexed by the level's numeric value, so their order must follow the enum.
        // The precision bounds the read, as a string_view need not end in a null.
        std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(message.size()),
                     message.data());
    }
};

std::mutex& SinkMutex() {
    static std::mutex mutex;
    return mutex;
}

// Built on first use, so logging works even from another file's static initializers. Callers hold
// SinkMutex while touching the reference.
std::shared_ptr<ILogSink>& CurrentSink() {
    static std::shared_ptr<ILogSink> sink = std::make_shared<StderrSink>();
    return sink;
}

// The local shared_ptr keeps the sink alive if SetSink replaces it mid-write. As the lock is
// released first, a sink can be called from several threads at once.
void Write(LogLevel level, std::string_view message) {
    std::shared_ptr<ILogSink> sink;
    {
        std::lock_guard lock(SinkMutex());
        sink = CurrentSink();
    }
    sink->Write(level, message);
}

}  // namespace

namespace Log {
void Info(std::string_view message) { Write(LogLevel::Info, message); }
void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Error(std::string_view message) { Write(LogLevel::Error, message); }

void Exception(std::string_view context, const std::exception& error) {
    std::string text(context);
    text += error.what();
    Write(LogLevel::Error, text);
}

void Exception(std::string_view context, const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored exception's type and text are reached; the handlers below
        // sort it out.
        if (error) std::rethrow_exception(error);
        Write(LogLevel::Error, std::string(context) + "(no exception)");
    } catch (const std::exception& e) {
        Exception(context, e);
    } catch (...) {
        Write(LogLevel::Error, std::string(context) + "unknown exception");
    }
}

std::shared_ptr<ILogSink> SetSink(std::shared_ptr<ILogSink> sink) {
    if (!sink) sink = std::make_shared<StderrSink>();
    std::lock_guard lock(SinkMutex());
    // The move leaves the slot null until the next line, which the lock hides from writers.
    auto previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}
}  // namespace Log

void CapturingLogSink::Write(LogLevel level, std::string_view message) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(message)});
}

std::vector<LogEntry> CapturingLogSink::Entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

// An empty search text matches every entry of the level.
size_t CapturingLogSink::Count(LogLevel level, std::string_view contains) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : entries_)
        if (e.level == level && e.message.find(contains) != std::string::npos) ++n;
    return n;
}

void CapturingLogSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CapturingLogSink>()) {
    previous_ = Log::SetSink(sink_);
}

// Puts back the sink found at construction, so nested captures must end in reverse order.
ScopedLogCapture::~ScopedLogCapture() { Log::SetSink(previous_); }

}  // namespace Engine
