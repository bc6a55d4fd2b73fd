/*
 * Keeps a list of named hooks and runs them phase by phase, containing each failure. Hooks stay
 * listed after a run, so a second Run repeats them until Clear.
 */
#include "Engine/Scene/Startup.h"

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"

namespace Engine {

StartupHooks& StartupHooks::Shared() {
    static StartupHooks hooks;
    return hooks;
}

void StartupHooks::Add(StartupPhase phase, std::string name, std::function<void()> hook) {
    if (!hook) throw ArgumentNullException("hook");
    hooks_.push_back({phase, std::move(name), std::move(hook)});
}

void StartupHooks::Run() {
    for (StartupPhase phase : {StartupPhase::SubsystemsRegistered, StartupPhase::BeforeFirstScene}) {
        // The size is read again each round, so hooks appended to the current phase are reached;
        // one added for a phase already over is not.
        for (size_t i = 0; i < hooks_.size(); ++i) {
            if (hooks_[i].phase != phase) continue;
            // Copies: a hook may add hooks, which can move the list.
            const std::string name = hooks_[i].name;
            const std::function<void()> run = hooks_[i].run;
            try {
                run();
            } catch (...) {
                Log::Exception("Start-up hook \"" + name + "\" failed: ", std::current_exception());
            }
        }
    }
}

}  // namespace Engine
