/*
 * Tests the event type, mostly for what happens when handlers come and go while it is being
 * raised, and the ordered map that allows duplicate keys. Handlers count their calls or record
 * them in a list, and the tests compare this with the order of subscription. One test does it all
 * from four threads at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Engine/Core/Event.h"
#include "Engine/Core/OrderedMap.h"

namespace {

using Engine::Event;

TEST(Event, RaisesHandlersInSubscriptionOrder) {
    Event<int> changed;
    std::vector<std::string> calls;
    changed.Subscribe([&](int v) { calls.push_back("a" + std::to_string(v)); });
    changed.Subscribe([&](int v) { calls.push_back("b" + std::to_string(v)); });
    changed.Raise(7);
    EXPECT_EQ(calls, (std::vector<std::string>{"a7", "b7"}));
}

TEST(Event, HandlerRemovedDuringRaiseIsNotCalledAfterwards) {
    Event<> tick;
    int laterCalls = 0;
    Engine::SubscriptionId later = 0;
    // Reads the id by reference, since the second handler is subscribed only on the next line.
    // This handler runs first and removes the other before its turn comes.
    tick.Subscribe([&] { tick.Unsubscribe(later); });
    later = tick.Subscribe([&] { ++laterCalls; });
    tick.Raise();
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(tick.Count(), 1u);
}

TEST(Event, HandlerAddedDuringRaiseWaitsForTheNextRaise) {
    Event<> tick;
    int added = 0;
    tick.Subscribe([&] {
        // The count check lets only the first raise add a handler; without it, every raise would
        // add another.
        if (tick.Count() == 1) tick.Subscribe([&] { ++added; });
    });
    tick.Raise();
    EXPECT_EQ(added, 0);
    tick.Raise();
    EXPECT_EQ(added, 1);
}

TEST(Event, HandlerMayUnsubscribeItself) {
    Event<> once;
    int calls = 0;
    Engine::SubscriptionId id = 0;
    // The id is captured by reference because Subscribe returns it only after the handler has been
    // built.
    id = once.Subscribe([&] {
        ++calls;
        once.Unsubscribe(id);
    });
    once.Raise();
    once.Raise();
    EXPECT_EQ(calls, 1);
}

TEST(Event, ScopedSubscriptionUnsubscribesOnDestruction) {
    Event<> e;
    int calls = 0;
    {
        Engine::ScopedSubscription sub(e, [&] { ++calls; });
        e.Raise();
    }
    e.Raise();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(e.Empty());
}

TEST(Event, SubscribeAndRaiseFromSeveralThreads) {
    Event<int> e;
    std::atomic<int> sum{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto id = e.Subscribe([&](int v) { sum += v; });
                e.Raise(1);
                e.Unsubscribe(id);
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(e.Empty());
    // Each thread's own handler is subscribed during its own raise, which gives at least 4 * 500 =
    // 2000 calls. Raises from other threads may reach it too, so the sum can be higher.
    EXPECT_GE(sum.load(), 2000);
}

TEST(OrderedMap, KeepsInsertionOrderAndFirstMatchWins) {
    Engine::OrderedMap<std::string, int> m;
    m.Add("wood", 1);
    m.Add("stone", 2);
    m.Add("wood", 3);
    ASSERT_NE(m.Find("wood"), nullptr);
    // Both "wood" entries are kept, but a lookup gives the older one.
    EXPECT_EQ(*m.Find("wood"), 1);
    std::vector<std::string> keys;
    for (auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"wood", "stone", "wood"}));
    m.Set("stone", 9);
    EXPECT_EQ(m.GetOr("stone", 0), 9);
    EXPECT_EQ(m.GetOr("clay", -1), -1);
    // Removal takes out every entry with the key, which leaves only "stone".
    EXPECT_EQ(m.Remove("wood"), 2u);
    EXPECT_EQ(m.Size(), 1u);
}

}  // namespace
