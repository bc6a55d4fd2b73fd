/*
 * Keeps one on/off flag and mirrors each change into a shader global, so C++ code and shaders
 * agree.
 */
#include "Client/Rendering/CityLensRendering.h"

#include "Engine/Render/Globals.h"

namespace Fernvale::Client::Rendering::CityLensRendering {
namespace {

// Starting false publishes nothing; the shaders get a value with the first SetActive or Reset.
bool active = false;

}  // namespace

Engine::Render::PropertyId StrengthId() {
    static const Engine::Render::PropertyId id = Engine::Render::PropertyToId("_FvLensStrength");
    return id;
}

bool Active() { return active; }

void SetActive(bool value) {
    active = value;
    Engine::Render::Globals::SetFloat(StrengthId(), value ? 1.0f : 0.0f);
}

void Reset() { SetActive(false); }

}  // namespace Fernvale::Client::Rendering::CityLensRendering
