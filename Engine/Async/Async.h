#pragma once
// The async toolkit in one include: tasks, schedulers, cancellation and the small helpers flows use.
#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "Engine/Async/Cancellation.h"
#include "Engine/Async/Scheduler.h"
#include "Engine/Async/Task.h"
#include "Engine/Core/Log.h"

namespace Engine {

// Completes after the delay on the calling thread's scheduler clock (the background scheduler's
// real clock when the thread has none); fails with OperationCanceled when the token stops first.
// The awaiter resumes inline on the timer's thread when that is its own scheduler's.
Task<void> Delay(int64_t delayMs, std::stop_token token = {});

// Resumes at the next drain of the calling thread's scheduler.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const {
        SchedulerOrBackground(CurrentScheduler()).Post(detail::ResumeJob(h));
    }
    void await_resume() const noexcept {}
};

// Runs a fire-and-forget flow: whatever escapes it is logged with the context (a cancellation is
// not an error and is not logged).
template <typename T>
void Spawn(Task<T> task, std::string_view context) {
    task.OnCompleted([task, ctx = std::string(context)] {
        if (task.IsFaulted() && !task.IsCanceled()) Log::Exception(ctx, task.Exception());
    });
}

// Runs the function when it goes out of scope: on success, failure and cancellation alike.
template <typename F>
class [[nodiscard]] Finally {
public:
    explicit Finally(F f) : f_(std::move(f)) {}
    Finally(const Finally&) = delete;
    Finally& operator=(const Finally&) = delete;
    ~Finally() { f_(); }

private:
    F f_;
};

}  // namespace Engine
