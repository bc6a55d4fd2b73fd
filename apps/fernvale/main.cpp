// The Fernvale client.
//   fernvale [--headless] [--frames N] [--resources DIR]...
// --resources adds a folder whose files stand in front of the shipped resources (the newest
// first); --frames ends the program after N frames, for smoke runs.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Client/ClientScenes.h"
#include "Client/ClientStartup.h"
#include "Client/Rendering/RenderingStartup.h"
#include "Engine/App/App.h"
#include "Engine/Core/Resources.h"
#include "Engine/Scene/Startup.h"

namespace {

// Starts the game client from its command line and runs frames until the window closes or the
// frame limit is reached. Bad options end the process during parsing, with status 2. After that,
// resource folders, startup hooks and scenes are registered before the App is created and the main
// menu started. An exception from any of these steps ends in one message and status 1.
struct Options {
    bool headless = false;
    long frames = 0;  // 0: until the window closes
    std::vector<std::filesystem::path> resources;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr, "fernvale: %s\nusage: fernvale [--headless] [--frames N] [--resources DIR]...\n", problem);
    std::exit(2);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--frames") {
            if (i + 1 >= argc) Usage("--frames needs a number");
            char* end = nullptr;
            // strtol sets errno when a value is out of range but does not clear it on success,
            // hence the reset. No digits leave end at the start, and "12x" leaves it at the x.
            errno = 0;
            options.frames = std::strtol(argv[++i], &end, 10);
            if (errno != 0 || end == argv[i] || *end != '\0' || options.frames <= 0)
                Usage("--frames needs a positive number");
        } else if (arg == "--resources") {
            if (i + 1 >= argc) Usage("--resources needs a folder");
            std::error_code error;
            // The error_code overload returns false where the other would throw, which matters
            // because Parse runs outside main's try block.
            if (!std::filesystem::is_directory(argv[++i], error)) Usage("the --resources folder does not exist");
            options.resources.emplace_back(argv[i]);
        } else {
            Usage("unknown option");
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    try {
        for (const auto& folder : options.resources) Engine::Resources::AddOverlay(folder);
        Engine::StartupHooks& hooks = Engine::StartupHooks::Shared();
        Fernvale::Client::AddStartupHooks(hooks);
        Fernvale::Client::Rendering::AddStartupHooks(hooks);
        Fernvale::Client::RegisterClientScenes();

        Engine::AppOptions app;
        app.window.title = "Fernvale";
        app.window.headless = options.headless;
        Engine::App client(app);
        client.Start(Fernvale::Client::MainMenuSceneName);
        // With a limit of 2 the counter is 1 after the first frame and 2 after the second, which
        // breaks. Without a limit it is not counted at all.
        for (long frame = 0; client.RunFrame();)
            if (options.frames > 0 && ++frame >= options.frames) break;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fernvale: %s\n", e.what());
        return 1;
    }
    return 0;
}
