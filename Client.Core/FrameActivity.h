#pragma once
// Recent activity for frame pacing: a grace window after the last poke, plus a count of holds for
// whatever animates for a while. Not thread-safe.
#include <cstdint>
#include <limits>

namespace Fernvale::Client::Core {

class FrameActivity {
public:
    // Throws ArgumentOutOfRangeException ("must not be negative") for a negative grace.
    explicit FrameActivity(int64_t graceMs);

    // Seconds of grace as whole milliseconds: the float product seconds × 1000, truncated. NaN and
    // products below the 64-bit range give the smallest 64-bit value (refused by the constructor),
    // products above it the largest.
    static int64_t GraceMs(float graceSeconds);

    // Active until graceMs after nowMs; the window never shrinks.
    void Poke(int64_t nowMs);
    void Acquire() { ++holds_; }
    // Throws InvalidOperationException when nothing is held.
    void Release();
    bool IsActive(int64_t nowMs) const { return holds_ > 0 || nowMs < activeUntilMs_; }
    int32_t Holds() const { return holds_; }

private:
    int64_t graceMs_;
    int64_t activeUntilMs_ = std::numeric_limits<int64_t>::min();
    int32_t holds_ = 0;
};

}  // namespace Fernvale::Client::Core
