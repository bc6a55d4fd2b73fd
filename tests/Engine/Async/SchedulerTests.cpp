/*
 * Pins down when and where scheduled work runs. The main scheduler runs jobs only when a test
 * calls Drain, with a clock the test can supply, so order and timing are exact. The background
 * scheduler runs jobs on its own threads, so those tests wait with a time limit instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "Engine/Async/Scheduler.h"
#include "Engine/Core/Log.h"

namespace {

using namespace Engine;

TEST(MainScheduler, WorkPostedDuringADrainRunsAtTheNext) {
    MainScheduler s([] { return 0; });
    std::vector<int> order;
    s.Post([&] {
        order.push_back(1);
        s.Post([&] { order.push_back(3); });
    });
    s.Post([&] { order.push_back(2); });
    // The drain counts only the two jobs that were queued when it began; the nested one waits, so
    // a job that keeps posting itself cannot hold a drain forever.
    EXPECT_EQ(s.Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    s.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainScheduler, TimersRunInDueOrderThenQueuedWork) {
    int64_t now = 0;
    MainScheduler s([&] { return now; });
    std::vector<int> order;
    s.PostAfter(20, [&] { order.push_back(20); });
    s.PostAfter(10, [&] { order.push_back(10); });
    s.PostAfter(10, [&] { order.push_back(11); });
    s.Post([&] { order.push_back(0); });
    // At 25 all three timers are due. They run by due time, the two due at 10 in the order they
    // were posted, and the plain job comes last.
    now = 25;
    s.Drain();
    EXPECT_EQ(order, (std::vector<int>{10, 11, 20, 0}));
    EXPECT_FALSE(s.HasPending());
}

TEST(MainScheduler, PostsFromOtherThreadsAndIsCurrentWhileDraining) {
    MainScheduler s;
    std::atomic<int> count{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100; ++i) s.Post([&] { ++count; });
        });
    // Joining first means all 4 * 100 posts are queued before the single drain, so the count must
    // be exactly 400.
    for (auto& t : threads) t.join();
    IScheduler* seen = nullptr;
    s.Post([&] { seen = CurrentScheduler(); });
    s.Drain();
    EXPECT_EQ(count.load(), 400);
    EXPECT_EQ(seen, &s);
}

TEST(MainScheduler, EscapingExceptionIsLoggedAndDrainGoesOn) {
    MainScheduler s;
    ScopedLogCapture capture;
    bool ran = false;
    s.Post([] { throw std::runtime_error("oops"); });
    s.Post([&] { ran = true; });
    s.Drain();
    EXPECT_TRUE(ran);
    EXPECT_EQ(capture.Count(LogLevel::Error, "oops"), 1u);
}

TEST(BackgroundScheduler, RunsPostedAndTimedWork) {
    BackgroundScheduler s(2);
    std::atomic<int> count{0};
    for (int i = 0; i < 50; ++i) s.Post([&] { ++count; });
    s.PostAfter(5, [&] { count += 100; });
    // Polls for up to about a second; 50 single steps plus the timed 100 make 150.
    for (int i = 0; i < 500 && count.load() < 150; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(count.load(), 150);
}

TEST(BackgroundScheduler, ReleasesAJobsCapturesOutsideItsLock) {
    // A capture whose release posts again (as a stop callback's owner may, or wait for a thread
    // that does) must not find the scheduler locked.
    struct PostsWhenReleased {
        PostsWhenReleased(BackgroundScheduler* s, std::promise<void>* p) : scheduler(s), posted(p) {}
        BackgroundScheduler* scheduler;
        std::promise<void>* posted;
        ~PostsWhenReleased() {
            // The job copies the pointer because this object is already gone by the time the job
            // runs.
            scheduler->Post([done = posted] { done->set_value(); });
        }
    };
    BackgroundScheduler s(1);
    std::promise<void> posted;
    // The job's body is empty: only the release of its capture posts the work that fulfils the
    // promise. If the release happened under the scheduler's lock, that post would block and the
    // wait would time out.
    s.Post([guard = std::make_shared<PostsWhenReleased>(&s, &posted)] {});
    EXPECT_EQ(posted.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

}  // namespace
