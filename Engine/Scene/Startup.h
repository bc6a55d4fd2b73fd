#pragma once
// Start-up hooks: work that must run once before the first scene loads, in two phases: first
// while the subsystems register (restoring saved state), then just before the first scene
// (applying preferences). The application runs them; hooks of a phase run in the order added.
#include <functional>
#include <string>
#include <vector>

namespace Engine {

enum class StartupPhase { SubsystemsRegistered, BeforeFirstScene };

class StartupHooks {
public:
    // The hooks the application runs at start-up.
    static StartupHooks& Shared();

    void Add(StartupPhase phase, std::string name, std::function<void()> hook);
    // Every hook of the first phase, then of the second. A failing hook is logged with its name and
    // the others still run. Hooks added while running join their phase if it has not ended.
    void Run();
    void Clear() { hooks_.clear(); }

private:
    struct Hook {
        StartupPhase phase;
        std::string name;
        std::function<void()> run;
    };
    std::vector<Hook> hooks_;
};

}  // namespace Engine
