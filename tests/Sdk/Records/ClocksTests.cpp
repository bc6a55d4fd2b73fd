#include <gtest/gtest.h>

#include <thread>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Time.h"
#include "Sdk/Clocks.h"

namespace {

using namespace Fernvale::Sdk;

// A server clock over a local time the test sets by hand.
struct FakeLocal {
    int64_t nowMs = 0;
    std::shared_ptr<ServerClock> clock = std::make_shared<ServerClock>([this] { return nowMs; });

    // Moves the synced clock's offset to exactly `offsetMs` with one observation.
    void SetOffset(int64_t offsetMs) {
        const int64_t sample = clock->IsSynced() ? 4 * offsetMs - 3 * clock->OffsetMs() : offsetMs;
        clock->Observe(sample, 0, 0);
        ASSERT_EQ(clock->OffsetMs(), offsetMs);
    }
};

TEST(ServerClock, ObserveFoldsSamplesTruncatingTowardZero) {
    FakeLocal local;
    ServerClock& clock = *local.clock;
    EXPECT_FALSE(clock.IsSynced());
    EXPECT_EQ(clock.OffsetMs(), 0);

    clock.Observe(10'000, 1'000, 1'200);  // sample 9 000 − 100
    EXPECT_TRUE(clock.IsSynced());
    EXPECT_EQ(clock.OffsetMs(), 8'900);
    clock.Observe(20'000, 11'000, 11'400);  // (8 800 + 3 × 8 900) / 4
    EXPECT_EQ(clock.OffsetMs(), 8'875);

    local.nowMs = 100;
    EXPECT_EQ(clock.LocalNow(), 100);
    EXPECT_EQ(clock.Now(), 8'975);
    EXPECT_EQ(clock.DisplayNow(), 8'475);
    EXPECT_EQ(clock.DisplayNow(75), 8'900);

    FakeLocal odd;
    odd.clock->Observe(5'000, 0, 3);  // half of an odd round trip truncates
    EXPECT_EQ(odd.clock->OffsetMs(), 4'999);

    FakeLocal negative;
    negative.clock->Observe(0, 0, 0);
    negative.clock->Observe(-5, 0, 0);  // −5 / 4 is −1, not −2
    EXPECT_EQ(negative.clock->OffsetMs(), -1);
}

TEST(ServerClock, DefaultsToTheUtcClock) {
    Engine::Time::ScopedFakeUtcClock utc(1'700'000'000'000);
    ServerClock clock;
    EXPECT_EQ(clock.LocalNow(), 1'700'000'000'000);
    clock.Observe(1'700'000'060'000, 1'700'000'000'000, 1'700'000'000'000);
    EXPECT_EQ(clock.Now(), 1'700'000'060'000);
}

TEST(ServerClock, StampsAtTheEndsOfTheRangeDoNotOverflow) {
    FakeLocal local;
    local.nowMs = 1'700'000'000'000;
    local.clock->Observe(INT64_MAX, -1'000, 1'000);
    local.clock->Observe(INT64_MAX, -1'000, 1'000);
    EXPECT_EQ(local.clock->OffsetMs(), INT64_MAX);
    DisplayClock display(local.clock);
    EXPECT_EQ(display.Tick(), INT64_MAX / 1000);
    local.clock->Observe(INT64_MIN, INT64_MAX, INT64_MIN);
    local.nowMs += 100;
    display.Tick();
}

TEST(ServerClock, ConcurrentObservationsAllCount) {
    FakeLocal local;
    local.clock->Observe(1'000, 0, 0);
    auto observe = [&local](int64_t sample) {
        for (int i = 0; i < 2000; ++i) local.clock->Observe(sample, 0, 0);
    };
    std::thread a(observe, 1'000);
    std::thread b(observe, 1'000);
    a.join();
    b.join();
    EXPECT_TRUE(local.clock->IsSynced());
    EXPECT_EQ(local.clock->OffsetMs(), 1'000);
}

TEST(DisplayClock, ConstructorChecksItsArguments) {
    FakeLocal local;
    try {
        DisplayClock clock(nullptr);
        FAIL();
    } catch (const Engine::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "source");
    }
    for (int64_t slew : {1000, -1, 5000}) {
        try {
            DisplayClock clock(local.clock, 500, slew);
            FAIL() << slew;
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "slewPermille");
            EXPECT_EQ(e.ActualValue(), std::to_string(slew));
            EXPECT_EQ(e.Message(), "must be at least 0 and below 1000");
        }
    }
    EXPECT_NO_THROW(DisplayClock(local.clock, 500, 999));
    EXPECT_NO_THROW(DisplayClock(local.clock, -10, 0, -1));  // lag and snap are not checked
}

TEST(DisplayClock, FirstTickAndFirstSyncedTickTakeTheTarget) {
    FakeLocal local;
    local.nowMs = 10'000;
    DisplayClock display(local.clock);
    EXPECT_EQ(display.Now(), 0);  // before the first tick
    EXPECT_EQ(display.Tick(), 9'500);
    EXPECT_EQ(display.ErrorMs(), 0);

    local.SetOffset(60'000);  // the source has just synced: jump although within the snap
    local.nowMs += 16;
    EXPECT_EQ(display.Tick(), 69'516);
    EXPECT_EQ(display.ErrorMs(), 0);
}

TEST(DisplayClock, SlewsAtABoundedRateAndSnapsWhenFarOff) {
    FakeLocal local;
    local.SetOffset(10'000);
    DisplayClock display(local.clock);
    EXPECT_EQ(display.Tick(), 9'500);

    // 10 ms behind after 100 ms: at most 5 ms (50 per mille of 100 ms) of correction.
    local.SetOffset(10'010);
    local.nowMs = 100;
    EXPECT_EQ(display.Tick(), 9'605);
    EXPECT_EQ(display.ErrorMs(), 5);
    local.nowMs = 200;
    EXPECT_EQ(display.Tick(), 9'710);  // the last 5 ms
    EXPECT_EQ(display.ErrorMs(), 0);

    // Ahead by 3 ms with 100 ms elapsed: the whole error is within one step.
    local.SetOffset(10'007);
    local.nowMs = 300;
    EXPECT_EQ(display.Tick(), 9'807);
}

TEST(DisplayClock, AnErrorOfExactlyTheSnapIsSlewedOneMicrosecondMoreJumps) {
    FakeLocal local;
    local.SetOffset(0);
    DisplayClock exact(local.clock, 500, 50, 5000);
    EXPECT_EQ(exact.Tick(), -500);
    local.SetOffset(5'000);  // error 5 000 000 µs with nothing elapsed: slewed by a step of 0
    EXPECT_EQ(exact.Tick(), -500);
    EXPECT_EQ(exact.ErrorMs(), 5'000);

    // Slew 1 per mille over 1 ms moves the display 1 µs, so the next error is 5 000 001 µs.
    FakeLocal other;
    other.SetOffset(0);
    DisplayClock jumps(other.clock, 500, 1, 5000);
    EXPECT_EQ(jumps.Tick(), -500);
    other.SetOffset(-1);
    other.nowMs = 1;
    EXPECT_EQ(jumps.Tick(), -500);  // −499 001 µs
    EXPECT_EQ(jumps.ErrorMs(), -1);  // −999 µs, toward minus infinity
    other.SetOffset(5'000);
    EXPECT_EQ(jumps.Tick(), 4'501);
    EXPECT_EQ(jumps.ErrorMs(), 0);
}

TEST(DisplayClock, ZeroSlewOnlySnaps) {
    FakeLocal local;
    local.SetOffset(0);
    DisplayClock display(local.clock, 0, 0);
    EXPECT_EQ(display.Tick(), 0);
    local.SetOffset(4'000);
    local.nowMs = 100;
    EXPECT_EQ(display.Tick(), 100);  // follows the local clock, corrects nothing
    local.SetOffset(6'000);
    local.nowMs = 200;
    EXPECT_EQ(display.Tick(), 6'200);
}

TEST(DisplayClock, TimesFloorTowardMinusInfinity) {
    FakeLocal local;
    local.SetOffset(0);
    DisplayClock display(local.clock, 1, 1);
    EXPECT_EQ(display.Tick(), -1);  // −1 000 µs
    local.SetOffset(-1);
    local.nowMs = 1;  // advanced to 0 µs, target −1 000 µs: one step of 1 µs back
    EXPECT_EQ(display.Tick(), -1);  // −1 µs reads as −1 ms, not 0
    EXPECT_EQ(display.Now(), -1);
    EXPECT_EQ(display.ErrorMs(), -1);
}

TEST(DisplayClock, ALocalClockThatStepsBackAddsNoTime) {
    FakeLocal local;
    local.SetOffset(0);
    local.nowMs = 10'000;
    DisplayClock display(local.clock);
    EXPECT_EQ(display.Tick(), 9'500);
    local.nowMs = 8'000;  // 2 s back: no elapsed time, so no step either
    EXPECT_EQ(display.Tick(), 9'500);
    EXPECT_EQ(display.ErrorMs(), -2'000);
    local.nowMs = 8'100;  // 100 ms from the earlier reading: 100 ms on, 5 ms back
    EXPECT_EQ(display.Tick(), 9'595);
    local.nowMs = 2'000;  // 6 s back: beyond the snap
    EXPECT_EQ(display.Tick(), 1'500);
}

}  // namespace
