/*
 * Checks the parts that decide how fast frames are drawn. FramePolicy turns a display's refresh
 * rate, an active flag and the thermal state into a FramePlan, which pairs an update rate with a
 * render interval. FrameActivity answers IsActive() from pokes that last for a grace time and from
 * counted holds, and IosThermal supplies a thermal state. Each is tested on its own, with times
 * passed in as plain milliseconds rather than read from a clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "Client.Core/FrameActivity.h"
#include "Client.Core/FramePolicy.h"
#include "Client.Core/IosThermal.h"
#include "Engine/Core/Exceptions.h"

namespace {

using namespace Fernvale::Client::Core;

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t Int64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t Int64Max = std::numeric_limits<int64_t>::max();

struct PolicyCase {
    int32_t displayHz;
    bool active;
    ThermalState thermal;
    int32_t rate;
};

class FramePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(FramePolicyTest, PlansTheRateForDisplayActivityAndHeat) {
    const auto& c = GetParam();
    EXPECT_EQ(FramePolicy::Plan(c.displayHz, c.active, c.thermal), FramePlan(c.rate, 1))
        << c.displayHz << " Hz, active " << c.active << ", thermal " << static_cast<int>(c.thermal);
}

// The rate follows the display within 30 to 120, so 144 gives 120 and 24 gives 30; zero or less
// counts as unknown and gives 60. Serious heat caps it at 60 and Critical at 30, but a cap does
// not raise a rate: 50 stays 50. Inactivity gives 30 whatever the display.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePolicyTest,
    ::testing::Values(PolicyCase{60, true, ThermalState::Nominal, 60}, PolicyCase{144, true, ThermalState::Nominal, 120},
                      PolicyCase{0, true, ThermalState::Nominal, 60}, PolicyCase{-5, true, ThermalState::Nominal, 60},
                      PolicyCase{Int32Min, true, ThermalState::Nominal, 60}, PolicyCase{24, true, ThermalState::Nominal, 30},
                      PolicyCase{90, true, ThermalState::Fair, 90}, PolicyCase{120, true, ThermalState::Serious, 60},
                      PolicyCase{50, true, ThermalState::Serious, 50}, PolicyCase{120, true, ThermalState::Critical, 30},
                      PolicyCase{90, false, ThermalState::Nominal, 30}, PolicyCase{24, false, ThermalState::Nominal, 30},
                      PolicyCase{0, false, ThermalState::Critical, 30}));

struct RefreshCase {
    uint32_t numerator;
    uint32_t denominator;
    int32_t hz;
};

class RefreshRateTest : public ::testing::TestWithParam<RefreshCase> {};

TEST_P(RefreshRateTest, RoundsHalvesToEvenAndMarksMissingRates) {
    EXPECT_EQ(FramePolicy::RoundRefreshRate(GetParam().numerator, GetParam().denominator), GetParam().hz)
        << GetParam().numerator << "/" << GetParam().denominator;
}

// A half goes to the even neighbour, so 59.5 and 60.5 both give 60. Infinity and a rate too large
// for int32_t give the smallest int32_t, and 0/0 gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, RefreshRateTest,
                         ::testing::Values(RefreshCase{119, 2, 60},        // 59.5
                                           RefreshCase{121, 2, 60},        // 60.5
                                           RefreshCase{60000, 1001, 60},   // 59.94
                                           RefreshCase{120000, 1001, 120}, // 119.88
                                           RefreshCase{144, 1, 144}, RefreshCase{0, 1, 0},
                                           RefreshCase{60, 0, Int32Min},   // infinite
                                           RefreshCase{0, 0, 0},           // not a number
                                           RefreshCase{4000000000u, 1, Int32Min}));

TEST(FramePolicyTest, MissingDisplayRatesPlanTheFallback) {
    // These round to the smallest int32_t and to 0, both below 1, which Plan() takes as unknown.
    for (const auto& [n, d] : {std::pair<uint32_t, uint32_t>{60, 0}, {0, 0}})
        EXPECT_EQ(FramePolicy::Plan(FramePolicy::RoundRefreshRate(n, d), true, ThermalState::Nominal).UpdateRate(), 60);
}

TEST(FramePlanTest, ReadsAsTextAndComparesByValue) {
    EXPECT_EQ(FramePlan(60, 1).ToString(), "60 Hz, rendering 60 fps");
    EXPECT_EQ(FramePlan(60, 2).ToString(), "60 Hz, rendering 30 fps");
    // Integer division: 61 / 2 drops the half.
    EXPECT_EQ(FramePlan(61, 2).RenderRate(), 30);
    EXPECT_EQ(FramePlan(60, 1), FramePlan(60, 1));
    EXPECT_EQ(std::hash<FramePlan>{}(FramePlan(60, 1)), std::hash<FramePlan>{}(FramePlan(60, 1)));
    EXPECT_NE(FramePlan(60, 1), FramePlan(30, 1));
    EXPECT_NE(FramePlan(60, 1), FramePlan(60, 2));
    EXPECT_NE(FramePlan(60, 1), FramePlan());
}

TEST(FramePlanTest, RefusesARenderIntervalBelowOne) {
    // The interval is a divisor, so 0 must be stopped on construction.
    for (int32_t interval : {0, -1, Int32Min}) {
        try {
            FramePlan(60, interval);
            ADD_FAILURE() << interval;
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            EXPECT_EQ(e.ParamName(), "renderInterval");
        }
    }
}

TEST(FrameActivityTest, TheGraceWindowOnlyGrows) {
    FrameActivity activity(500);
    EXPECT_FALSE(activity.IsActive(0));
    activity.Poke(10'000);
    // A poke lasts up to, but not including, its time plus the grace: 10,000 + 500 leaves 10,499
    // active and 10,500 not.
    EXPECT_TRUE(activity.IsActive(10'499));
    EXPECT_FALSE(activity.IsActive(10'500));
    activity.Poke(10'100);
    EXPECT_TRUE(activity.IsActive(10'599));
    EXPECT_FALSE(activity.IsActive(10'600));
    // A poke for an earlier time would end at 9,500; the window keeps its later end, 10,600.
    activity.Poke(9'000);
    EXPECT_TRUE(activity.IsActive(10'599));
}

TEST(FrameActivityTest, HoldsKeepItActiveUntilEachIsReleased) {
    FrameActivity activity(500);
    activity.Acquire();
    activity.Acquire();
    activity.Release();
    EXPECT_EQ(activity.Holds(), 1);
    EXPECT_TRUE(activity.IsActive(1'000'000));
    activity.Release();
    EXPECT_FALSE(activity.IsActive(1'000'000));
    try {
        activity.Release();
        ADD_FAILURE() << "a release without a hold";
    } catch (const Engine::InvalidOperationException& e) {
        EXPECT_STREQ(e.what(), "Release without a matching Acquire.");
    }
    // The refused release must leave the count at 0; at -1 the next Acquire() would only bring it
    // back to 0.
    EXPECT_EQ(activity.Holds(), 0);
}

TEST(FrameActivityTest, RefusesANegativeGrace) {
    try {
        FrameActivity activity(-1);
        ADD_FAILURE() << "a negative grace";
    } catch (const Engine::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "graceMs");
        EXPECT_EQ(e.Message(), "must not be negative");
    }
    EXPECT_NO_THROW(FrameActivity(0));
}

TEST(FrameActivityTest, AHugeGraceSaturatesInsteadOfOverflowing) {
    FrameActivity activity(Int64Max);
    // 5 plus the largest int64_t would overflow, which is undefined for signed numbers; the end is
    // held at the maximum instead, so one less is still inside.
    activity.Poke(5);
    EXPECT_TRUE(activity.IsActive(Int64Max - 1));
}

struct GraceCase {
    float seconds;
    int64_t ms;
};

class GraceMsTest : public ::testing::TestWithParam<GraceCase> {};

TEST_P(GraceMsTest, TruncatesTheFloatProductAndSaturates) {
    EXPECT_EQ(FrameActivity::GraceMs(GetParam().seconds), GetParam().ms) << GetParam().seconds;
}

constexpr float FloatInf = std::numeric_limits<float>::infinity();

// The product with 1000 is cut towards zero: 0.0015 gives 1.5, then 1, and -0.0001 gives 0. Not a
// number becomes the smallest int64_t, as do values below the range. Negative results pass through
// here; FrameActivity's constructor is what refuses them.
INSTANTIATE_TEST_SUITE_P(Cases, GraceMsTest,
                         ::testing::Values(GraceCase{0.5f, 500}, GraceCase{0.0015f, 1}, GraceCase{0, 0}, GraceCase{-0.0001f, 0},
                                           GraceCase{-0.5f, -500}, GraceCase{std::nanf(""), Int64Min},
                                           GraceCase{FloatInf, Int64Max}, GraceCase{-FloatInf, Int64Min},
                                           GraceCase{1e30f, Int64Max}, GraceCase{-1e30f, Int64Min}));

TEST(IosThermalTest, TheOverrideWinsOverTheNominalPlatform) {
    EXPECT_EQ(IosThermal::Platform(), ThermalState::Nominal);
    EXPECT_EQ(IosThermal::Read(), ThermalState::Nominal);
    IosThermal::Override = ThermalState::Serious;
    EXPECT_EQ(IosThermal::Read(), ThermalState::Serious);
    // Override is shared by the whole process; left set, it would reach later readers too.
    IosThermal::Override.reset();
    EXPECT_EQ(IosThermal::Read(), ThermalState::Nominal);
}

}  // namespace
