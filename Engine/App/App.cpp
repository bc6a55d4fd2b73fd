/*
 * Owns the process's window and drives the frame loop. A frame feeds SDL events to the overlay and
 * the input, applies the settings that calls elsewhere recorded in the shared AppState, and hands
 * Render to the scene manager as a callback. The quit flag is read after that, and the frame
 * limiter waits last. Start has to come before RunFrame for there to be a first scene.
 */
#include "Engine/App/App.h"

#include <SDL.h>
#include <GLES3/gl3.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "Engine/App/AppState.h"
#include "Engine/App/Application.h"
#include "Engine/App/Audio.h"
#include "Engine/App/EventPump.h"
#include "Engine/App/FrameHooks.h"
#include "Engine/App/FrameLimiter.h"
#include "Engine/App/Screen.h"
#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Platform.h"
#include "Engine/Input/Input.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/Scene/Startup.h"

namespace Engine {
namespace {

// The one live App, which the constructor checks to refuse a second.
App* current = nullptr;

bool IsPhone() { return Platform::Kind() != PlatformKind::Other; }

// Dear ImGui through its SDL2 and OpenGL3 back ends.
class Overlay {
public:
    explicit Overlay(Window& window) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // nothing written beside the program
        // The back ends attach to the current ImGui context, so it is created before them and
        // destroyed after them.
        ImGui_ImplSDL2_InitForOpenGL(window.Handle(), window.Context());
        ImGui_ImplOpenGL3_Init("#version 300 es");
    }
    ~Overlay() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    Overlay(const Overlay&) = delete;
    Overlay& operator=(const Overlay&) = delete;

    static void Feed(const SDL_Event& event) { ImGui_ImplSDL2_ProcessEvent(&event); }

