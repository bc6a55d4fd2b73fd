/*
 * Combines pointer input, thermal state and the display's refresh rate into a frame plan and hands
 * its update rate and render interval to the engine. The activity tracker behind Poke, Acquire and
 * IsActive is created on first use, so Poke and Acquire may come before Awake. Update notes input,
 * polls the thermal state when due and then applies the plan, sending nothing while it stays the
 * same.
 */
#include "Client/FramePacer.h"

#include <glm/geometric.hpp>

#include "Client.Core/IosThermal.h"
#include "Engine/App/Application.h"
#include "Engine/App/Screen.h"
#include "Engine/Input/Input.h"
#include "Engine/Scene/FrameTime.h"

namespace Fernvale::Client {
namespace {

// The platform's tolerance for a two-dimensional vector to count as zero.
constexpr float ZeroSquaredLength = 9.9999994e-11f;

bool Moved(glm::vec2 delta) { return glm::dot(delta, delta) >= ZeroSquaredLength; }

bool PointerActive() {
    const auto& input = Engine::Input::Current();
    if (input.TouchscreenPresent() && input.PrimaryTouch().pressed) return true;
    if (!input.MousePresent()) return false;
    return input.MouseButtonHeld(Engine::MouseButton::Left) || input.MouseButtonHeld(Engine::MouseButton::Right) ||
           Moved(input.MouseScroll()) || Moved(input.MouseDelta());
}

int32_t ReadDisplayHz() {
    const Engine::RefreshRate rate = Engine::Screen::CurrentRefreshRate();
    return Core::FramePolicy::RoundRefreshRate(rate.numerator, rate.denominator);
}

int64_t NowMs() { return static_cast<int64_t>(Engine::FrameTime::RealtimeSinceStartup() * 1000.0); }

}  // namespace

void FramePacer::Poke() {
    InitializeActivity();
    activity_->Poke(NowMs());
}

void FramePacer::Acquire() {
    InitializeActivity();
    activity_->Acquire();
}

void FramePacer::Release() {
    if (activity_) activity_->Release();
}

bool FramePacer::IsActive() const { return activity_ && activity_->IsActive(NowMs()); }

void FramePacer::Awake() { Apply(true); }

void FramePacer::OnEnable() { Apply(true); }

void FramePacer::Update() {
    // Poking before Apply lets input count towards the plan of this same update.
    if (PointerActive()) Poke();
    const auto now = static_cast<float>(Engine::FrameTime::UnscaledTime());
    if (now >= nextThermalPoll_) {
        thermal_ = Core::IosThermal::Read();
        // Counted from now, not from the missed deadline, so one long frame leads to one read
        // instead of a burst of catch-up reads.
        nextThermalPoll_ = now + SettingsInUse()->thermalPollSeconds;
    }
    Apply(false);
}

void FramePacer::OnApplicationFocus(bool hasFocus) {
    if (!hasFocus) return;
    InitializeActivity();
    displayHz_ = ReadDisplayHz();  // the window may have moved to another display
    Poke();
}

void FramePacer::InitializeActivity() {
    if (activity_) return;
    // The grace time is taken from the settings once, here, while the poll interval is fetched
    // again at each thermal poll.
    activity_.emplace(Core::FrameActivity::GraceMs(SettingsInUse()->graceSeconds));
    Engine::Application::SetVSyncCount(0);
    displayHz_ = ReadDisplayHz();
    thermal_ = Core::IosThermal::Read();
    nextThermalPoll_ = 0;
}

void FramePacer::Apply(bool force) {
    InitializeActivity();
    const Core::FramePlan plan = Core::FramePolicy::Plan(displayHz_, activity_->IsActive(NowMs()), thermal_);
    // Awake and OnEnable force the send even when the plan equals the one already held.
    if (!force && plan == plan_) return;
    plan_ = plan;
    Engine::Application::SetTargetFrameRate(plan.UpdateRate());
    Engine::Application::SetRenderInterval(plan.RenderInterval());
}

}  // namespace Fernvale::Client
