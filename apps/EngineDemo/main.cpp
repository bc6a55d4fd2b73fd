// A window running one scene with an overlay of frame figures.
//   engine-demo [--headless] [--frames N] [--capture FILE.png]
// With --capture the last frame is written to the PNG file before the program ends.
#include <imgui.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Engine/App/App.h"
#include "Engine/App/Application.h"
#include "Engine/App/Screen.h"
#include "Engine/Async/Async.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace {

// Runs a scene whose one object shows frame figures and decides when the program ends. Parse fills
// Options from the command line, and the scene callback hands a copy to the FrameFigures
// component. Each update compares the engine's frame count with the limit; on the last frame it
// either quits or starts a capture that quits when it is done. Without a limit, the Quit button or
// closing the window ends the run.
struct Options {
    bool headless = false;
    long frames = 0;  // 0: until the window closes
    std::string capture;
};

class FrameFigures : public Engine::Component {
public:
    explicit FrameFigures(Options options) : options_(std::move(options)) {}

protected:
    void Update() override {
        const long frame = static_cast<long>(Engine::FrameTime::FrameCount());
        // The count is taken as starting at 0: with a limit of 3, counts 0 and 1 return here and
        // count 2 acts as the third frame.
        if (options_.frames <= 0 || frame + 1 < options_.frames) return;
        if (options_.capture.empty()) {
            Engine::Application::Quit();
        } else if (frame + 1 == options_.frames) {
            // The capture finishes asynchronously, so updates past the limit can still run;
            // testing for the exact frame keeps them from starting a second one.
            Engine::Spawn(SaveThenQuit(options_.capture), "Capturing the frame failed: ");
        }
    }

    void OnGui() override {
        ImGui::SetNextWindowPos(ImVec2(16, 16));
        ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
        ImGui::Text("Frame %lld", static_cast<long long>(Engine::FrameTime::FrameCount()));
        ImGui::Text("%.1f ms", Engine::FrameTime::UnscaledDeltaTime() * 1000.0);
        ImGui::Text("%d x %d pixels", Engine::Screen::Width(), Engine::Screen::Height());
        if (ImGui::Button("Quit")) Engine::Application::Quit();
        ImGui::End();
    }

private:
    // The file name is taken by value so that the coroutine holds its own copy while it is
    // suspended.
    static Engine::Task<void> SaveThenQuit(std::string file) {
        const Engine::RgbaImage image = co_await Engine::Application::CaptureFrameAsync();
        if (image.WritePng(file)) std::printf("Wrote %s\n", file.c_str());
        Engine::Application::Quit();
    }

    Options options_;
};

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--capture" && i + 1 < argc) {
            options.capture = argv[++i];
            // A capture needs a last frame, so it sets a limit of 3 unless a positive one came
            // earlier; a later --frames replaces it.
            if (options.frames <= 0) options.frames = 3;
        } else {
            std::fprintf(stderr, "usage: engine-demo [--headless] [--frames N] [--capture FILE.png]\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    Engine::SceneManager::Register("Demo", [options](Engine::Scene& scene) {
        scene.CreateObject("Figures").AddComponent<FrameFigures>(options);
    });
    Engine::AppOptions app;
    app.window.title = "Engine demo";
    app.window.width = 640;
    app.window.height = 360;
    app.window.headless = options.headless;
    Engine::App(app).Run("Demo");
    return 0;
}
