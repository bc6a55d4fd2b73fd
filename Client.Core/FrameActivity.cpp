/*
 * Keeps one deadline that pokes push later and one count of holds; either alone makes the object
 * active.
 */
#include "Client.Core/FrameActivity.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Engine/Core/Exceptions.h"

namespace Fernvale::Client::Core {

FrameActivity::FrameActivity(int64_t graceMs) : graceMs_(graceMs) {
    // Poke relies on this: with a negative grace, max - graceMs_ would overflow.
    if (graceMs < 0) throw Engine::ArgumentOutOfRangeException("graceMs", std::to_string(graceMs), "must not be negative");
}

int64_t FrameActivity::GraceMs(float graceSeconds) {
    const float ms = graceSeconds * 1000.0f;
    // 2^63 is exact as a float; converting anything outside [-2^63, 2^63) is undefined.
    constexpr float limit = 9223372036854775808.0f;
    // NaN is tested by name because it fails both range comparisons and would reach the cast.
    if (std::isnan(ms) || ms < -limit) return std::numeric_limits<int64_t>::min();
    if (ms >= limit) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(ms);
}

void FrameActivity::Poke(int64_t nowMs) {
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    // Saturates instead of overflowing. With a grace of 500, a poke at 1000 keeps 1499 active but
    // not 1500.
    const int64_t until = nowMs > max - graceMs_ ? max : nowMs + graceMs_;  // graceMs_ is not negative
    activeUntilMs_ = std::max(activeUntilMs_, until);
}

void FrameActivity::Release() {
    if (holds_ == 0) throw Engine::InvalidOperationException("Release without a matching Acquire.");
    --holds_;
}

}  // namespace Fernvale::Client::Core
