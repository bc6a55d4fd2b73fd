#pragma once
// Paces its scene's frame rate: the display's full rate while something moves, 30 frames per
// second otherwise, less when the device runs hot. Whatever changes the picture calls Poke (full
// rate for the grace time); whatever animates for a while brackets it with Acquire and Release.
// One per scene, first of every frame. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>

#include "Client.Core/FrameActivity.h"
#include "Client.Core/FramePolicy.h"
#include "Client/Settings/FrameSettings.h"
#include "Engine/Scene/Component.h"

namespace Fernvale::Client {

class FramePacer final : public Engine::Component {
public:
    static constexpr int ExecutionOrder = -1000;

    // The scene's own settings; when empty, the active FrameSettings asset.
    std::shared_ptr<Settings::FrameSettings> settings;

    void Poke();
    void Acquire();
    // Does nothing before the pacer was first used; a release without a hold throws
    // InvalidOperationException.
    void Release();
    bool IsActive() const;
    int32_t Holds() const { return activity_ ? activity_->Holds() : 0; }

    // The plan applied last.
    const Core::FramePlan& Plan() const { return plan_; }
    // The thermal state read last.
    Core::ThermalState Thermal() const { return thermal_; }
    // The display's refresh rate as read last; 0 or less when it reports none.
    int32_t DisplayHz() const { return displayHz_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnApplicationFocus(bool hasFocus) override;

private:
    std::shared_ptr<Settings::FrameSettings> SettingsInUse() const { return Settings::FrameSettings::Or(settings); }
    void InitializeActivity();
    void Apply(bool force);

    std::optional<Core::FrameActivity> activity_;
    float nextThermalPoll_ = 0;
    Core::FramePlan plan_;
    Core::ThermalState thermal_ = Core::ThermalState::Nominal;
    int32_t displayHz_ = 0;
};

}  // namespace Fernvale::Client
