// The loading status drawn by the session's component into a headless window: one label inside
// the rectangle the screen's scale gives, nothing elsewhere.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>

#include "../Account/ScriptedStore.h"
#include "Client/AccountSession.h"
#include "Client/Session/GameRoot.h"
#include "Engine/App/App.h"
#include "Engine/App/Application.h"
#include "Engine/Async/Scheduler.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace Fernvale::Testing {
namespace {

using Engine::SceneManager;

TEST(LoadingStatusDrawing, DrawsTheStatusAsOneLabelInItsScaledRectangle) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    Engine::FrameTime::ScopedFakeClock clock;
    Engine::ScopedLogCapture log;
    Client::AccountSession::Reset(std::make_shared<ScriptedStore>());
    // An address that does not parse: the load fails at once and its text stays on screen.
    SceneManager::Register("World", [](Engine::Scene& scene) {
        auto& root = scene.CreateObject("GameRoot").AddComponent<Client::GameRoot>();
        root.connection = std::make_shared<Client::Settings::ConnectionSettings>();
        root.connection->apiBaseUrl = "not an address";
        root.connection->productionApiBaseUrl = "not an address";
    });
    Engine::AppOptions options;
    options.window.width = 400;
    options.window.height = 1080;  // scale 1.5: the label spans x 24 to 376 and y 24 to 114
    options.window.headless = true;
    options.audio = false;
    {
        Engine::App app(options);
        app.Start("World");
        for (int i = 0; i < 3; ++i) {
            clock.Advance(0.02);
            ASSERT_TRUE(app.RunFrame());
        }
        auto* root = SceneManager::FindFirst<Client::GameRoot>();
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->LoadFailed()) << root->Status();
        auto capture = Engine::Application::CaptureFrameAsync();
        clock.Advance(0.02);
        ASSERT_TRUE(app.RunFrame());
        ASSERT_TRUE(capture.IsCompletedSuccessfully());
        const Engine::RgbaImage image = capture.Result();
        ASSERT_EQ(image.height, 1080);
        const auto background = image.Pixel(0, 0);
        int inside = 0, outside = 0, rightHalf = 0, secondLine = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                if (image.Pixel(x, y) == background) continue;
                const bool in = x >= 24 && x < 376 && y >= 24 && y < 114;
                (in ? inside : outside) += 1;
                if (in && x >= 200) ++rightHalf;
                if (in && y >= 24 + 30) ++secondLine;  // a line of the scaled font is about 20 pixels
            }
        }
        EXPECT_GT(inside, 500);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(rightHalf, 0);    // the text runs across the label's width
        EXPECT_GT(secondLine, 0);   // and wraps within it
        const auto file = std::filesystem::temp_directory_path() / "fv-loading-status.png";
        EXPECT_TRUE(image.WritePng(file));
        std::filesystem::remove(file);
    }
    SceneManager::Unregister("World");
    Engine::MainScheduler::Main().Clear();
    Client::AccountSession::Reset(std::make_shared<ScriptedStore>());
}

}  // namespace
}  // namespace Fernvale::Testing
