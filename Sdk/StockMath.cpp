/*
 * Projects stocks forward from a snapshot. The city finds the stock and turns service time into
 * elapsed milliseconds, the stock adds its rate and cap, and the integration does the arithmetic.
 * The fraction of a milli-unit travels along as the remainder, so short steps lose nothing.
 */
#include "Sdk/StockMath.h"

#include <algorithm>

#include "Engine/Core/Exceptions.h"
#include "Sdk/CityRecords.h"
#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {

using RuleSupport::Int128;

namespace {

// Built-in division truncates toward zero, so an inexact quotient with differing signs drops by
// one: -7 / 2 gives -3, then -4.
constexpr Int128 FloorDiv128(Int128 a, Int128 b) {
    const Int128 quotient = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? quotient - 1 : quotient;
}

}  // namespace

std::string StockAmount::ToString() const {
    return std::to_string(Amount) + " (+" + std::to_string(Remainder) + ")";
}

StockAmount StockMath::Integrate(StockAmount stock, int64_t ratePerHour, int64_t cap, int64_t dtMs) {
    if (dtMs < 0) throw Engine::ArgumentOutOfRangeException("dtMs", std::to_string(dtMs), "must be non-negative");
    if (dtMs == 0) return stock;
    const int64_t hours = dtMs / MsPerHour;
    const int64_t rest = dtMs % MsPerHour;
    const Int128 total = Int128{stock.Remainder} + Int128{ratePerHour} * rest;
    // Flooring keeps the remainder non-negative when a stock shrinks: from 10 with remainder 0,
    // rate -1 over 1 ms gives total -1, carry -1, and so 9 with remainder 3,599,999.
    const Int128 carry = FloorDiv128(total, MsPerHour);
    const Int128 amount = Int128{stock.Amount} + Int128{ratePerHour} * hours + carry;
    const int64_t bound = cap > 0 ? cap : RuleSupport::MaxInt64;
    if (amount >= bound) return {bound, 0};
    if (amount < 0) return {0, 0};
    return {static_cast<int64_t>(amount), static_cast<int64_t>(total - carry * MsPerHour)};
}

int64_t StockMath::FloorDiv(int64_t a, int64_t b) {
    if (b == 0) throw Engine::ArgumentOutOfRangeException("b", "0", "must not be zero");
    return RuleSupport::Saturate(FloorDiv128(a, b));
}

StockAmount StockSnapshot::At(int64_t elapsedMs) const {
    // A time before the snapshot counts as no time passed; Integrate would throw on it.
    return StockMath::Integrate({Amount, Remainder}, Rate, Cap, std::max<int64_t>(elapsedMs, 0));
}

StockAmount CitySnapshot::StockAt(const std::string& resource, int64_t serviceTime) const {
    const StockSnapshot* stock = Stocks.Find(resource);
    return stock ? stock->At(RuleSupport::SaturatingSub(serviceTime, AsOf)) : StockAmount{};
}

}  // namespace Fernvale::Sdk
