#pragma once
// The rendering switches' start-up hooks: they run before the first scene loads.
#include "Engine/Scene/Startup.h"

namespace Fernvale::Client::Rendering {

void AddStartupHooks(Engine::StartupHooks& hooks);

}  // namespace Fernvale::Client::Rendering
