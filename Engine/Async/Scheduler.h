#pragma once
// Where continuations run. Each thread may have a current scheduler: a coroutine that suspends on
// that thread resumes through it. The main thread's is the MainScheduler, drained once per frame;
// threads without one resume inline where the awaited work completes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Engine {

class IScheduler {
public:
    virtual ~IScheduler() = default;
    // Queues the work; safe from any thread.
    virtual void Post(std::function<void()> work) = 0;
    // Queues the work to run once the scheduler's clock has advanced by delayMs.
    virtual void PostAfter(int64_t delayMs, std::function<void()> work) = 0;
};

// The scheduler of the calling thread, or null.
IScheduler* CurrentScheduler();

// Sets the calling thread's scheduler while alive.
class ScopedCurrentScheduler {
public:
    explicit ScopedCurrentScheduler(IScheduler* scheduler);
    ~ScopedCurrentScheduler();
    ScopedCurrentScheduler(const ScopedCurrentScheduler&) = delete;
    ScopedCurrentScheduler& operator=(const ScopedCurrentScheduler&) = delete;

private:
    IScheduler* previous_;
};

// The main thread's queue: posts from any thread, drained on the main thread at one fixed point
// of each frame. Work posted during a drain runs at the next drain. Timers follow the scheduler's
// clock (monotonic milliseconds), which tests replace with a fake.
class MainScheduler final : public IScheduler {
public:
    explicit MainScheduler(std::function<int64_t()> clockMs = nullptr);
    ~MainScheduler() override;

    // The program's one main scheduler.
    static MainScheduler& Main();

    void Post(std::function<void()> work) override;
    void PostAfter(int64_t delayMs, std::function<void()> work) override;

    // Runs the due timers and the work queued before the call; the number of items run.
    // An exception escaping an item is logged and the drain goes on.
    size_t Drain();
    int64_t NowMs() const;
    bool HasPending() const;
    // Drops queued work and timers without running them; coroutines waiting in them are destroyed.
    void Clear();

private:
    struct Timer {
        int64_t dueMs;
        uint64_t order;
        std::function<void()> work;
    };

    std::function<int64_t()> clockMs_;
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> queue_;
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;
};

// Runs work posted without a scheduler of its own: continuations of completion sources whose
// awaiter had none. A few threads; timers on the real monotonic clock.
class BackgroundScheduler final : public IScheduler {
public:
    static BackgroundScheduler& Shared();

    explicit BackgroundScheduler(int threads);
    ~BackgroundScheduler() override;

    void Post(std::function<void()> work) override;
    void PostAfter(int64_t delayMs, std::function<void()> work) override;

private:
    void Run();

    struct Timer {
        std::chrono::steady_clock::time_point due;
        uint64_t order;
        std::function<void()> work;
    };

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::vector<Timer> timers_;
    uint64_t timerOrder_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// The scheduler to post to when the awaiting side has none.
IScheduler& SchedulerOrBackground(IScheduler* scheduler);

}  // namespace Engine
