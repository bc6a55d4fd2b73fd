/*
 * Exercises coroutine tasks together with the promises, delays, stop tokens and cleanup helpers
 * they work with. Most tests set up a main thread with a hand-moved clock, start a coroutine that
 * runs at once up to its first unfinished await, complete what it waits for, and then drain the
 * scheduler to let it go on. The traces and thread ids they record show when and where each
 * coroutine resumed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Engine/Async/Async.h"
#include "Engine/Core/Log.h"

namespace {

using namespace Engine;
using namespace std::chrono_literals;

// A main-thread stand-in: a scheduler with a hand-moved clock, current on the test thread.
struct MainThread {
    // The member order matters: the scheduler reads this clock and the scope points to the
    // scheduler. Destruction runs in reverse, so the scope ends while the scheduler still exists.
    int64_t now = 0;
    MainScheduler scheduler{[this] { return now; }};
    ScopedCurrentScheduler scope{&scheduler};
    // Each drain is one frame. The clock does not move by itself; a test sets it before calling
    // this.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) scheduler.Drain();
    }
};

Task<int> Immediate(int v) { co_return v; }

// The trace shows how far the body has run, and the doubled result shows that the awaited value
// came through.
Task<int> AwaitSource(Task<int> source, std::vector<std::string>& trace) {
    trace.push_back("before");
    int v = co_await source;
    trace.push_back("after");
    co_return v * 2;
}

TEST(Task, StartsEagerlyAndFinishedAwaitDoesNotSuspend) {
    MainThread main;
    std::vector<std::string> trace;
    // The source is already finished, so the whole body runs inside this call and gives 21 * 2 =
    // 42 without a frame.
    auto t = AwaitSource(Immediate(21), trace);
    EXPECT_EQ(trace, (std::vector<std::string>{"before", "after"}));
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 42);
}

TEST(Task, PromiseCompletionNeverResumesInline) {
    MainThread main;
    Promise<int> source;
    std::vector<std::string> trace;
    auto t = AwaitSource(source.GetFuture(), trace);
    EXPECT_EQ(trace, (std::vector<std::string>{"before"}));
    // Setting the value only queues the resumption on the scheduler that was current at the await.
    // Code that completes a promise can therefore rely on no awaiter running in the middle of its
    // own work.
    source.SetValue(5);
    EXPECT_EQ(trace.size(), 1u) << "completion ran the awaiter inline";
    main.Frame();
    EXPECT_EQ(trace.size(), 2u);
    EXPECT_EQ(t.Result(), 10);
}

Task<std::thread::id> ThreadAfterAwait(Task<int> source) {
    co_await source;
    co_return std::this_thread::get_id();
}

Task<std::thread::id> ThreadAfterAnyThreadAwait(Task<int> source) {
    co_await source.ContinueOnAnyThread();
    co_return std::this_thread::get_id();
}

TEST(Task, AwaiterOnAThreadWithSchedulerResumesThroughIt) {
    MainThread main;
    Promise<int> source;
    auto t = ThreadAfterAwait(source.GetFuture());
    // The value is set on another thread and joined, so the source is surely done; the task still
    // waits until the test thread drains.
    std::thread([&] { source.SetValue(1); }).join();
    EXPECT_FALSE(t.IsCompleted());
    main.Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), std::this_thread::get_id());
}

TEST(Task, ContinueOnAnyThreadLeavesTheMainThread) {
    MainThread main;
    Promise<int> source;
    auto t = ThreadAfterAnyThreadAwait(source.GetFuture());
    source.SetValue(1);
    // No frame is run here and the wait blocks the test thread, so the coroutine can finish only
    // on some other thread.
    ASSERT_TRUE(t.Wait(5s));
    EXPECT_NE(t.Result(), std::this_thread::get_id());
}

// A coroutine finishing on a worker thread resumes an awaiter without scheduler right there.
Task<int> Worker(Task<int> gate, std::thread::id& resumedOn) {
    int v = co_await gate.ContinueOnAnyThread();
    resumedOn = std::this_thread::get_id();
    co_return v + 1;
}

Task<std::thread::id> Chain(Task<int> gate, std::thread::id& workerResumedOn) {
    // Both awaits opt out of the scheduler. Worker resumes on another thread and finishes there,
    // and this coroutine then goes on in the same place, which is why the two recorded ids must be
    // equal.
    co_await Worker(gate, workerResumedOn).ContinueOnAnyThread();
    co_return std::this_thread::get_id();
}

TEST(Task, CoroutineCompletionResumesAwaiterInlineWithoutScheduler) {
    MainThread main;
    Promise<int> gate;
    std::thread::id workerResumedOn;
    auto t = Chain(gate.GetFuture(), workerResumedOn);
    gate.SetValue(1);
    ASSERT_TRUE(t.Wait(5s));
    EXPECT_EQ(t.Result(), workerResumedOn);
    EXPECT_NE(t.Result(), std::this_thread::get_id());
}

Task<void> Throws() {
    throw std::runtime_error("bad");
    // Never reached, but a co_return in the body is what makes this a coroutine; without it the
    // exception would leave the call directly instead of being stored in the task.
    co_return;
}

Task<std::string> Catches() {
    try {
        co_await Throws();
    } catch (const std::exception& e) {
        co_return e.what();
    }
    co_return "none";
}

TEST(Task, ExceptionsTravelToTheAwaiter) {
    MainThread main;
    auto failed = Throws();
    EXPECT_TRUE(failed.IsFaulted());
    EXPECT_FALSE(failed.IsCanceled());
    EXPECT_THROW(failed.Result(), std::runtime_error);
    // The awaited task has already failed, so the catch block runs at once and the result is ready
    // without a frame.
    EXPECT_EQ(Catches().Result(), "bad");
}

Task<int> Awaits(Task<int> shared, int add) { co_return (co_await shared) + add; }

TEST(Task, SharedFutureServesSeveralAwaiters) {
    MainThread main;
    Promise<int> source;
    SharedFuture<int> shared = source.GetFuture();
    auto a = Awaits(shared, 1);
    auto b = Awaits(shared, 2);
    auto c = Awaits(shared, 3);
    // One completion must wake all three waiting coroutines, and a single drain is enough to run
    // them.
    source.SetValue(10);
    main.Frame();
    EXPECT_EQ(a.Result(), 11);
    EXPECT_EQ(b.Result(), 12);
    EXPECT_EQ(c.Result(), 13);
    EXPECT_EQ(Awaits(shared, 4).Result(), 14);  // late awaiter finds it done
}

TEST(Task, ResultOfUnfinishedTaskThrows) {
    Promise<int> source;
    EXPECT_THROW(source.GetFuture().Result(), InvalidOperationException);
    EXPECT_FALSE(source.GetFuture().IsCompleted());
    // The first value wins: a later TrySetValue reports false, a later SetValue throws, and the
    // stored 1 stays.
    EXPECT_TRUE(source.TrySetValue(1));
    EXPECT_FALSE(source.TrySetValue(2));
    EXPECT_THROW(source.SetValue(3), InvalidOperationException);
    EXPECT_EQ(source.GetFuture().Result(), 1);
}

TEST(Task, AbandonedPromiseFailsAsCanceled) {
    MainThread main;
    Task<int> t;
    std::vector<std::string> trace;
    {
        // The promise dies at the end of this block without a value. Its awaiter must then see a
        // cancellation rather than wait forever.
        Promise<int> source;
        t = AwaitSource(source.GetFuture(), trace);
    }
    main.Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_TRUE(t.IsCanceled());
}

TEST(Task, ClearedSchedulerDestroysWaitingCoroutines) {
    // Held by pointer so that the test can destroy the scheduler while the coroutine is still
    // queued on it.
    auto main = std::make_unique<MainThread>();
    Promise<int> source;
    std::vector<std::string> trace;
    auto t = AwaitSource(source.GetFuture(), trace);
    source.SetValue(1);  // resumption is now queued on the main scheduler
    main.reset();        // which goes away without running it
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_TRUE(t.IsCanceled());
    // Only "before" was recorded: the rest of the body did not run, yet the task still ended as
    // canceled, so anyone waiting for it is released.
    EXPECT_EQ(trace.size(), 1u);
}

Task<void> WaitThenRecord(int64_t ms, std::stop_token token, std::vector<int>& done, int id) {
    co_await Delay(ms, token);
    done.push_back(id);
}

TEST(Delay, FollowsTheSchedulerClock) {
    MainThread main;
    std::vector<int> done;
    // An empty token can never be stopped, so only the clock ends these two delays.
    auto a = WaitThenRecord(100, {}, done, 1);
    auto b = WaitThenRecord(50, {}, done, 2);
    main.Frame();
    EXPECT_TRUE(done.empty());
    // One millisecond short of the shorter delay; a delay is due when the clock reaches its time,
    // not before.
    main.now = 49;
    main.Frame();
    EXPECT_TRUE(done.empty());
    main.now = 50;
    main.Frame();
    EXPECT_EQ(done, (std::vector<int>{2}));
    main.now = 1000;
    main.Frame();
    EXPECT_EQ(done, (std::vector<int>{2, 1}));
    EXPECT_TRUE(a.IsCompletedSuccessfully());
}

TEST(Delay, StopsWithOperationCanceled) {
    MainThread main;
    std::stop_source stop;
    std::vector<int> done;
    auto t = WaitThenRecord(1000, stop.get_token(), done, 1);
    // The clock is still at 0, so only the stop request can finish this delay of 1000.
    stop.request_stop();
    main.Frame();
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_TRUE(t.IsCanceled());
    EXPECT_TRUE(done.empty());
    // Passing the original due time must not bring the canceled wait back to life.
    main.now = 2000;
    main.Frame();
    EXPECT_TRUE(done.empty());
    // A token that is already stopped cancels the delay at once, with no frame and no clock
    // movement.
    EXPECT_TRUE(WaitThenRecord(1, stop.get_token(), done, 2).IsCanceled());
}

TEST(Cancellation, LinkedSourceAndTimeLimit) {
    MainThread main;
    std::stop_source parent;
    {
        LinkedStopSource linked{parent.get_token()};
        EXPECT_FALSE(linked.IsCancellationRequested());
        parent.request_stop();
        EXPECT_TRUE(linked.IsCancellationRequested());
    }
    LinkedStopSource limited;
    limited.CancelAfter(30, main.scheduler);
    std::vector<int> done;
    auto t = WaitThenRecord(1000, limited.Token(), done, 1);
    main.now = 29;
    main.Frame();
    EXPECT_FALSE(t.IsCompleted());
    main.now = 30;
    main.Frame();
    // The first drain runs the time limit, which stops the token. The coroutine's resumption is
    // posted during that drain and so runs at the next one.
    main.Frame();
    EXPECT_TRUE(t.IsCanceled());
    EXPECT_THROW(ThrowIfCanceled(limited.Token()), OperationCanceled);
}

Task<void> FrameCounter(std::vector<int>& frames, int& frame) {
    frames.push_back(frame);
    co_await NextFrame{};
    frames.push_back(frame);
    co_await NextFrame{};
    frames.push_back(frame);
}

TEST(NextFrame, ResumesOncePerDrain) {
    MainThread main;
    std::vector<int> frames;
    int frame = 0;
    auto t = FrameCounter(frames, frame);
    // The coroutine sees this loop variable by reference. It recorded 0 when it started, then
    // records 1 and 2 in the first two drains and is finished before the third.
    for (frame = 1; frame <= 3; ++frame) main.Frame();
    EXPECT_EQ(frames, (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(t.IsCompleted());
}

TEST(Spawn, LogsWhatEscapesButNotCancellation) {
    MainThread main;
    ScopedLogCapture capture;
    Spawn(Throws(), "Flow failed: ");
    // Throws fails as soon as it is called, so the log entry is there without a frame.
    EXPECT_EQ(capture.Count(LogLevel::Error, "Flow failed: bad"), 1u);
    Promise<void> never;
    Spawn(never.GetFuture(), "Cancelled: ");
    never.TrySetCanceled();
    main.Frame();
    EXPECT_EQ(capture.Count(LogLevel::Error, "Cancelled"), 0u);
}

Task<void> GuardedStep(Task<int> gate, bool& busy) {
    busy = true;
    // The guard is a local of the coroutine, so it runs when the body is left by any path,
    // including an exception or cancellation thrown out of the await below.
    Finally clear([&] { busy = false; });
    co_await gate;
}

TEST(Finally, RunsOnSuccessFailureAndCancellation) {
    MainThread main;
    // Mode 0 completes the gate with a value, 1 with an exception and 2 with a cancellation; the
    // flag must be cleared in each.
    for (int mode = 0; mode < 3; ++mode) {
        Promise<int> gate;
        bool busy = false;
        auto t = GuardedStep(gate.GetFuture(), busy);
        EXPECT_TRUE(busy);
        if (mode == 0) gate.SetValue(1);
        if (mode == 1) gate.SetException(std::make_exception_ptr(std::runtime_error("x")));
        if (mode == 2) gate.TrySetCanceled();
        main.Frame();
        EXPECT_FALSE(busy) << mode;
        EXPECT_TRUE(t.IsCompleted());
    }
}

Task<int> DeepChain(int depth) {
    if (depth == 0) co_return 0;
    // Tasks start eagerly, so the first call goes down through all levels before it returns, and
    // each await finds a finished task. Every level adds 1, so the result equals the depth.
    co_return 1 + co_await DeepChain(depth - 1);
}

Task<int> Countdown(Promise<int>& gate, int depth) {
    // The innermost level waits for the gate, so every level above it is suspended too, unlike in
    // DeepChain.
    if (depth == 0) co_return co_await gate.GetFuture();
    co_return 1 + co_await Countdown(gate, depth - 1);
}

TEST(Task, LongChainsResumeWithoutRunningOutOfStack) {
    MainThread main;
    EXPECT_EQ(DeepChain(10'000).Result(), 10'000);
    Promise<int> gate;
    auto t = Countdown(gate, 20'000);
    gate.SetValue(0);
    // One drain has to finish all 20,000 levels. If each level resumed the next by a nested call
    // the stack would grow with the depth, and if each were posted anew the chain would need a
    // frame per level.
    main.Frame();
    EXPECT_EQ(t.Result(), 20'000);
}

}  // namespace
