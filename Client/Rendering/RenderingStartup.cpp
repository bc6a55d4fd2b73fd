/*
 * Registers the resets of two rendering switches under the phase before the first scene, so that
 * no scene starts with old values.
 */
#include "Client/Rendering/RenderingStartup.h"

#include "Client/Rendering/CityLensRendering.h"
#include "Client/Rendering/FocusDim.h"

namespace Fernvale::Client::Rendering {

void AddStartupHooks(Engine::StartupHooks& hooks) {
    hooks.Add(Engine::StartupPhase::BeforeFirstScene, "CityLensRendering.Reset", CityLensRendering::Reset);
    hooks.Add(Engine::StartupPhase::BeforeFirstScene, "FocusDim.Reset", FocusDim::Reset);
}

}  // namespace Fernvale::Client::Rendering