    template <typename F>
    static void Frame(F&& draw) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        // ImGui accepts widgets between NewFrame and Render, so draw has to run exactly here.
        draw();
        ImGui::Render();
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // The packaged back end is built for desktop GL and asks an ES context for desktop-only
        // state; clear the errors that leaves so the renderer's own checks stay meaningful.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

}  // namespace

// Members are built in declaration order and destroyed in reverse, so the main scheduler is
// current before the overlay and the audio exist and stays so until both are gone.
struct App::Parts {
    explicit Parts(Window& window, bool audioWanted) : overlay(window) {
        if (audioWanted) audio = std::make_unique<AudioOutput>();
    }
    ScopedCurrentScheduler scheduler{&MainScheduler::Main()};
    Overlay overlay;
    std::unique_ptr<AudioOutput> audio;
    FrameLimiter limiter;
};

App::App(const AppOptions& options) {
    if (current != nullptr) throw InvalidOperationException("An application is running already.");
    // Touches reach the game as touches only (the camera tells one finger from a mouse).
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The overlay in the parts needs the window's GL context, so the window comes first.
    window_ = std::make_unique<Window>(options.window);
    parts_ = std::make_unique<Parts>(*window_, options.audio);
    SDL_StopTextInput();  // until a text field asks for it (on phones it raises the keyboard)
    detail::AppState& state = detail::App();
    // The state is a process-wide static that outlives an App; without the reset, a second App
    // would start with the first one's quit request.
    state.quitRequested = false;
    state.hasFocus = true;
    state.vsyncChanged = true;  // a new context starts with the driver's swap interval
    // Set last: if the window or the parts throw, no App counts as running and another can be
    // tried.
    current = this;
}

App::~App() {
    // Objects go first, while the overlay, the audio and the GL context are still there for their
    // OnDestroy.
    SceneManager::UnloadAll();
    detail::App().captures.clear();  // fails the captures still waiting
    // The overlay's back ends release GL objects, so they must shut down before the window takes
    // the context away.
    parts_.reset();
    window_.reset();
    current = nullptr;
}

void App::Run(std::string_view firstScene) {
    Start(firstScene);
    while (RunFrame()) {
    }
}

void App::Start(std::string_view firstScene) {
    // Checked ahead of the hooks, so a refused name throws before any of them has run.
    if (!SceneManager::CanLoad(firstScene))
        throw ArgumentException("No scene is registered as \"" + std::string(firstScene) + "\".", "firstScene");
    StartupHooks::Shared().Run();
    Spawn(SceneManager::LoadAsync(firstScene), "Loading the first scene failed: ");
}

bool App::RunFrame() {
    PumpEvents();
    ApplySettings();
    SceneManager::RunFrame([this] { Render(); });
    // A quit asked for during this frame still lets the frame finish, and skips the wait.
    if (Application::QuitRequested()) return false;
    parts_->limiter.Wait(Application::TargetFrameRate());
    return true;
}

void App::PumpEvents() {
    Input& input = Input::Current();
    // Opens the new input frame before any event is fed into it.
    input.BeginFrame();
    // Touch devices are counted again each frame, as they can come and go.
    input.SetDevices(SDL_GetNumTouchDevices() > 0, !IsPhone(), !IsPhone());
    const detail::PointerSpace space = detail::PointerSpace::Of(window_->Handle());
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        // The overlay sees every event, including those the game's input consumes on the next
        // line.
        Overlay::Feed(event);
        if (detail::FeedInput(event, space, input)) continue;
        if (event.type == SDL_QUIT) {
            Application::Quit();
        } else if (event.type == SDL_WINDOWEVENT && (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                                                     event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
            const bool gained = event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // Only changes are passed on. The state starts as focused, so a gain reported when the
            // window opens is dropped.
            if (gained == Application::HasFocus()) continue;
            // Recorded before the scenes are told, so HasFocus already agrees inside their
            // callbacks.
            detail::App().hasFocus = gained;
            if (!gained) input.ReleaseAll();  // their releases will go to another window
            SceneManager::ApplicationFocus(gained);
        }
    }
    input.SetScreenKeyboard(SDL_IsScreenKeyboardShown(window_->Handle()) == SDL_TRUE, {});
}

void App::ApplySettings() {
    detail::AppState& state = detail::App();
    if (state.vsyncChanged) {
        window_->SetSwapInterval(state.vsyncCount);
        state.vsyncChanged = false;
    }
    if (const auto fullScreen = Screen::TakeFullScreenRequest()) window_->SetFullScreen(*fullScreen);

    const bool wantText = Input::Current().TextInputActive();
    // SDL is called only when its state differs from the wanted one, so the phone keyboard is not
    // asked for every frame.
    if (wantText != (SDL_IsTextInputActive() == SDL_TRUE)) {
        if (wantText)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }

    // Rebuilt each frame, so a resize or a move to another display shows up without handling its
    // event.
    ScreenState screen;
    screen.width = window_->Width();
    screen.height = window_->Height();
    // SDL returns a negative index on failure; the first display is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_->Handle()));
    float dpi = 0;
    if (SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) == 0) screen.dpi = dpi;
    SDL_DisplayMode mode{};
    // SDL reports 0 for an unknown rate. That, or a failed query, leaves the default of
    // ScreenState in place.
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        screen.refreshRate = {static_cast<uint32_t>(mode.refresh_rate), 1};
    screen.safeArea = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
    screen.fullScreen = window_->FullScreen();
    Screen::Report(screen);
}

void App::Render() {
    // On a skipped frame the last picture stays up and waiting captures are kept for the next
    // rendered one.
    if (!Application::WillRenderThisFrame()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, window_->Width(), window_->Height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    FrameHooks::RenderCameras().Raise();
    FrameHooks::RenderPanels().Raise();
    Overlay::Frame([] {
        SceneManager::RunGui();
        FrameHooks::RenderOverlays().Raise();
    });
    auto& captures = detail::App().captures;
    if (!captures.empty()) {
        // Read before Present, because the back buffer's content is undefined after the swap. One
        // read serves all waiting captures.
        const RgbaImage image = window_->ReadPixels();
        // The list is emptied before any promise completes, so a capture requested in response
        // joins the next rendered frame instead of changing the list under the loop.
        for (auto& capture : std::exchange(captures, {})) capture.TrySetValue(image);
    }
    window_->Present();
}

}  // namespace Engine
