#pragma once
// Cancellation on std::stop_token: linking several tokens into one source and time limits.
#include <cstdint>
#include <memory>
#include <stop_token>
#include <vector>

#include "Engine/Async/Scheduler.h"
#include "Engine/Async/Task.h"

namespace Engine {

inline void ThrowIfCanceled(const std::stop_token& token) {
    if (token.stop_requested()) throw OperationCanceled();
}

// A stop source that is also stopped when any linked token is.
class LinkedStopSource {
public:
    LinkedStopSource() = default;
    explicit LinkedStopSource(std::initializer_list<std::stop_token> tokens) {
        for (const auto& t : tokens) Link(t);
    }
    LinkedStopSource(const LinkedStopSource&) = delete;
    LinkedStopSource& operator=(const LinkedStopSource&) = delete;

    void Link(const std::stop_token& token) {
        if (!token.stop_possible()) return;
        links_.push_back(std::make_unique<std::stop_callback<Requester>>(token, Requester{source_}));
    }

    // Requests stop once the scheduler's clock has moved on by the delay.
    void CancelAfter(int64_t delayMs, IScheduler& scheduler) {
        scheduler.PostAfter(delayMs, [source = source_]() mutable { source.request_stop(); });
    }
    void CancelAfter(int64_t delayMs) { CancelAfter(delayMs, SchedulerOrBackground(CurrentScheduler())); }

    void Cancel() { source_.request_stop(); }
    bool IsCancellationRequested() const { return source_.stop_requested(); }
    std::stop_token Token() const { return source_.get_token(); }
    std::stop_source Source() const { return source_; }

private:
    struct Requester {
        std::stop_source source;
        void operator()() noexcept { source.request_stop(); }
    };
    std::stop_source source_;
    std::vector<std::unique_ptr<std::stop_callback<Requester>>> links_;
};

}  // namespace Engine
