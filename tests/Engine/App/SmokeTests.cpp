/*
 * Runs the whole App headless and checks the order of its frames by what gets written to a shared
 * journal. Recorder components and the frame hooks append a line for each callback, marks divide
 * the lines into frames, and Director triggers actions in chosen frames. Each test registers its
 * scenes by name, creates an App, steps or runs it, and then compares the lines. The later tests
 * also read back rendered pixels and push events through SDL's own queue.
 */
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "Engine/App/App.h"
#include "Engine/App/Application.h"
#include "Engine/App/FrameHooks.h"
#include "Engine/App/Screen.h"
#include "Engine/Async/Async.h"
#include "Engine/Input/Input.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace {

using Engine::App;
using Engine::Component;
using Engine::Object;
using Engine::Ref;
using Engine::Scene;
using Engine::SceneManager;
using Lines = std::vector<std::string>;

// Scene factories and captureless hooks reach the lines through this global. It is valid only
// between SetUp and TearDown, and writers do not check it. Each App is a local of its test body
// and so is gone before TearDown clears the pointer.
Lines* journal = nullptr;

// Writes "tag.Callback" for each engine callback it gets, which turns call order into text that
// can be compared.
class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}

protected:
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGui() override { Note("OnGui"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void OnApplicationFocus(bool hasFocus) override { Note(hasFocus ? "Focus" : "Blur"); }
    void Note(const char* what) const { journal->push_back(tag_ + "." + what); }

private:
    std::string tag_;
};

// The order is a constant of the type, so each order needs a type of its own. Lower numbers run
// first, and a plain Recorder falls between -100 and 100.
template <int N>
class Ordered : public Recorder {
public:
    static constexpr int ExecutionOrder = N;
    using Recorder::Recorder;
};

// Marks the start of each frame's updates in the journal.
class FrameMarker : public Component {
public:
    // Lower than the order of any other component here, so the mark comes before all the updates
    // of its frame.
    static constexpr int ExecutionOrder = -3000;

protected:
    void Update() override { journal->push_back("frame " + std::to_string(Engine::FrameTime::FrameCount())); }
};

// Acts in the frames it is given.
class Director : public Component {
public:
    // After the frame's mark but before the recorders, so a cue acts while their updates are still
    // to come.
    static constexpr int ExecutionOrder = -2000;
    struct Cue {
        int64_t frame;
        std::function<void()> action;
    };
    explicit Director(std::vector<Cue> cues) : cues_(std::move(cues)) {}

protected:
    void Update() override {
        // The exchange empties the cue before running it, so it fires once, and the moved-out
        // function stays alive for the length of the call.
        for (auto& cue : cues_)
            if (cue.frame == Engine::FrameTime::FrameCount() && cue.action) std::exchange(cue.action, nullptr)();
    }

private:
    std::vector<Cue> cues_;
};

Engine::AppOptions Headless() {
    Engine::AppOptions options;
    options.window.title = "Smoke test";
    // The pixel and pointer checks below are worked out from this size of 160 x 120.
    options.window.width = 160;
    options.window.height = 120;
    options.window.headless = true;
    return options;
}

class SmokeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the test creates its App, so that the hint is in place when audio starts.
        SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");  // a silent device, whatever the machine has
        journal = &lines;
        // The current input is shared between tests, so keys left held by an earlier one are
        // dropped first.
        Engine::Input::Current().Reset();
        Engine::Application::SetTargetFrameRate(0);  // no waiting between frames
        subscriptions.emplace_back(Engine::FrameHooks::RenderCameras(), [] { journal->push_back("cameras"); });
        subscriptions.emplace_back(Engine::FrameHooks::RenderPanels(), [] { journal->push_back("panels"); });
        subscriptions.emplace_back(Engine::FrameHooks::RenderOverlays(), [] { journal->push_back("overlays"); });
    }
    void TearDown() override {
        // The hooks write through the journal, so they are removed before it is cleared.
        subscriptions.clear();
        for (const char* name : {"MainMenu", "World"}) SceneManager::Unregister(name);
        Engine::Application::SetTargetFrameRate(60);
        // Work still queued must not resume in a later test.
        Engine::MainScheduler::Main().Clear();
        journal = nullptr;
    }
    // The frame's entries, from its "frame N" mark up to the next.
    Lines FrameLines(int64_t frame) const {
        auto begin = std::find(lines.begin(), lines.end(), "frame " + std::to_string(frame));
        // The search starts one past the frame's own mark, so that mark has to be in the journal.
        // For the last frame there is no next mark and the lines run to the end.
        auto end = std::find(begin + 1, lines.end(), "frame " + std::to_string(frame + 1));
        return Lines(begin, end);
    }
    size_t Count(const std::string& line) const { return static_cast<size_t>(std::count(lines.begin(), lines.end(), line)); }

    Engine::FrameTime::ScopedFakeClock clock;
    Lines lines;
    std::vector<Engine::ScopedSubscription> subscriptions;
};

