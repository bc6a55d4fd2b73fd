/*
 * Adds three callbacks to the caller's hook list: the account in the subsystem phase, then audio
 * and menu preferences in the later phase before the first scene.
 */
#include "Client/ClientStartup.h"

#include "Client/AccountSession.h"
#include "Client/Settings/AudioPreferences.h"
#include "Client/UI/Menu/MainMenuRoot.h"

namespace Fernvale::Client {

void AddStartupHooks(Engine::StartupHooks& hooks) {
    // The lambda picks the Reset overload without arguments.
    hooks.Add(Engine::StartupPhase::SubsystemsRegistered, "AccountSession.Reset", [] { AccountSession::Reset(); });
    hooks.Add(Engine::StartupPhase::BeforeFirstScene, "AudioPreferences.Restore", &Settings::AudioPreferences::Restore);
    hooks.Add(Engine::StartupPhase::BeforeFirstScene, "MainMenuRoot.RestorePreferences", &UI::MainMenuRoot::RestorePreferences);
}

}  // namespace Fernvale::Client
