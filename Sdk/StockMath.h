#pragma once
// Stocks between two snapshots: amounts in milli-units (1000 = one unit), rates in milli-units per
// hour, durations in milliseconds. The city records project their stocks with these
// (StockSnapshot::At, CitySnapshot::StockAt).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Fernvale::Sdk {

// A stock at one instant.
struct StockAmount {
    int64_t Amount = 0;  // milli-units
    // The part of a milli-unit not yet credited, in 1/3,600,000 of a milli-unit (one milli-unit per
    // hour accrued for one millisecond); within 0 to 3,599,999 after a non-zero integration step.
    int64_t Remainder = 0;

    friend bool operator==(StockAmount, StockAmount) = default;
    std::string ToString() const;  // "999 (+3599000)"
};

namespace StockMath {

inline constexpr int64_t MsPerHour = 3'600'000;

// The stock after dtMs milliseconds at ratePerHour, held within 0 and cap. A cap of 0 or less is
// no cap (a stock record without "cap" reads 0, and a stock must not empty itself for that).
// Carry and amount are computed exactly in 128 bits, so the result is the exact value held
// within its bounds: a stock without a cap stops at the largest 64-bit amount. At a bound the
// remainder is dropped. dtMs 0 answers the stock unchanged; integrating over t1 then t2 equals
// integrating over t1 + t2 while no bound is reached.
// Fails with Engine::ArgumentOutOfRangeException on "dtMs" when dtMs is negative.
StockAmount Integrate(StockAmount stock, int64_t ratePerHour, int64_t cap, int64_t dtMs);

// The quotient rounded toward minus infinity. The one quotient beyond 64 bits (the smallest
// value divided by -1) holds at the largest value; b = 0 fails with
// Engine::ArgumentOutOfRangeException on "b".
int64_t FloorDiv(int64_t a, int64_t b);

}  // namespace StockMath
}  // namespace Fernvale::Sdk

template <>
struct std::hash<Fernvale::Sdk::StockAmount> {
    size_t operator()(Fernvale::Sdk::StockAmount stock) const noexcept {
        const size_t amount = std::hash<int64_t>{}(stock.Amount);
        return amount ^ (std::hash<int64_t>{}(stock.Remainder) + 0x9e3779b97f4a7c15ull + (amount << 6) + (amount >> 2));
    }
};
