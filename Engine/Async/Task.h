#pragma once
// Tasks: eager coroutines and completion sources over one shared completion state.
//
// - A coroutine returning Task<T> starts running when called and runs until its first real
//   suspension. Awaiting a finished task does not suspend.
// - An awaiter resumes through the scheduler current on its thread when it suspended. When the
//   awaited coroutine finishes on that same scheduler's thread (or the awaiter had none), the
//   awaiter resumes inline; otherwise it is posted to its scheduler.
// - Completing a Promise never resumes an awaiter inline: each is posted to its scheduler, or to
//   the background scheduler when it had none.
// - `co_await task.ContinueOnAnyThread()` resumes wherever the task completes.
// - Task, Future and SharedFuture are one handle type: copyable, any number of awaiters.
// - A Promise dropped without a result fails its task with OperationCanceled, so nothing waits
//   for ever on a source nobody can complete.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "Engine/Async/Scheduler.h"
#include "Engine/Core/Exceptions.h"

namespace Engine {

// The failure of cancelled work.
class OperationCanceled : public std::runtime_error {
public:
    OperationCanceled() : std::runtime_error("The operation was canceled.") {}
    explicit OperationCanceled(const std::string& message) : std::runtime_error(message) {}
};

template <typename T = void>
class Task;
template <typename T = void>
class Promise;

namespace detail {

// Owns a suspended coroutine until it is resumed; destroys it when the owner is dropped unresumed
// (a scheduler cleared at shutdown), so its frame and what it holds are released.
struct HandleOwner {
    explicit HandleOwner(std::coroutine_handle<> h) : handle(h) {}
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;
    ~HandleOwner() {
        if (handle) handle.destroy();
    }
    std::coroutine_handle<> Release() { return std::exchange(handle, {}); }
    std::coroutine_handle<> handle;
};

inline std::function<void()> ResumeJob(std::coroutine_handle<> h) {
    return [owner = std::make_shared<HandleOwner>(h)] {
        if (auto handle = owner->Release()) handle.resume();
    };
}

struct Continuation {
    std::coroutine_handle<> handle;   // a suspended awaiter, or
    std::function<void()> callback;   // a completion callback
    IScheduler* scheduler = nullptr;  // where it asked to resume; null for anywhere

    void RunHere() {
        if (handle)
            handle.resume();
        else if (callback)
            callback();
    }
    std::function<void()> Job() {
        if (handle) return ResumeJob(std::exchange(handle, {}));
        return std::move(callback);
    }
    void PostTo(IScheduler& target) { target.Post(Job()); }
};

class StateBase {
public:
    bool IsDone() const {
        std::lock_guard lock(mutex_);
        return done_;
    }
    std::exception_ptr Error() const {
        std::lock_guard lock(mutex_);
        return error_;
    }

    // Registers a continuation; false when the state is already complete (the caller goes on).
    bool AddContinuation(Continuation c) {
        std::lock_guard lock(mutex_);
        if (done_) return false;
        continuations_.push_back(std::move(c));
        return true;
    }

    bool Wait(std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return doneSignal_.wait_for(lock, timeout, [this] { return done_; });
    }

    void SetErrorUnlocked(std::exception_ptr e) { error_ = std::move(e); }

    // Fails the state; false when it was complete already.
    bool TryFail(std::exception_ptr error, std::vector<Continuation>& out) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            error_ = std::move(error);
            done_ = true;
            out.swap(continuations_);
        }
        doneSignal_.notify_all();
        return true;
    }

    // Marks the state complete and hands out its continuations; false when it was complete already.
    bool MarkDone(std::vector<Continuation>& out) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            done_ = true;
            out.swap(continuations_);
        }
        doneSignal_.notify_all();
        return true;
    }

    // Completion of a coroutine: awaiters on this thread's scheduler (or none) resume here; the
    // first such coroutine is handed back (null when none) for symmetric transfer.
    static std::coroutine_handle<> ResumeInline(std::vector<Continuation>& continuations) {
        IScheduler* here = CurrentScheduler();
        std::coroutine_handle<> transfer;
        for (auto& c : continuations) {
            if (c.scheduler == nullptr || c.scheduler == here) {
                if (c.handle && !transfer) {
                    transfer = std::exchange(c.handle, {});
                } else {
                    c.RunHere();
                }
            } else {
                c.PostTo(*c.scheduler);
            }
        }
        return transfer;
    }

    static void ResumeInlineNow(std::vector<Continuation>& continuations) {
        if (auto h = ResumeInline(continuations)) h.resume();
    }

    // Completion of a source: every awaiter is posted, none runs on the completing call.
    static void PostAll(std::vector<Continuation>& continuations) {
        for (auto& c : continuations) c.PostTo(SchedulerOrBackground(c.scheduler));
    }

