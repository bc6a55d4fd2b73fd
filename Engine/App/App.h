#pragma once
// The application: the window, the audio output, the immediate-mode overlay and the frame loop.
// One at a time, on the main thread:
//
//   Engine::App app({.window = {.title = "Fernvale"}});
//   Engine::SceneManager::Register("MainMenu", BuildMainMenu);
//   app.Run("MainMenu");   // start-up hooks, the first scene, then frames until Application::Quit
//
// Each frame: poll input, drain the main scheduler, Update and LateUpdate by execution order, then
// (on frames that render) the camera hooks, the UI panel hooks and the overlay frame (every
// component's OnGui, then the overlay hooks), present; then the end of the frame (deferred
// destruction, scene loads) and the wait that holds the target frame rate.
#include <memory>
#include <string_view>

#include "Engine/App/Window.h"

namespace Engine {

struct AppOptions {
    WindowOptions window;
    bool audio = true;
};

class App {
public:
    // Throws std::runtime_error when the window cannot be made, InvalidOperationException when an
    // App exists already.
    explicit App(const AppOptions& options = {});
    // Destroys every object (their OnDestroy still sees the GL context), then the window.
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    Window& GetWindow() { return *window_; }

    // Start, then frames until quitting.
    void Run(std::string_view firstScene);
    // Runs the start-up hooks and asks for the first scene, which is active after the first frame.
    // Refuses a scene name that is not registered.
    void Start(std::string_view firstScene);
    // One frame; false once quitting was asked for (by Application::Quit or closing the window).
    bool RunFrame();

private:
    struct Parts;
    void PumpEvents();
    void ApplySettings();
    void Render();

    std::unique_ptr<Window> window_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace Engine
