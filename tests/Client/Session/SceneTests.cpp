// The client's scenes, the session's component in the world scene, the main menu's update slot
// and reduce-motion switch, and where the loading status goes.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "../Account/ScriptedStore.h"
#include "tests/Client/Support/TempFolder.h"
#include "Client/AccountSession.h"
#include "Client/ClientScenes.h"
#include "Client/FramePacer.h"
#include "Client/Session/GameRoot.h"
#include "Client/UI/Kit/UiScale.h"
#include "Client/UI/Menu/MainMenuRoot.h"
#include "Engine/Async/Scheduler.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Preferences.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace Fernvale::Testing {
namespace {

using Client::GameRoot;
using Client::LoadingStatusLayout;
using Client::UI::MainMenuRoot;
using Client::UI::UiScale;
using Engine::SceneManager;

// The expected scale is the height over 720 but at least 1, and the rectangle is in units before
// scaling. For 1920x1080 the scale is 1.5, and 1920 / 1.5 less 16 on both sides is 1248. For
// 1080x2160 it is 3, and 360 - 32 = 328. At 800x600 it stays 1, which leaves 800 - 32 = 768.
TEST(LoadingStatusLayout, ScalesWithTheScreenHeightAboveTheReferenceOnly) {
    struct Case {
        int width, height;
        float scale, width_;
    };
    for (const Case c : {Case{1920, 1080, 1.5f, 1248}, Case{800, 600, 1, 768}, Case{1280, 720, 1, 1248},
                         Case{1080, 2160, 3, 328}}) {
        const LoadingStatusLayout layout = LoadingStatusLayout::ForScreen(c.width, c.height);
        EXPECT_FLOAT_EQ(layout.scale, c.scale) << c.height;
        EXPECT_FLOAT_EQ(layout.x, 16);
        EXPECT_FLOAT_EQ(layout.y, 16);
        EXPECT_FLOAT_EQ(layout.width, c.width_) << c.width;
        EXPECT_FLOAT_EQ(layout.height, 60);
    }
}

// A stored integer other than 0 means reduced motion, negative ones included. A missing key or a
// value of another type means the switch is off.
TEST(MainMenuRoot, RestoresTheReduceMotionSwitchFromThePreferences) {
    TempFolder folder;
    Engine::Preferences::UseSharedFile(folder.Path() / "preferences.json");
    struct Case {
        std::optional<int> stored;
        bool reduced;
    };
    for (const Case c : {Case{0, false}, Case{1, true}, Case{7, true}, Case{-1, true}, Case{std::nullopt, false}}) {
        Engine::Preferences::Shared().DeleteAll();
        if (c.stored) Engine::Preferences::Shared().SetInt(MainMenuRoot::ReducedMotionKey, *c.stored);
        // Starting from the opposite value makes a restore that leaves the switch alone fail the
        // case.
        UiScale::ReducedMotion = !c.reduced;
        MainMenuRoot::RestorePreferences();
        EXPECT_EQ(UiScale::ReducedMotion, c.reduced) << c.stored.value_or(-99);
    }
    Engine::Preferences::Shared().SetString(MainMenuRoot::ReducedMotionKey, "yes");  // not an integer: the default
    MainMenuRoot::RestorePreferences();
    EXPECT_FALSE(UiScale::ReducedMotion);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "preferences.json"));  // restoring saves nothing
}

class ClientScenesTest : public ::testing::Test {
protected:
    // Registrations are static and registering the client's scenes twice throws, so leftovers of
    // an earlier test are removed first. The fresh store leaves the account signed out, which the
    // world test relies on.
    void SetUp() override {
        SceneManager::UnloadAll();
        SceneManager::Unregister(Client::MainMenuSceneName);
        SceneManager::Unregister(Client::WorldSceneName);
        Client::RegisterClientScenes();
        Client::AccountSession::Reset(std::make_shared<ScriptedStore>());
    }
    // The main scheduler and the update slot are shared between tests, so work or an update left
    // in them would reach the next one.
    void TearDown() override {
        SceneManager::UnloadAll();
        SceneManager::Unregister(Client::MainMenuSceneName);
        SceneManager::Unregister(Client::WorldSceneName);
        Engine::MainScheduler::Main().Clear();
        MainMenuRoot::PendingClientUpdate.reset();
    }
    // Time moves before the frame runs, so each frame sees a step of 0.02 seconds.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.Advance(0.02);
            SceneManager::RunFrame();
        }
    }
    Engine::FrameTime::ScopedFakeClock clock{10};
    Engine::ScopedLogCapture log;
};

TEST_F(ClientScenesTest, RegistersBothScenesOnceOnly) {
    EXPECT_TRUE(SceneManager::CanLoad("MainMenu"));
    EXPECT_TRUE(SceneManager::CanLoad("World"));
    EXPECT_ANY_THROW(Client::RegisterClientScenes());
}

TEST_F(ClientScenesTest, TheMenuTakesTheRequiredUpdateOnce) {
    auto release = std::make_shared<Sdk::ClientReleaseReply>();
    release->Error = "update_required";
    MainMenuRoot::PendingClientUpdate = release;
    Engine::Task<void> load = SceneManager::LoadAsync("MainMenu");
    Frames(2);
    auto* root = SceneManager::FindFirst<MainMenuRoot>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->RequiredUpdate(), release);
    EXPECT_EQ(MainMenuRoot::PendingClientUpdate, nullptr);

    Engine::Task<void> again = SceneManager::LoadAsync("MainMenu");
    Frames(2);
    // The second load replaces the first menu, so the root is looked up again; the earlier pointer
    // belongs to a scene that is gone.
    root = SceneManager::FindFirst<MainMenuRoot>();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->RequiredUpdate(), nullptr);  // the next start makes its own decision
}

// One frame makes the world active while its root still has a session. The frames after it carry
// out the sign-in exit and the change of scene.
TEST_F(ClientScenesTest, TheWorldWithoutAnAccountLeavesForTheMenuWithItsMessage) {
    Engine::Task<void> load = SceneManager::LoadAsync("World");
    Frames(1);
    ASSERT_EQ(SceneManager::ActiveSceneName(), "World");
    ASSERT_NE(SceneManager::FindFirst<Client::FramePacer>(), nullptr);
    GameRoot* root = SceneManager::FindFirst<GameRoot>();
    ASSERT_NE(root, nullptr);
    // The pointer is weak because a shared one would itself keep the session alive and defeat the
    // last check.
    const std::weak_ptr<Client::CitySession> session = root->SharedSession();
    Frames(3);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "MainMenu");
    EXPECT_EQ(Client::AccountSession::ConsumeMessage(), "Please sign in to enter your city.");
    EXPECT_TRUE(session.expired());  // the scene's end let go of its session
}

}  // namespace
}  // namespace Fernvale::Testing
