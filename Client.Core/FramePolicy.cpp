/*
 * Turns a display rate, an activity flag and a thermal state into a FramePlan, without keeping
 * state between calls. RoundRefreshRate prepares a ratio for use as Plan's display rate.
 */
#include "Client.Core/FramePolicy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Core/Exceptions.h"

namespace Fernvale::Client::Core {

FramePlan::FramePlan(int32_t updateRate, int32_t renderInterval) : updateRate_(updateRate), renderInterval_(renderInterval) {
    // Keeps RenderRate from dividing by zero.
    if (renderInterval < 1)
        throw Engine::ArgumentOutOfRangeException("renderInterval", std::to_string(renderInterval), "must be positive");
}

std::string FramePlan::ToString() const {
    return std::to_string(UpdateRate()) + " Hz, rendering " + std::to_string(RenderRate()) + " fps";
}

namespace FramePolicy {

FramePlan Plan(int32_t displayHz, bool active, ThermalState thermal) {
    // The caps apply after the clamp: 144 Hz becomes 120, then 60 when Serious, and 30 if also
    // idle.
    int32_t full = std::clamp(displayHz > 0 ? displayHz : FallbackDisplayRate, 30, MaxRate);
    if (thermal > ThermalState::Serious)
        full = std::min(full, 30);
    else if (thermal == ThermalState::Serious)
        full = std::min(full, 60);
    return FramePlan(active ? full : std::min(full, IdleUpdateRate), 1);
}

int32_t RoundRefreshRate(uint32_t numerator, uint32_t denominator) {
    const double hz = std::nearbyint(static_cast<double>(numerator) / static_cast<double>(denominator));
    if (std::isnan(hz)) return 0;
    // Written as a negation around the upper limit; a zero denominator under a nonzero numerator
    // gives infinity and ends here. 59940 / 1000 passes and rounds to 60.
    if (!(hz <= std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(hz);
}

}  // namespace FramePolicy

}  // namespace Fernvale::Client::Core