TEST_F(SmokeTest, RunsFramesInTheDeclaredOrderUntilQuit) {
    Ref<Recorder> victim;
    SceneManager::Register("MainMenu", [&](Scene& scene) {
        Object& root = scene.CreateObject("root");
        // Added in a different order from the one they run in, and with one of them on a child
        // object, so the expected lines prove a sort by ExecutionOrder across objects.
        root.AddComponent<Ordered<100>>("ui");
        root.AddComponent<Recorder>("plain");
        root.AddComponent<Ordered<-1000>>("pacer");
        root.CreateChild("rig").AddComponent<Ordered<-100>>("rig");
        victim = scene.CreateObject("victim").AddComponent<Recorder>("victim");
        root.AddComponent<FrameMarker>();
        root.AddComponent<Director>(std::vector<Director::Cue>{
            {2, [&] { Engine::Destroy(victim->GetObject()); }},
            {5, [] { Engine::Application::Quit(); }},
        });
    });
    App app(Headless());
    app.Run("MainMenu");

    // Quit is called during frame 5, which therefore is the last one counted.
    EXPECT_EQ(Engine::FrameTime::FrameCount(), 5);
    // Each phase runs through all components before the next begins, and drawing sits between
    // LateUpdate and OnGui. Frame 3 is used because the victim is gone by then.
    EXPECT_EQ(FrameLines(3), (Lines{"frame 3", "pacer.Update", "rig.Update", "plain.Update", "ui.Update",
                                    "pacer.LateUpdate", "rig.LateUpdate", "plain.LateUpdate", "ui.LateUpdate",
                                    "cameras", "panels",
                                    "pacer.OnGui", "rig.OnGui", "plain.OnGui", "ui.OnGui", "overlays"}));
    EXPECT_EQ(Count("pacer.Start"), 1u);
    EXPECT_EQ(Count("plain.Update"), 5u);  // frames 1 to 5: the scene came at the end of frame 0
    // Destroyed in frame 2: that frame's callbacks, then its OnDestroy, then nothing more.
    EXPECT_EQ(FrameLines(2).back(), "victim.OnDestroy");
    // Frames 1 and 2. The Director destroys it before its update in frame 2, yet that update still
    // runs, because destruction waits for the end of the frame.
    EXPECT_EQ(Count("victim.Update"), 2u);
    EXPECT_FALSE(victim.IsAlive());
    EXPECT_EQ(Engine::Screen::Width(), 160);
    EXPECT_EQ(Engine::Screen::Height(), 120);
}

Engine::Task<void> GoToWorld() {
    // The load suspends this task, and by the time it resumes the new scene is already the active
    // one.
    co_await SceneManager::LoadAsync("World");
    journal->push_back("arrived in " + SceneManager::ActiveSceneName());
}

TEST_F(SmokeTest, ASceneSwitchDestroysTheOldObjectsAndKeepsTheKeptOnes) {
    Ref<Object> menuObject, keeper;
    SceneManager::Register("MainMenu", [&](Scene& scene) {
        menuObject = scene.CreateObject("menu");
        menuObject->AddComponent<Recorder>("menu");
        keeper = scene.CreateObject("keeper");
        keeper->AddComponent<Recorder>("kept");
        // Started from the update of frame 2, so the switch takes place at the end of that frame.
        keeper->AddComponent<Director>(std::vector<Director::Cue>{{2, [] { Engine::Spawn(GoToWorld(), "switch"); }}});
        SceneManager::KeepAcrossLoads(*keeper);
    });
    SceneManager::Register("World", [](Scene& scene) { scene.CreateObject("city").AddComponent<Recorder>("city"); });
    App app(Headless());
    app.Start("MainMenu");
    for (int i = 0; i < 5; ++i) {
        // There is no FrameMarker in this test, so the marks are written by hand before each frame
        // for FrameLines to find.
        lines.push_back("frame " + std::to_string(i));
        ASSERT_TRUE(app.RunFrame());
    }

    EXPECT_EQ(SceneManager::ActiveSceneName(), "World");
    EXPECT_FALSE(menuObject.IsAlive());
    ASSERT_TRUE(keeper.IsAlive());
    const Lines frame2 = FrameLines(2);
    const Lines tail(frame2.end() - 2, frame2.end());
    // The old scene is torn down before the new one wakes, so the two never overlap.
    EXPECT_EQ(tail, (Lines{"menu.OnDestroy", "city.Awake"}));
    EXPECT_EQ(FrameLines(3)[1], "arrived in World");  // resumed by the drain, before the updates
    EXPECT_EQ(FrameLines(3)[2], "city.Start");
    // The kept recorder updates in frames 1 to 4, straight through the switch. The menu has frames
    // 1 and 2, and the city frames 3 and 4.
    EXPECT_EQ(Count("kept.Update"), 4u);
    EXPECT_EQ(Count("city.Update"), 2u);
    EXPECT_EQ(Count("menu.Update"), 2u);
}

