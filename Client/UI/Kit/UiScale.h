#pragma once
// The interface's scale and motion switches. Main thread only.
namespace Fernvale::Client::UI {

class UiScale {
public:
    UiScale() = delete;

    // The player's reduce-motion switch: every travel and feedback duration is 0 while it is set.
    // Restored from the player's preferences before the first scene; lasts for the process.
    inline static bool ReducedMotion = false;
};

}  // namespace Fernvale::Client::UI
