/*
 * Builds a delay as a race between a scheduler timer and a stop callback: the first to settle the
 * shared state wins, and the loser's attempt changes nothing.
 */
#include "Engine/Async/Async.h"

#include <optional>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {

// The state of one delay: the timer and the token race to finish it.
struct DelayState {
    std::shared_ptr<detail::State<void>> state = std::make_shared<detail::State<void>>();
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

}  // namespace

Task<void> Delay(int64_t delayMs, std::stop_token token) {
    if (token.stop_requested()) return Task<void>::FromException(std::make_exception_ptr(OperationCanceled()));
    auto delay = std::make_shared<DelayState>();
    Task<void> task(delay->state);
    IScheduler& scheduler = SchedulerOrBackground(CurrentScheduler());
    if (token.stop_possible()) {
        // Held weakly, so the callback itself doesn't keep the state alive.
        std::weak_ptr<detail::State<void>> weak = delay->state;
        delay->onStop.emplace(token, [weak] {
            if (auto state = weak.lock()) {
                std::vector<detail::Continuation> continuations;
                if (state->TryFail(std::make_exception_ptr(OperationCanceled()), continuations))
                    detail::StateBase::PostAll(continuations);
            }
        });
    }
    // The timer is not withdrawn on cancellation: it holds the DelayState until it comes due,
    // finds the state settled and then unregisters the stop callback.
    scheduler.PostAfter(delayMs, [delay] {
        std::vector<detail::Continuation> continuations;
        if (delay->state->TryComplete(continuations)) detail::StateBase::ResumeInlineNow(continuations);
        delay->onStop.reset();
    });
    return task;
}

}  // namespace Engine
