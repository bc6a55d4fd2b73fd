#pragma once
// Work scheduled on an element. It runs on the ticks of the element's panel (Panel::Update), on
// the panel's clock, and only while the element is attached: a detached element's items wait,
// their remaining delay held, and go on when it is attached again. Items die with their element.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Engine::Ui {

class Element;

class ScheduledItem {
public:
    // The item itself is passed so an action can pause its own item.
    using Action = std::function<void(ScheduledItem&)>;

    ScheduledItem(Element& owner, Action action, int64_t delayMs, std::optional<int64_t> intervalMs);
    ScheduledItem(const ScheduledItem&) = delete;
    ScheduledItem& operator=(const ScheduledItem&) = delete;

    // A paused item does not run; a paused item that nobody but its element holds is dropped.
    void Pause();
    // Runs again after the item's delay, counted from now.
    void Resume();
    bool IsActive() const { return active_ && !finished_ && owner_; }
    Element* Owner() const { return owner_; }

private:
    friend class Element;
    friend class Panel;

    void Attach(int64_t nowMs, uint64_t tick);  // the panel's clock counts the remaining delay
    void Detach(int64_t nowMs);                 // the remaining delay is held
    // Runs the action when due: never in the tick it was armed in, so "next tick" holds.
    void RunIfDue(int64_t nowMs, uint64_t tick);
    bool Finished() const { return finished_; }

    Element* owner_;  // null once the element is gone
    Action action_;
    int64_t delayMs_;
    std::optional<int64_t> intervalMs_;
    bool active_ = true;
    bool finished_ = false;  // a one-off that ran
    bool attached_ = false;
    uint64_t armedTick_ = 0;
    int64_t dueMs_ = 0;        // while attached, on the panel's clock
    int64_t remainingMs_ = 0;  // while detached
};

}  // namespace Engine::Ui
