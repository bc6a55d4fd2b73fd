#pragma once
// How strongly everything but the focused building is dimmed, process-wide, published to the
// shaders as the global value "_FvFocusDim" (0 is no dimming).
#include "Engine/Render/Properties.h"

namespace Fernvale::Client::Rendering::FocusDim {

Engine::Render::PropertyId StrengthId();
float Strength();
// Clamps to 0..1, keeps it and publishes it.
void Set(float strength);
// Start-up: no dimming.
void Reset();

}  // namespace Fernvale::Client::Rendering::FocusDim
