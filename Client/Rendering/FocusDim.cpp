/*
 * Keeps one dimming strength and publishes it on each Set, so callers and shaders see the same
 * clamped number.
 */
#include "Client/Rendering/FocusDim.h"

#include <algorithm>

#include "Engine/Render/Globals.h"

namespace Fernvale::Client::Rendering::FocusDim {
namespace {

float strength = 0.0f;

}  // namespace

Engine::Render::PropertyId StrengthId() {
    static const Engine::Render::PropertyId id = Engine::Render::PropertyToId("_FvFocusDim");
    return id;
}

float Strength() { return strength; }

void Set(float value) {
    // Clamped before it is stored, so Strength returns what was published: Set(1.5) gives 1.
    strength = std::clamp(value, 0.0f, 1.0f);
    Engine::Render::Globals::SetFloat(StrengthId(), strength);
}

void Reset() { Set(0.0f); }

}  // namespace Fernvale::Client::Rendering::FocusDim
