#pragma once
// The device's thermal state, for frame pacing.
#include <optional>

#include "Client.Core/FramePolicy.h"

namespace Fernvale::Client::Core {

class IosThermal {
public:
    IosThermal() = delete;

    // Set to simulate a state (the performance overlay does); none reads the platform. Main thread.
    inline static std::optional<ThermalState> Override;

    // This build has no platform reading.
    static ThermalState Platform() { return ThermalState::Nominal; }
    static ThermalState Read() { return Override.value_or(Platform()); }
};

}  // namespace Fernvale::Client::Core
