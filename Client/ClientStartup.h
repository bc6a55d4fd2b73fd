#pragma once
// The client's start-up hooks, which the program adds before it starts its first scene.
#include "Engine/Scene/Startup.h"

namespace Fernvale::Client {

// While the subsystems register: the account session restores the saved account. Before the
// first scene: the audio preferences and the reduce-motion switch are applied.
void AddStartupHooks(Engine::StartupHooks& hooks);

}  // namespace Fernvale::Client
