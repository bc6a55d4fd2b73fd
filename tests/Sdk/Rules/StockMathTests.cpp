/*
 * Pins the integer arithmetic that moves a stock along a constant hourly rate, first directly on
 * Integrate and FloorDiv, then through stock and city records read from JSON. A stock is a whole
 * amount plus a remainder counted in 3,600,000ths, the milliseconds in an hour, so rate times
 * elapsed milliseconds adds straight to the remainder and no fraction is lost until a bound is
 * hit. At takes the milliseconds elapsed since the record, while StockAt takes an absolute time
 * and measures from AsOf.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "Sdk/CityRecords.h"
#include "Sdk/StockMath.h"

namespace Fernvale::Sdk {
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StockAmount and not in the anonymous one below. It makes a failed comparison print the amount
// and remainder as text.
void PrintTo(StockAmount stock, std::ostream* out) { *out << stock.ToString(); }
}  // namespace Fernvale::Sdk

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;
using StockMath::Integrate;

constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();
// Integrate reads a cap of zero or less as unlimited, so a stock cannot be held at zero by giving
// it a cap of 0.
constexpr int64_t NoCap = 0;

TEST(StockMath, IntegrateCarriesTheRemainder) {
    struct Case {
        StockAmount stock;
        int64_t rate, cap, dtMs;
        StockAmount expected;
    };
    // The sum is floored, so the remainder stays in 0 to 3,599,999 even while draining. In the
    // first row 1000 units lose 1000 parts, which borrows one whole unit: 999 and 3,600,000 - 1000
    // = 3,599,000. The rows at rate 0 show that an out-of-range remainder in the input is carried
    // into the amount as soon as any time passes.
    const Case cases[] = {
        {{1000, 0}, -1000, NoCap, 1, {999, 3599000}},
        {{1000, 0}, -1000, NoCap, 3600, {999, 0}},
        {{999, 3599000}, -1000, NoCap, 3599, {999, 0}},
        {{0, 3599000}, 1000, NoCap, 1, {1, 0}},
        {{0, 0}, 1, NoCap, 3'599'999, {0, 3'599'999}},
        {{0, 0}, 1, NoCap, 3'600'000, {1, 0}},
        {{10, 5}, 7, NoCap, 2 * 3'600'000 + 3, {24, 26}},  // whole hours and the rest
        {{10, 5}, 0, NoCap, 1, {10, 5}},
        {{10, 4'000'000}, 0, NoCap, 1, {11, 400'000}},  // a remainder beyond an hour is normalised
        {{10, -1}, 0, NoCap, 1, {9, 3'599'999}},
        {{7, 123}, 5000, NoCap, 0, {7, 123}},  // no time: unchanged
    };
    for (const Case& c : cases)
        EXPECT_EQ(Integrate(c.stock, c.rate, c.cap, c.dtMs), c.expected)
            << c.stock.ToString() << " at " << c.rate << "/h for " << c.dtMs << " ms";
}

TEST(StockMath, IntegrateHoldsTheStockWithinZeroAndTheCap) {
    struct Case {
        const char* what;
        StockAmount stock;
        int64_t rate, cap, dtMs;
        StockAmount expected;
    };
    // The clamp runs only when time passes, which is why the same overfull stock is cut to 4000
    // after 1 ms but left at 5000 after 0 ms. At a bound the remainder is dropped: 3,599,000 + 2 *
    // 1000 = 3,601,000 parts would leave 1000 over the cap of 4000, and the result is exactly
    // 4000.
    const Case cases[] = {
        {"above the cap, brought down by any step", {5000, 0}, -1000, 4000, 1, {4000, 0}},
        {"above the cap, no time", {5000, 0}, -1000, 4000, 0, {5000, 0}},
        {"reaching the cap drops the remainder", {3999, 3'599'000}, 1000, 4000, 2, {4000, 0}},
        {"just below the cap", {3999, 0}, 1000, 4000, 3'599, {3999, 3'599'000}},
        {"below zero drops the remainder", {1, 0}, -1000, 4000, 3'601, {0, 0}},
        {"zero stays zero while draining", {0, 0}, -1, 4000, 1, {0, 0}},
        // A record sent without "cap" reads 0: no cap, so the stock keeps what it has.
        {"cap 0 is no cap", {5000, 0}, 1000, 0, 3'600'000, {6000, 0}},
        {"a negative cap is no cap either", {5000, 0}, 1000, -4000, 1, {5000, 1000}},
        {"a negative cap never makes the stock negative", {5000, 0}, -100000, -4000, 3'600'000, {0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Integrate(c.stock, c.rate, c.cap, c.dtMs), c.expected) << c.what;
}

TEST(StockMath, IntegrateNeverOverflows) {
    struct Case {
        StockAmount stock;
        int64_t rate, cap, dtMs;
        StockAmount expected;
    };
    // Rate times time can need about 126 bits, so the result has to saturate instead of wrapping.
    // An extreme remainder counts too: Min64 parts floor to -2,562,047,788,016 units with
    // 2,824,192 parts left over, and that is taken off Max64.
    const Case cases[] = {
        {{0, 0}, Max64, NoCap, Max64, {Max64, 0}},
        {{Max64, Max64}, Max64, Max64, Max64, {Max64, 0}},
        {{Max64, 0}, 1, NoCap, 3'600'000, {Max64, 0}},
        {{Max64, 0}, -1, NoCap, 3'600'000, {Max64 - 1, 0}},
        {{0, 0}, Min64, 1000, Max64, {0, 0}},
        {{Min64, Min64}, Max64, Max64, 1, {0, 0}},
        {{Max64, Min64}, 0, NoCap, 1, {Max64 - 2'562'047'788'016, 2'824'192}},
        {{5, 0}, 1, 1'000'000, Max64, {1'000'000, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Integrate(c.stock, c.rate, c.cap, c.dtMs), c.expected)
            << c.stock.ToString() << " at " << c.rate << "/h for " << c.dtMs << " ms, cap " << c.cap;
}

TEST(StockMath, IntegratingInStepsEqualsOneStep) {
    const StockAmount stocks[] = {{100'000, 0}, {50'000, 3'599'000}, {123'456'789, 17}, {50'000'000, 3'599'999}};
    const int64_t rates[] = {-1000, -1, 0, 1, 7, 999, 1000, 3'600'001, 12'345'678};
    const int64_t steps[] = {1, 2, 999, 3'599, 3'600, 3'601, 3'599'999, 3'600'000, 3'600'001, 86'400'017};
    // Splitting a duration must not change the result, or a stock would depend on how often it is
    // looked at. The cap is far above what the table reaches, since a clamp would drop the
    // remainder that this test follows.
    constexpr int64_t cap = 1'000'000'000'000;
    for (StockAmount stock : stocks)
        for (int64_t rate : rates)
            for (int64_t t1 : steps)
                for (int64_t t2 : steps) {
                    const StockAmount once = Integrate(stock, rate, cap, t1 + t2);
                    // The tightest row is 50,000 units at -1000/h over 2 * 86,400,017 ms, a little
                    // over 48 hours, which still leaves 2000. New rows with a steeper drain or a
                    // longer step have to keep this margin.
                    ASSERT_GT(once.Amount, 0);  // the table stays clear of both bounds
                    ASSERT_LT(once.Amount, cap);
                    EXPECT_EQ(Integrate(Integrate(stock, rate, cap, t1), rate, cap, t2), once)
                        << stock.ToString() << " at " << rate << "/h over " << t1 << " then " << t2 << " ms";
                }
}

TEST(StockMath, NegativeDurationFails) {
    // FAIL() returns from the test without throwing, so the handler sees only what Integrate
    // throws. An exception of another type escapes and fails the test as well.
    try {
        Integrate({1, 0}, 1, 10, -1);
        FAIL() << "a negative duration was accepted";
    } catch (const Engine::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "dtMs");
        EXPECT_EQ(e.Message(), "must be non-negative");
    }
}

TEST(StockMath, FloorDivRoundsTowardMinusInfinity) {
    struct Case {
        int64_t a, b, expected;
    };
    // Plain C++ division truncates toward zero, giving -3 for -7 / 2, where the floor is -4. The
    // two differ only when the signs differ and the division is inexact, hence rows with each sign
    // combination and with exact quotients.
    const Case cases[] = {
        {7, 2, 3},      {-7, 2, -4},    {7, -2, -4},          {-7, -2, 3},   {6, 3, 2},
        {-6, 3, -2},    {0, 5, 0},      {-1, 3'600'000, -1},  {Min64, 1, Min64},
        {Min64, -1, Max64},  // the one quotient beyond 64 bits holds at the bound
        {Min64, 3'600'000, -2'562'047'788'016}, {Max64, -3'600'000, -2'562'047'788'016},
    };
    for (const Case& c : cases) EXPECT_EQ(StockMath::FloorDiv(c.a, c.b), c.expected) << c.a << " / " << c.b;
    try {
        StockMath::FloorDiv(1, 0);
        FAIL() << "a zero divisor was accepted";
    } catch (const Engine::ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "b");
    }
}

TEST(StockAmount, ValueSemanticsAndText) {
    EXPECT_EQ(StockAmount(999, 3599000).ToString(), "999 (+3599000)");
    EXPECT_EQ(StockAmount(1, 2), StockAmount(1, 2));
    EXPECT_NE(StockAmount(1, 2), StockAmount(1, 3));
    EXPECT_NE(StockAmount(1, 2), StockAmount(2, 2));
    // Equal values must hash alike for use in unordered containers. The next line asks for more
    // than that: swapping amount and remainder has to change the hash, so a symmetric mix such as
    // a plain xor of the two would fail.
    EXPECT_EQ(std::hash<StockAmount>{}({1, 2}), std::hash<StockAmount>{}({1, 2}));
    EXPECT_NE(std::hash<StockAmount>{}({1, 2}), std::hash<StockAmount>{}({2, 1}));
}

TEST(StockSnapshot, AtIntegratesFromTheRecord) {
    const auto stock = ReadText<StockSnapshot>(R"({"amount": 1000, "remainder": 5, "rate": -1000, "cap": 4000})");
    // The remainder of the record takes part: 5 - 1000 = -995 parts borrows one unit and leaves
    // 3,599,005.
    EXPECT_EQ(stock.At(1), StockAmount(999, 3'599'005));
    EXPECT_EQ(stock.At(0), StockAmount(1000, 5));
    EXPECT_EQ(stock.At(-5000), StockAmount(1000, 5));  // earlier than the record: as it stands
    EXPECT_EQ(stock.At(Max64), StockAmount(0, 0));

    // A record sent without "cap" keeps its stock instead of emptying a millisecond later.
    const auto uncapped = ReadText<StockSnapshot>(R"({"amount": 5000, "rate": 1000})");
    EXPECT_EQ(uncapped.At(1), StockAmount(5000, 1000));
    EXPECT_EQ(uncapped.At(3'600'000), StockAmount(6000, 0));
}

TEST(CitySnapshot, StockAtProjectsFromAsOf) {
    const auto city = ReadText<CitySnapshot>(R"({"asOf": 1000000,
        "stocks": {"wood": {"amount": 2000, "rate": 3600, "cap": 10000}, "stone": {"amount": 9000}}})");
    // 3600 an hour is one unit a second, so 500 ms give half a unit, 1,800,000 parts, and the
    // amount first changes at 1000 ms.
    EXPECT_EQ(city.StockAt("wood", 1'000'000), StockAmount(2000, 0));
    EXPECT_EQ(city.StockAt("wood", 1'000'500), StockAmount(2000, 1'800'000));
    EXPECT_EQ(city.StockAt("wood", 1'001'000), StockAmount(2001, 0));
    EXPECT_EQ(city.StockAt("wood", 999'000), StockAmount(2000, 0));  // before AsOf
    EXPECT_EQ(city.StockAt("wood", Max64), StockAmount(10000, 0));
    EXPECT_EQ(city.StockAt("stone", 5'000'000), StockAmount(9000, 0));
    EXPECT_EQ(city.StockAt("gold", 5'000'000), StockAmount(0, 0));  // no stock entry

    // Times far apart saturate the elapsed time instead of wrapping it.
    const CitySnapshot early{.AsOf = Min64, .Stocks = {{"wood", {.Amount = 5, .Rate = 1, .Cap = 100}}}};
    EXPECT_EQ(early.StockAt("wood", Max64), StockAmount(100, 0));
    // In this direction a wrapped difference would be +1 ms and add one part to the remainder,
    // which the comparison with (5, 0) would catch.
    const CitySnapshot late{.AsOf = Max64, .Stocks = {{"wood", {.Amount = 5, .Rate = 1, .Cap = 100}}}};
    EXPECT_EQ(late.StockAt("wood", Min64), StockAmount(5, 0));
}

}  // namespace
