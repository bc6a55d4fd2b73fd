#pragma once
// The root of the main-menu scene ("MainMenu"), the application's way in.
#include <memory>
#include <string_view>

#include "Engine/Scene/Component.h"
#include "Sdk/ServiceRecords.h"

namespace Fernvale::Client::UI {

class MainMenuRoot final : public Engine::Component {
public:
    static constexpr std::string_view ReducedMotionKey = "fernvale.accessibility.reducedMotion";  // an integer

    // A required update handed over by the city session just before it loads this scene; the
    // menu's first frame takes it (and clears the slot) instead of checking for an update itself
    // or entering the city. Main thread only.
    inline static std::shared_ptr<const Sdk::ClientReleaseReply> PendingClientUpdate;

    // Start-up hook before the first scene: the reduce-motion switch from the player's preferences.
    static void RestorePreferences();

    // The release taken from the slot at the first frame, which the update card shows; none when
    // the menu started without one.
    const std::shared_ptr<const Sdk::ClientReleaseReply>& RequiredUpdate() const { return requiredUpdate_; }

protected:
    void Start() override;

private:
    std::shared_ptr<const Sdk::ClientReleaseReply> requiredUpdate_;
};

}  // namespace Fernvale::Client::UI
