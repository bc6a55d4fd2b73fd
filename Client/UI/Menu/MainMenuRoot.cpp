/*
 * Turns the stored reduce-motion integer into the switch, where 0 or no entry means off, and moves
 * a pending update into the menu.
 */
#include "Client/UI/Menu/MainMenuRoot.h"

#include <utility>

#include "Client/UI/Kit/UiScale.h"
#include "Engine/Core/Preferences.h"

namespace Fernvale::Client::UI {

void MainMenuRoot::RestorePreferences() {
    UiScale::ReducedMotion = Engine::Preferences::Shared().GetInt(ReducedMotionKey, 0) != 0;
}

void MainMenuRoot::Start() { requiredUpdate_ = std::exchange(PendingClientUpdate, nullptr); }

}  // namespace Fernvale::Client::UI
