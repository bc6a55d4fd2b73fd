/*
 * Runs posted functions and timers in two ways. MainScheduler collects them until Drain runs what
 * is ready on the calling thread, while BackgroundScheduler has its own threads, which sleep until
 * there is work. Both guard their lists with a mutex and release it before running anything, so
 * work may post again. Drain makes its scheduler the thread's current one while the batch runs;
 * the background threads set none.
 */
#include "Engine/Async/Scheduler.h"

#include <algorithm>
#include <chrono>

#include "Engine/Core/Log.h"

namespace Engine {
namespace {

// One per thread, null outside any ScopedCurrentScheduler.
thread_local IScheduler* current = nullptr;

int64_t SteadyMs() {
    using namespace std::chrono;
    // The steady clock doesn't jump when the system time is changed, so timers don't either.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// An escaping exception would end the program on a background thread, or cut off the rest of the
// batch in Drain.
void RunLogged(std::function<void()>& work) {
    try {
        work();
    } catch (...) {
        Log::Exception("Scheduled work failed: ", std::current_exception());
    }
}

// Runs the work and drops what it holds with the lock released: releasing its captures may post
// again, or wait for a thread that is posting (a stop callback running elsewhere).
void RunUnlocked(std::unique_lock<std::mutex>& lock, std::function<void()>& work) {
    lock.unlock();
    RunLogged(work);
    work = nullptr;
    lock.lock();
}

}  // namespace

IScheduler* CurrentScheduler() { return current; }

// Remembers the previous scheduler so that scopes can nest; they must end in reverse order, on the
// thread that opened them.
ScopedCurrentScheduler::ScopedCurrentScheduler(IScheduler* scheduler) : previous_(current) { current = scheduler; }
ScopedCurrentScheduler::~ScopedCurrentScheduler() { current = previous_; }

// An empty function selects the steady clock. PostAfter calls the clock on the posting thread, so
// it must be callable from every thread that posts timers.
MainScheduler::MainScheduler(std::function<int64_t()> clockMs) : clockMs_(clockMs ? std::move(clockMs) : SteadyMs) {}

MainScheduler::~MainScheduler() { Clear(); }

MainScheduler& MainScheduler::Main() {
    static MainScheduler* main = new MainScheduler();  // never destroyed: threads may still post at exit
    return *main;
}

void MainScheduler::Post(std::function<void()> work) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
}

void MainScheduler::PostAfter(int64_t delayMs, std::function<void()> work) {
    // A negative delay counts as 0, which makes the work due at the next Drain.
    const int64_t due = NowMs() + std::max<int64_t>(0, delayMs);
    std::lock_guard lock(mutex_);
    timers_.push_back({due, timerOrder_++, std::move(work)});
}

int64_t MainScheduler::NowMs() const { return clockMs_(); }

// Takes the due timers, earliest first, and then the queue in posting order. Work posted while the
// batch runs waits for the next Drain, so a function that posts itself again can't hold up the
// frame.
size_t MainScheduler::Drain() {
    const int64_t now = NowMs();
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        std::vector<Timer> due;
        // Moves the due timers to the back, to be cut off there. At 100, timers due at 50, 150 and
        // 100 leave 150 in the list and run 50, then 100.
        auto split = std::stable_partition(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.dueMs > now; });
        due.assign(std::make_move_iterator(split), std::make_move_iterator(timers_.end()));
        timers_.erase(split, timers_.end());
        std::sort(due.begin(), due.end(),
                  [](const Timer& a, const Timer& b) { return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order; });
        batch.reserve(due.size() + queue_.size());
        for (auto& t : due) batch.push_back(std::move(t.work));
        for (auto& w : queue_) batch.push_back(std::move(w));
        queue_.clear();
    }
    ScopedCurrentScheduler scope(this);
    for (auto& work : batch) RunLogged(work);
    return batch.size();
}

bool MainScheduler::HasPending() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || !timers_.empty();
}

void MainScheduler::Clear() {
    // Dropping work can destroy coroutines whose destructors post again; repeat until empty.
    while (true) {
        // Declared outside the locked block so that the dropped work is destroyed after the lock
        // is released; a destructor that posts would otherwise deadlock.
        std::vector<std::function<void()>> dropped;
        std::vector<Timer> droppedTimers;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() && timers_.empty()) return;
            dropped.swap(queue_);
            droppedTimers.swap(timers_);
        }
    }
}

BackgroundScheduler& BackgroundScheduler::Shared() {
    static BackgroundScheduler* shared = new BackgroundScheduler(2);  // lives as long as the process
    return *shared;
}

BackgroundScheduler::BackgroundScheduler(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

// Work that hasn't started is dropped, not run; the join waits for what is running. It must not be
// called from one of its own threads, which can't join itself.
BackgroundScheduler::~BackgroundScheduler() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();
}

void BackgroundScheduler::Post(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
}

void BackgroundScheduler::PostAfter(int64_t delayMs, std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        timers_.push_back({std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(0, delayMs)),
                           timerOrder_++, std::move(work)});
    }
    // Wakes every thread, since the new timer may be due before the one they are sleeping towards.
    wake_.notify_all();
}

void BackgroundScheduler::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        if (stopping_) return;
        const auto now = std::chrono::steady_clock::now();
        // Finds the earliest timer, the first posted on a tie. Due timers go ahead of the queue.
        auto due = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
        if (due != timers_.end() && due->due <= now) {
            // Moved out and erased while the lock is held: once it is released, another post could
            // reallocate the list and invalidate the iterator.
            auto work = std::move(due->work);
            timers_.erase(due);
            RunUnlocked(lock, work);
            continue;
        }
        if (!queue_.empty()) {
            auto work = std::move(queue_.front());
            queue_.pop_front();
            RunUnlocked(lock, work);
            continue;
        }
        if (due != timers_.end())
            wake_.wait_until(lock, due->due);
        else
            wake_.wait(lock);
    }
}

IScheduler& SchedulerOrBackground(IScheduler* scheduler) {
    return scheduler ? *scheduler : BackgroundScheduler::Shared();
}

}  // namespace Engine
