#pragma once
// Frame pacing as pure functions: the display rate, whether anything moves and how hot the device
// runs decide the target frame rate.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Fernvale::Client::Core {

enum class ThermalState : int32_t { Nominal = 0, Fair = 1, Serious = 2, Critical = 3 };

// What the platform is asked to run: update rate in frames per second, and every how many frames
// one is rendered.
class FramePlan {
public:
    // No plan yet.
    FramePlan() = default;
    // Throws ArgumentOutOfRangeException for a render interval below 1.
    FramePlan(int32_t updateRate, int32_t renderInterval);

    int32_t UpdateRate() const { return updateRate_; }
    int32_t RenderInterval() const { return renderInterval_; }
    int32_t RenderRate() const { return updateRate_ / renderInterval_; }

    // "60 Hz, rendering 60 fps"
    std::string ToString() const;

    friend bool operator==(const FramePlan&, const FramePlan&) = default;

private:
    int32_t updateRate_ = 0;
    int32_t renderInterval_ = 1;
};

namespace FramePolicy {

inline constexpr int32_t MaxRate = 120;
inline constexpr int32_t IdleUpdateRate = 30;
inline constexpr int32_t IdleRenderRate = 30;
inline constexpr int32_t FallbackDisplayRate = 60;

// The display rate (FallbackDisplayRate when it is 0 or less) clamped to 30..MaxRate, capped at
// 60 when Serious and 30 when Critical; idle runs at most IdleUpdateRate.
FramePlan Plan(int32_t displayHz, bool active, ThermalState thermal);

// A refresh rate given as a ratio, rounded to whole hertz with halves to even. A zero denominator
// (or any result beyond 32 bits) gives the smallest 32-bit value and 0/0 gives 0: both read as
// "no rate" to Plan.
int32_t RoundRefreshRate(uint32_t numerator, uint32_t denominator);

}  // namespace FramePolicy

}  // namespace Fernvale::Client::Core

template <>
struct std::hash<Fernvale::Client::Core::FramePlan> {
    size_t operator()(const Fernvale::Client::Core::FramePlan& plan) const noexcept {
        const size_t a = std::hash<int32_t>{}(plan.UpdateRate());
        const size_t b = std::hash<int32_t>{}(plan.RenderInterval());
        return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
    }
};