TEST_F(SmokeTest, AFrameIsCapturedWithEveryPassAndWrittenToPng) {
    SceneManager::Register("MainMenu", [](Scene&) {});
    // Drops the journal hooks from SetUp so that the passes below draw instead.
    subscriptions.clear();
    subscriptions.emplace_back(Engine::FrameHooks::RenderCameras(), [] {
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    });
    subscriptions.emplace_back(Engine::FrameHooks::RenderPanels(), [] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 60, 80, 60);  // the top-left quarter, in GL's bottom-up rows
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });
    subscriptions.emplace_back(Engine::FrameHooks::RenderOverlays(), [] {
        // ImGui counts from the top left, unlike the scissor above, so this fills the bottom-right
        // corner.
        ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(120, 90), ImVec2(160, 120), IM_COL32(0, 255, 0, 255));
    });
    // Declared outside the block so that it outlives the App and its state can be read afterwards.
    Engine::Task<Engine::RgbaImage> unfinished;
    {
        App app(Headless());
        app.Start("MainMenu");
        // Asked for before the frame, the capture is complete once that one RunFrame returns.
        auto capture = Engine::Application::CaptureFrameAsync();
        ASSERT_TRUE(app.RunFrame());
        ASSERT_TRUE(capture.IsCompletedSuccessfully());
        const Engine::RgbaImage image = capture.Result();
        using Pixel = std::array<uint8_t, 4>;
        // Rows of the image count from the top. (10, 10) lies in the red quarter, (100, 30) to the
        // right of it on the blue clear, and (150, 110) in the green overlay, so each pass is seen
        // once.
        EXPECT_EQ(image.Pixel(10, 10), (Pixel{255, 0, 0, 255}));
        EXPECT_EQ(image.Pixel(100, 30), (Pixel{0, 0, 255, 255}));
        EXPECT_EQ(image.Pixel(150, 110), (Pixel{0, 255, 0, 255}));
        const auto file = std::filesystem::temp_directory_path() / "fv-smoke-frame.png";
        EXPECT_TRUE(image.WritePng(file));
        EXPECT_GT(std::filesystem::file_size(file), 0u);
        std::filesystem::remove(file);

        unfinished = Engine::Application::CaptureFrameAsync();
        Engine::Application::SetRenderInterval(2);  // frame 1 does not render
        ASSERT_TRUE(app.RunFrame());
        Engine::Application::SetRenderInterval(1);
        // A frame that does not render cannot serve the capture, so it stays pending until the App
        // is destroyed.
        EXPECT_FALSE(unfinished.IsCompleted());
    }
    EXPECT_TRUE(unfinished.IsCanceled());  // the application that owed it has gone
}

void PushWindowEvent(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    // SDL copies the event into its queue, so a local is enough.
    SDL_PushEvent(&event);
}

TEST_F(SmokeTest, WindowEventsReachTheInputStateAndQuitEndsTheLoop) {
    SceneManager::Register("MainMenu", [](Scene& scene) { scene.CreateObject("root").AddComponent<Recorder>("r"); });
    App app(Headless());
    // With this hint at 0, SDL does not make up mouse events from touches.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_TOUCH_MOUSE_EVENTS), "0");
    app.Start("MainMenu");
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&key);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.x = 10;
    click.button.y = 0;
    SDL_PushEvent(&click);
    ASSERT_TRUE(app.RunFrame());
    const Engine::Input& input = Engine::Input::Current();
    EXPECT_TRUE(input.KeyDown(Engine::Key::Escape));
    EXPECT_TRUE(input.MouseButtonDown(Engine::MouseButton::Left));
    // A click in the top row of the window is 120 pixels from the bottom, and one window unit is
    // one pixel here.
    EXPECT_EQ(input.MousePosition(), glm::vec2(10, 120));
    EXPECT_TRUE(input.MousePresent());

    lines.clear();
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_TRUE(app.RunFrame());
    EXPECT_FALSE(Engine::Application::HasFocus());
    EXPECT_FALSE(input.KeyHeld(Engine::Key::Escape));  // its release would have gone elsewhere
    // Losing focus releases held keys within the same frame, so code that waits for a key to come
    // up still sees it.
    EXPECT_TRUE(input.KeyUp(Engine::Key::Escape));
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(app.RunFrame());
    EXPECT_TRUE(Engine::Application::HasFocus());
    EXPECT_EQ(Count("r.Blur"), 1u);
    EXPECT_EQ(Count("r.Focus"), 1u);

    EXPECT_TRUE(Engine::Application::SetClipboardText("Key ABCD"));
    EXPECT_EQ(Engine::Application::ClipboardText(), "Key ABCD");

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    // A quit event makes RunFrame return false, which is the signal for a caller's own loop to
    // stop.
    EXPECT_FALSE(app.RunFrame());
    // Starting a scene name that was never registered is an argument error.
    EXPECT_THROW(app.Start("Nowhere"), Engine::ArgumentException);
}

}  // namespace
