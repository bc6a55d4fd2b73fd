#pragma once
// The process-wide switch of the city-lens shading, published to the shaders as the global value
// "_FvLensStrength"; the per-building lens colours are the city view's.
#include "Engine/Render/Math.h"
#include "Engine/Render/Properties.h"

namespace Fernvale::Client::Rendering::CityLensRendering {

Engine::Render::PropertyId StrengthId();
// The lens colour of buildings the active lens has no value for.
inline constexpr Engine::Render::Color Neutral{126 / 255.0f, 132 / 255.0f, 136 / 255.0f, 1.0f};

bool Active();
// Publishes 1 or 0.
void SetActive(bool active);
// Start-up: off.
void Reset();

}  // namespace Fernvale::Client::Rendering::CityLensRendering
