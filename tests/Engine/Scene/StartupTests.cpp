/*
 * Checks that start-up hooks run by phase and then in the order added, and that one failing hook
 * does not stop the rest. The hooks append to a local list or counter, which is compared after
 * Run.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/Startup.h"

namespace {

using Engine::LogLevel;
using Engine::StartupHooks;
using Engine::StartupPhase;

TEST(StartupHooksTest, RunsTheRegistrationPhaseFirstEachInTheOrderAdded) {
    StartupHooks hooks;
    std::vector<std::string> ran;
    hooks.Add(StartupPhase::BeforeFirstScene, "audio", [&] { ran.push_back("audio"); });
    hooks.Add(StartupPhase::SubsystemsRegistered, "account", [&] { ran.push_back("account"); });
    hooks.Add(StartupPhase::BeforeFirstScene, "motion", [&] { ran.push_back("motion"); });
    // Adds a hook while Run is working through the earlier phase; it joins the end of the later
    // phase and still runs in the same call.
    hooks.Add(StartupPhase::SubsystemsRegistered, "transition", [&] {
        ran.push_back("transition");
        hooks.Add(StartupPhase::BeforeFirstScene, "late", [&] { ran.push_back("late"); });
    });
    hooks.Run();
    EXPECT_EQ(ran, (std::vector<std::string>{"account", "transition", "audio", "motion", "late"}));
}

TEST(StartupHooksTest, AFailingHookIsLoggedAndTheOthersStillRun) {
    Engine::ScopedLogCapture log;
    StartupHooks hooks;
    int ran = 0;
    hooks.Add(StartupPhase::SubsystemsRegistered, "broken", [] { throw std::runtime_error("no store"); });
    hooks.Add(StartupPhase::SubsystemsRegistered, "fine", [&] { ++ran; });
    hooks.Add(StartupPhase::BeforeFirstScene, "later", [&] { ++ran; });
    hooks.Run();
    EXPECT_EQ(ran, 2);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Start-up hook \"broken\" failed: no store");
    // An empty function is refused when it is added, so the mistake shows at the caller and not
    // later in Run.
    EXPECT_THROW(hooks.Add(StartupPhase::BeforeFirstScene, "empty", nullptr), Engine::ArgumentNullException);
}

}  // namespace
