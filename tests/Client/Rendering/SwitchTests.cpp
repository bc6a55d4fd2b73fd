/*
 * Checks the focus dim and the city lens, two switches that live in static state and publish their
 * strength as global shader values. Because that state outlives a test, each test first sets what
 * it needs.
 */
#include <gtest/gtest.h>

#include "Client/Rendering/CityLensRendering.h"
#include "Client/Rendering/FocusDim.h"
#include "Client/Rendering/RenderingStartup.h"
#include "Engine/Render/Globals.h"

namespace {

using namespace Fernvale::Client::Rendering;
namespace Globals = Engine::Render::Globals;

TEST(FocusDim, ClampsStoresAndPublishes) {
    const struct {
        float set, stored;
    } cases[] = {{1.5f, 1.0f}, {-1.0f, 0.0f}, {0.3f, 0.3f}, {0.0f, 0.0f}};
    for (const auto& c : cases) {
        FocusDim::Set(c.set);
        EXPECT_EQ(FocusDim::Strength(), c.stored) << c.set;
        EXPECT_EQ(Globals::GetFloat(Engine::Render::PropertyToId("_FvFocusDim")), c.stored) << c.set;
    }
}

TEST(CityLensRendering, SwitchesTheGlobalStrength) {
    const auto strength = [] { return Globals::GetFloat(CityLensRendering::StrengthId()); };
    CityLensRendering::SetActive(true);
    // Switching on twice must leave the lens on, so this is a set and not a toggle.
    CityLensRendering::SetActive(true);
    EXPECT_TRUE(CityLensRendering::Active());
    EXPECT_EQ(strength(), 1.0f);
    CityLensRendering::Reset();
    EXPECT_FALSE(CityLensRendering::Active());
    EXPECT_EQ(strength(), 0.0f);
    EXPECT_EQ(CityLensRendering::Neutral, Engine::Render::Color::FromBytes(126, 132, 136));
}

TEST(RenderingStartup, HooksResetBothSwitchesBeforeTheFirstScene) {
    // Both switches start away from zero and off, so the values checked below can come only from
    // the hooks.
    FocusDim::Set(0.8f);
    CityLensRendering::SetActive(true);
    Engine::StartupHooks hooks;
    AddStartupHooks(hooks);
    hooks.Run();
    EXPECT_EQ(FocusDim::Strength(), 0.0f);
    EXPECT_FALSE(CityLensRendering::Active());
    EXPECT_EQ(Globals::GetFloat(CityLensRendering::StrengthId()), 0.0f);
}

}  // namespace
