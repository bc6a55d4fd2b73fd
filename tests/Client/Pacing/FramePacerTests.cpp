/*
 * Runs a FramePacer frame by frame on a fake clock with injected input, and checks the frame rate
 * it hands to Engine::Application. Scenes, input, screen and application settings are shared by
 * the whole process, so the fixture puts them in a known state before each test and tidies up
 * after it. AddPacer creates the component in the active scene, and Frame then moves the clock,
 * feeds input and runs the scene in that order. The tests build on two rates: 30 when idle and up
 * to 120 when active, held by input, by pokes or by explicit holds.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Client.Core/IosThermal.h"
#include "Client/FramePacer.h"
#include "Engine/App/Application.h"
#include "Engine/App/Screen.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Resources.h"
#include "Engine/Input/Input.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace {

using Engine::Input;
using Engine::MouseButton;
using Engine::SceneManager;
using Fernvale::Client::FramePacer;
using Fernvale::Client::Core::IosThermal;
using Fernvale::Client::Core::ThermalState;
using Fernvale::Client::Settings::FrameSettings;

// Fails the build if the order changes; the first test checks that an instance reports the same
// value.
static_assert(FramePacer::ExecutionOrder == -1000);

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        SceneManager::UnloadAll();
        Engine::Resources::ClearOverlays();
        Input::Current().Reset();
        Input::Current().SetDevices(false, true, true);
        // Must be set before a pacer exists, because it reads the display when it is created.
        Display(120, 1);
        // Starts at 1, so that the 0 seen after creation proves the pacer turned vsync off.
        Engine::Application::SetVSyncCount(1);
    }
    void TearDown() override {
        SceneManager::UnloadAll();
        // A static override; left set, it would pass its thermal state on to the next test.
        IosThermal::Override.reset();
        Input::Current().Reset();
        Display(0, 1);
    }

    // The rate is a fraction, so that values such as 60000/1001, about 59.94 Hz, can be given
    // exactly.
    static void Display(uint32_t numerator, uint32_t denominator) {
        Engine::ScreenState screen;
        screen.refreshRate = {numerator, denominator};
        Engine::Screen::Report(screen);
    }
    // A pacer on an object of the (empty) active scene; settings are assigned before it wakes.
    FramePacer& AddPacer(std::shared_ptr<FrameSettings> own = nullptr) {
        Engine::Object& object = SceneManager::ActiveScene().CreateObject("pacer");
        // Adding a component to an active object would wake it at once, before the settings on the
        // next lines are in place.
        object.SetActive(false);
        FramePacer& pacer = object.AddComponent<FramePacer>();
        pacer.settings = std::move(own);
        object.SetActive(true);
        return pacer;
    }
    // One frame at the given time, with the input the function injects.
    void Frame(double seconds, const std::function<void(Input&)>& inject = {}) {
        // The clock moves first so that everything in the frame sees the new time. Input is
        // injected after BeginFrame, since events sent before it would belong to the previous
        // frame.
        clock.Set(seconds);
        Input::Current().BeginFrame();
        if (inject) inject(Input::Current());
        SceneManager::RunFrame();
    }
    static int Rate() { return Engine::Application::TargetFrameRate(); }

    // Time starts at 100, so a poke before the first Frame counts from there.
    Engine::FrameTime::ScopedFakeClock clock{100};
};

TEST_F(FramePacerTest, CreationAppliesTheIdlePlanWithVSyncOff) {
    FramePacer& pacer = AddPacer();
    EXPECT_EQ(pacer.Order(), -1000);
    EXPECT_EQ(Rate(), 30);
    EXPECT_EQ(Engine::Application::VSyncCount(), 0);
    EXPECT_EQ(Engine::Application::RenderInterval(), 1);
    EXPECT_EQ(pacer.DisplayHz(), 120);
    EXPECT_EQ(pacer.Plan().ToString(), "30 Hz, rendering 30 fps");
    EXPECT_FALSE(pacer.IsActive());
}

// The press is seen at 101 and is still held at 101.25, which moves the end to 101.25 + 0.5 =
// 101.75. The release at 101.5 does not extend it, and the end itself already counts as idle. All
// these times are exact in binary, so the comparison at 101.75 does not depend on rounding.
TEST_F(FramePacerTest, ATapRunsAtFullRateUntilTheGraceAfterTheLastFrameThatSawIt) {
    FramePacer& pacer = AddPacer();
    Frame(100);
    EXPECT_EQ(Rate(), 30);
    Frame(101, [](Input& in) { in.PressMouseButton(MouseButton::Left, {10, 10}); });
    EXPECT_EQ(Rate(), 120);  // in the frame that sees the press
    Frame(101.25);            // still held
    Frame(101.5, [](Input& in) { in.ReleaseMouseButton(MouseButton::Left, {10, 10}); });
    EXPECT_EQ(Rate(), 120);
    Frame(101.625);
    EXPECT_EQ(Rate(), 120);
    Frame(101.75);  // 0.5 s after the last frame that saw it held
    EXPECT_EQ(Rate(), 30);
    EXPECT_FALSE(pacer.IsActive());
}

struct PointerCase {
    const char* name;
    bool touchscreen;
    bool mouse;
    // May be empty, meaning no input; Frame tests for that before calling it.
    std::function<void(Input&)> inject;
    bool active;
};

class PointerActivityTest : public FramePacerTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(PointerActivityTest, PokesOnPointerActivityOnly) {
    // Replaces the devices chosen in SetUp. Events are still injected for a missing device, and
    // the pacer must then ignore them.
    Input::Current().SetDevices(GetParam().touchscreen, GetParam().mouse, false);
    AddPacer();
    Frame(100, GetParam().inject);
    EXPECT_EQ(Rate(), GetParam().active ? 120 : 30) << GetParam().name;
}

// The middle button does not count as activity, and neither does a movement of 5e-6 on each axis,
// while a movement of 3 does.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointerActivityTest,
    ::testing::Values(
        PointerCase{"nothing", true, true, {}, false},
        PointerCase{"left button", false, true, [](Input& in) { in.PressMouseButton(MouseButton::Left, {1, 1}); }, true},
        PointerCase{"right button", false, true, [](Input& in) { in.PressMouseButton(MouseButton::Right, {1, 1}); }, true},
        PointerCase{"middle button", false, true, [](Input& in) { in.PressMouseButton(MouseButton::Middle, {1, 1}); }, false},
        PointerCase{"wheel", false, true, [](Input& in) { in.ScrollMouse({0, 1}); }, true},
        PointerCase{"motion", false, true, [](Input& in) { in.MoveMouse({4, 1}, {3, 0}); }, true},
        PointerCase{"motion within tolerance", false, true, [](Input& in) { in.MoveMouse({1, 1}, {5e-6f, 5e-6f}); }, false},
        PointerCase{"button without a mouse", false, false, [](Input& in) { in.PressMouseButton(MouseButton::Left, {1, 1}); }, false},
        PointerCase{"touch", true, false, [](Input& in) { in.BeginTouch(7, {5, 5}); }, true},
        PointerCase{"touch without a touch screen", false, false, [](Input& in) { in.BeginTouch(7, {5, 5}); }, false}));

TEST_F(FramePacerTest, ThePlatformIsToldOnlyWhenThePlanChangesOrOnEnable) {
    FramePacer& pacer = AddPacer();
    Frame(100);
    // 999 and 5 are values the pacer would not choose, so they show whether it has written since.
    // They last through a frame with an unchanged plan and vanish when the pacer is enabled again.
    Engine::Application::SetTargetFrameRate(999);
    Engine::Application::SetRenderInterval(5);
    Frame(100.25);
    EXPECT_EQ(Rate(), 999);  // same plan: left alone
    pacer.SetEnabled(false);
    pacer.SetEnabled(true);
    EXPECT_EQ(Rate(), 30);  // enabling forces it
    EXPECT_EQ(Engine::Application::RenderInterval(), 1);
}

TEST_F(FramePacerTest, HoldsKeepTheFullRateUntilReleased) {
    FramePacer& pacer = AddPacer();
    // Holds are counted: after two Acquire calls, one Release leaves one hold.
    pacer.Acquire();
    pacer.Acquire();
    Frame(100);
    EXPECT_EQ(Rate(), 120);
    pacer.Release();
    // Far past any grace time, so the remaining hold alone keeps the rate at 120.
    Frame(200);
    EXPECT_EQ(pacer.Holds(), 1);
    EXPECT_EQ(Rate(), 120);
    pacer.Release();
    Frame(201);
    EXPECT_EQ(Rate(), 30);
    // One Release too many throws, and the count stays at 0 instead of going negative.
    EXPECT_THROW(pacer.Release(), Engine::InvalidOperationException);
    EXPECT_EQ(pacer.Holds(), 0);
}

TEST(FramePacerUnusedTest, ReleaseBeforeFirstUseDoesNothing) {
    // Not attached to an object and never held; here an extra Release is ignored, unlike in the
    // test above.
    FramePacer pacer;
    EXPECT_NO_THROW(pacer.Release());
    EXPECT_EQ(pacer.Holds(), 0);
    EXPECT_FALSE(pacer.IsActive());
}

TEST_F(FramePacerTest, TheThermalStateIsPolledEveryTwoSeconds) {
    Display(60, 1);
    FramePacer& pacer = AddPacer();
    // The hold keeps the pacer at full rate, so a fall to 30 must come from the thermal state.
    pacer.Acquire();
    Frame(100);  // polls at once, next at 102
    EXPECT_EQ(Rate(), 60);
    IosThermal::Override = ThermalState::Critical;
    // The state is already critical, but the next poll is due at 102, so the old answer still
    // applies. The same happens at 103, after the override is removed, until the poll at 104.
    Frame(101.5);
    EXPECT_EQ(Rate(), 60);
    Frame(102);
    EXPECT_EQ(pacer.Thermal(), ThermalState::Critical);
    EXPECT_EQ(Rate(), 30);
    IosThermal::Override.reset();
    Frame(103);
    EXPECT_EQ(Rate(), 30);
    Frame(104);
    EXPECT_EQ(pacer.Thermal(), ThermalState::Nominal);
    EXPECT_EQ(Rate(), 60);
}

TEST_F(FramePacerTest, RegainingFocusRereadsTheDisplayAndPokes) {
    Display(60000, 1001);  // 59.94 Hz
    FramePacer& pacer = AddPacer();
    // 59.94 is rounded to the nearest whole rate, not cut down to 59.
    EXPECT_EQ(pacer.DisplayHz(), 60);
    Frame(100);
    Display(144, 1);
    // Neither the new display nor losing focus updates the pacer; regaining focus does.
    SceneManager::ApplicationFocus(false);
    EXPECT_EQ(pacer.DisplayHz(), 60);
    EXPECT_FALSE(pacer.IsActive());
    SceneManager::ApplicationFocus(true);
    EXPECT_EQ(pacer.DisplayHz(), 144);
    EXPECT_TRUE(pacer.IsActive());
    Frame(100.25);
    // The active rate stops at 120 even on a 144 Hz display. 100.25 is within the 0.5 s after the
    // poke that came with the focus.
    EXPECT_EQ(Rate(), 120);
}

TEST_F(FramePacerTest, ADisplayWithoutARateRunsAtSixty) {
    // A denominator of 0 must not be divided by: the display is reported as 0 Hz and the active
    // rate falls back to 60.
    Display(0, 0);
    FramePacer& pacer = AddPacer();
    pacer.Poke();
    Frame(100);
    EXPECT_EQ(pacer.DisplayHz(), 0);
    EXPECT_EQ(Rate(), 60);
}

TEST_F(FramePacerTest, OwnSettingsSetTheGraceTime) {
    auto own = std::make_shared<FrameSettings>();
    own->graceSeconds = 2;
    FramePacer& pacer = AddPacer(own);
    pacer.Poke();
    // With 2 s of grace the poke at 100 lasts until 102: 101.75 is still active, 102 is not.
    Frame(101.75);
    EXPECT_EQ(Rate(), 120);
    Frame(102);
    EXPECT_EQ(Rate(), 30);
}

}  // namespace