protected:
    mutable std::mutex mutex_;
    mutable std::condition_variable doneSignal_;
    bool done_ = false;
    std::exception_ptr error_;
    std::vector<Continuation> continuations_;
};

template <typename T>
class State : public StateBase {
public:
    template <typename U>
    void SetValueUnlocked(U&& v) {
        value_.emplace(std::forward<U>(v));
    }
    // Under the lock so a completion racing with a failed TrySet cannot tear the value.
    template <typename U>
    bool TryComplete(U&& v, std::vector<Continuation>& out) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            value_.emplace(std::forward<U>(v));
            done_ = true;
            out.swap(continuations_);
        }
        doneSignal_.notify_all();
        return true;
    }
    T Get() const {
        std::lock_guard lock(mutex_);
        if (!done_) throw InvalidOperationException("The task has not completed.");
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    std::optional<T> value_;
};

template <>
class State<void> : public StateBase {
public:
    bool TryComplete(std::vector<Continuation>& out) {
        {
            std::lock_guard lock(mutex_);
            if (done_) return false;
            done_ = true;
            out.swap(continuations_);
        }
        doneSignal_.notify_all();
        return true;
    }
    void Get() const {
        std::lock_guard lock(mutex_);
        if (!done_) throw InvalidOperationException("The task has not completed.");
        if (error_) std::rethrow_exception(error_);
    }
};

template <typename T>
struct TaskAwaiter {
    std::shared_ptr<State<T>> state;
    IScheduler* scheduler;

    bool await_ready() const { return state->IsDone(); }
    bool await_suspend(std::coroutine_handle<> h) { return state->AddContinuation({h, nullptr, scheduler}); }
    T await_resume() const { return state->Get(); }
};

template <typename T>
struct TaskPromise;

template <typename T>
struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<TaskPromise<T>> h) noexcept {
        // Take what is needed out of the frame before it goes.
        std::shared_ptr<State<T>> state = std::move(h.promise().state);
        std::vector<Continuation> continuations;
        state->MarkDone(continuations);
        h.destroy();
        if (auto next = StateBase::ResumeInline(continuations)) return next;
        return std::noop_coroutine();
    }
    void await_resume() const noexcept {}
};

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<State<T>> state = std::make_shared<State<T>>();

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter<T> final_suspend() const noexcept { return {}; }
    void unhandled_exception() { state->SetErrorUnlocked(std::current_exception()); }

    ~TaskPromiseBase() {
        // A frame destroyed before it finished (dropped by a cleared scheduler) fails its task.
        if (state && !state->IsDone()) {
            std::vector<Continuation> continuations;
            if (state->TryFail(std::make_exception_ptr(OperationCanceled()), continuations))
                StateBase::PostAll(continuations);
        }
    }
};

template <typename T>
struct TaskPromise : TaskPromiseBase<T> {
    Task<T> get_return_object();
    template <typename U = T>
    void return_value(U&& v) {
        this->state->SetValueUnlocked(std::forward<U>(v));
    }
};

template <>
struct TaskPromise<void> : TaskPromiseBase<void> {
    Task<void> get_return_object();
    void return_void() const noexcept {}
};

// Shared by every copy of a Promise; when the last goes, an unfinished task fails.
template <typename T>
struct PromiseOwner {
    std::shared_ptr<State<T>> state = std::make_shared<State<T>>();
    ~PromiseOwner() {
        std::vector<Continuation> continuations;
        if (state->TryFail(std::make_exception_ptr(OperationCanceled("The completion source was abandoned.")),
                          continuations))
            StateBase::PostAll(continuations);
    }
};

}  // namespace detail

template <typename T>
class [[nodiscard]] Task {
public:
    using promise_type = detail::TaskPromise<T>;
    using ValueType = T;

    Task() = default;
    explicit Task(std::shared_ptr<detail::State<T>> state) : state_(std::move(state)) {}

