// The element scheduler on the panel's (fake) clock.
#include <gtest/gtest.h>

#include "Engine/Core/Log.h"
#include "UiTestSupport.h"

namespace UiTest {
namespace {

using Schedule = std::function<void(Element&, ScheduledItem::Action)>;

// Each case runs on its own element with the clock set back to 0. Tick() ticks at the current
// reading, and Tick(10, 100) then advances 100 ms before each of ten more ticks, giving readings 0
// to 1000.
TEST_F(PanelTest, ItemsRunOnThePanelClock) {
    struct Case {
        const char* title;
        Schedule schedule;
        std::vector<int64_t> runs;  // clock readings of the runs; ticks every 100 ms from 0 to 1000
    } cases[] = {
        {"next tick", [](Element& e, auto a) { e.ScheduleOnce(a); }, {0}},
        {"after 300 ms", [](Element& e, auto a) { e.ScheduleOnce(a, 300); }, {300}},
        {"after 250 ms, at the first tick past it", [](Element& e, auto a) { e.ScheduleOnce(a, 250); }, {300}},
        {"every tick", [](Element& e, auto a) { e.ScheduleEvery(a, 0); },
         {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
        {"every 200 ms", [](Element& e, auto a) { e.ScheduleEvery(a, 200); }, {0, 200, 400, 600, 800, 1000}},
        {"every 300 ms after 100 ms", [](Element& e, auto a) { e.ScheduleEvery(a, 300, 100); }, {100, 400, 700, 1000}},
    };
    for (const auto& c : cases) {
        now = 0;
        auto& e = Child(Root(), c.title);
        std::vector<int64_t> runs;
        c.schedule(e, [&](ScheduledItem&) { runs.push_back(now); });
        Tick();
        Tick(10, 100);
        EXPECT_EQ(runs, c.runs) << c.title;
        // Detaching stops the items. A repeating one would otherwise run in the next case and
        // write to a list that is gone by then.
        e.RemoveFromParent();
    }
}

TEST_F(PanelTest, WorkScheduledDuringATickWaitsForTheNextOne) {
    auto& first = Child(Root(), "first");
    auto& second = Child(Root(), "second");
    std::vector<std::string> log;
    // An interval of 0 means once per tick.
    second.ScheduleEvery([&](ScheduledItem&) { log.push_back("second ticks"); }, 0);
    first.ScheduleOnce([&](ScheduledItem&) {
        log.push_back("first runs");
        first.ScheduleOnce([&](ScheduledItem&) { log.push_back("first again"); });
        second.ScheduleOnce([&](ScheduledItem&) { log.push_back("second once"); });
    });
    Tick();
    // Neither item added during the tick has run, though both have no delay. A callback that
    // reschedules itself therefore cannot keep one tick going forever.
    EXPECT_EQ(log, (std::vector<std::string>{"second ticks", "first runs"}));
    log.clear();
    Tick();
    // Runs are grouped by element: "second once" comes before "first again", although it was
    // scheduled after it.
    EXPECT_EQ(log, (std::vector<std::string>{"second ticks", "second once", "first again"}));
}

TEST_F(PanelTest, PausedItemsStopAndResumeCountsTheDelayAfresh) {
    auto& e = Child(Root(), "e");
    int runs = 0;
    // The returned handle keeps the item alive while it is paused, which is what makes the later
    // Resume possible.
    auto item = e.ScheduleEvery(
        [&](ScheduledItem& self) {
            if (++runs == 3) self.Pause();
        },
        0);
    Tick(5, 10);
    EXPECT_EQ(runs, 3);
    EXPECT_FALSE(item->IsActive());
    item->Resume();
    Tick(1, 10);
    EXPECT_EQ(runs, 4);

    // A paused item that only its element holds is dropped.
    std::weak_ptr<ScheduledItem> once;
    {
        // The handle ends with this block, leaving only a weak pointer to watch the item. It
        // pauses itself on its first run.
        auto finished = e.ScheduleEvery([](ScheduledItem& self) { self.Pause(); }, 0);
        once = finished;
    }
    Tick(2, 10);
    EXPECT_TRUE(once.expired());
}

TEST_F(PanelTest, ItemsRunOnlyWhileAttachedAndKeepTheirRemainingDelay) {
    auto e = Make("e");
    std::vector<int64_t> runs;
    e->ScheduleOnce([&](ScheduledItem&) { runs.push_back(now); });  // scheduled while detached
    Tick(3, 100);
    EXPECT_TRUE(runs.empty());
    Root().Add(e);
    Tick(1, 100);
    EXPECT_EQ(runs, (std::vector<int64_t>{400}));

    now = 1000;
    e->ScheduleOnce([&](ScheduledItem&) { runs.push_back(now); }, 3000);
    Tick(1, 1000);  // 2000: 2000 ms left
    // By the clock alone the item would be due at 4000. Time spent detached does not count, so the
    // 2000 ms left start running again at 5000.
    e->RemoveFromParent();
    Tick(1, 3000);  // 5000, detached: the delay is held
    Root().Add(e);
    Tick(1, 1900);  // 6900: 100 ms left
    Tick(1, 100);   // 7000
    EXPECT_EQ(runs, (std::vector<int64_t>{400, 7000}));
}

TEST_F(PanelTest, ItemsDieWithTheirElementAndFailuresAreLogged) {
    Engine::ScopedLogCapture log;
    auto e = Make("e");
    Root().Add(e);
    int runs = 0;
    // The failing item is scheduled ahead of the counting one, so the count of 1 shows that an
    // exception does not stop the items after it.
    e->ScheduleEvery([](ScheduledItem&) { throw std::runtime_error("boom"); }, 0);
    auto item = e->ScheduleEvery([&](ScheduledItem&) { ++runs; }, 0);
    Tick();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "boom"), 1u);

    e->RemoveFromParent();
    // The tree and this pointer both hold the element, so it dies only now. The item outlives it
    // through the test's handle, without an owner, and Resume can no longer make it run.
    e.reset();
    EXPECT_EQ(item->Owner(), nullptr);
    EXPECT_FALSE(item->IsActive());
    item->Resume();
    Tick();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace UiTest