    bool Valid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->IsDone(); }
    bool IsFaulted() const { return IsCompleted() && state_->Error() != nullptr; }
    bool IsCompletedSuccessfully() const { return IsCompleted() && state_->Error() == nullptr; }
    bool IsCanceled() const {
        if (!IsFaulted()) return false;
        try {
            std::rethrow_exception(state_->Error());
        } catch (const OperationCanceled&) {
            return true;
        } catch (...) {
            return false;
        }
    }
    std::exception_ptr Exception() const { return IsCompleted() ? state_->Error() : nullptr; }

    // The result of a completed task; rethrows its failure. Throws when it has not completed.
    T Result() const {
        if (!state_) throw InvalidOperationException("The task is empty.");
        return state_->Get();
    }

    // Blocks the calling thread until completion or the time-out (tests and worker threads only).
    bool Wait(std::chrono::milliseconds timeout) const { return state_ && state_->Wait(timeout); }

    detail::TaskAwaiter<T> operator co_await() const { return {Checked(), CurrentScheduler()}; }

    struct AnyThreadAwaitable {
        std::shared_ptr<detail::State<T>> state;
        detail::TaskAwaiter<T> operator co_await() const { return {state, nullptr}; }
    };
    AnyThreadAwaitable ContinueOnAnyThread() const { return {Checked()}; }

    // Calls the function once the task completes: inline when it already has, else as an awaiter
    // of the given scheduler would resume.
    void OnCompleted(std::function<void()> callback, IScheduler* scheduler = nullptr) const {
        if (!Checked()->AddContinuation({{}, callback, scheduler})) callback();
    }

    static Task FromException(std::exception_ptr error) {
        auto state = std::make_shared<detail::State<T>>();
        std::vector<detail::Continuation> none;
        state->TryFail(std::move(error), none);
        return Task(std::move(state));
    }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    static Task FromResult(U value) {
        auto state = std::make_shared<detail::State<T>>();
        std::vector<detail::Continuation> none;
        state->TryComplete(std::move(value), none);
        return Task(std::move(state));
    }

    static Task Completed()
        requires std::is_void_v<T>
    {
        auto state = std::make_shared<detail::State<void>>();
        std::vector<detail::Continuation> none;
        state->TryComplete(none);
        return Task(std::move(state));
    }

    // Same completion state.
    friend bool operator==(const Task& a, const Task& b) { return a.state_ == b.state_; }

private:
    const std::shared_ptr<detail::State<T>>& Checked() const {
        if (!state_) throw InvalidOperationException("The task is empty.");
        return state_;
    }
    std::shared_ptr<detail::State<T>> state_;
};

template <typename T>
using Future = Task<T>;
template <typename T>
using SharedFuture = Task<T>;

template <typename T>
Task<T> detail::TaskPromise<T>::get_return_object() {
    return Task<T>(this->state);
}
inline Task<void> detail::TaskPromise<void>::get_return_object() { return Task<void>(this->state); }

// A completion source. Completing it posts every awaiter; the first completion wins.
template <typename T>
class Promise {
public:
    Promise() : owner_(std::make_shared<detail::PromiseOwner<T>>()) {}

    Task<T> GetFuture() const { return Task<T>(owner_->state); }
    Task<T> GetTask() const { return GetFuture(); }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool TrySetValue(U value) const {
        std::vector<detail::Continuation> continuations;
        if (!owner_->state->TryComplete(std::move(value), continuations)) return false;
        detail::StateBase::PostAll(continuations);
        return true;
    }
    bool TrySetValue() const
        requires std::is_void_v<T>
    {
        std::vector<detail::Continuation> continuations;
        if (!owner_->state->TryComplete(continuations)) return false;
        detail::StateBase::PostAll(continuations);
        return true;
    }
    bool TrySetException(std::exception_ptr error) const {
        std::vector<detail::Continuation> continuations;
        if (!owner_->state->TryFail(std::move(error), continuations)) return false;
        detail::StateBase::PostAll(continuations);
        return true;
    }
    bool TrySetCanceled() const { return TrySetException(std::make_exception_ptr(OperationCanceled())); }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void SetValue(U value) const {
        if (!TrySetValue(std::move(value))) throw InvalidOperationException("The task has already completed.");
    }
    void SetValue() const
        requires std::is_void_v<T>
    {
        if (!TrySetValue()) throw InvalidOperationException("The task has already completed.");
    }
    void SetException(std::exception_ptr error) const {
        if (!TrySetException(std::move(error))) throw InvalidOperationException("The task has already completed.");
    }

    bool IsCompleted() const { return owner_->state->IsDone(); }

private:
    std::shared_ptr<detail::PromiseOwner<T>> owner_;
};

}  // namespace Engine
