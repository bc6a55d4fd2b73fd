/*
 * Keeps the timing of an action that runs once or at intervals on a panel's ticks. Attach turns
 * the held delay into a due time, and Detach turns it back. RunIfDue needs both that time and a
 * tick after the arming one.
 */
#include "Engine/Ui/Scheduler.h"

#include <algorithm>
#include <exception>

#include "Engine/Core/Log.h"
#include "Engine/Ui/Element.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Ui {

ScheduledItem::ScheduledItem(Element& owner, Action action, int64_t delayMs, std::optional<int64_t> intervalMs)
    : owner_(&owner),
      action_(std::move(action)),
      delayMs_(std::max<int64_t>(0, delayMs)),
      intervalMs_(intervalMs ? std::optional<int64_t>(std::max<int64_t>(0, *intervalMs)) : std::nullopt),
      remainingMs_(delayMs_) {}

void ScheduledItem::Pause() { active_ = false; }

void ScheduledItem::Resume() {
    if (!owner_ || finished_) return;
    active_ = true;
    if (attached_) {
        const Panel& panel = *owner_->GetPanel();
        dueMs_ = panel.NowMs() + delayMs_;
        armedTick_ = panel.TickCount();
    } else {
        remainingMs_ = delayMs_;
    }
}

void ScheduledItem::Attach(int64_t nowMs, uint64_t tick) {
    attached_ = true;
    dueMs_ = nowMs + remainingMs_;
    armedTick_ = tick;
}

void ScheduledItem::Detach(int64_t nowMs) {
    attached_ = false;
    remainingMs_ = std::max<int64_t>(0, dueMs_ - nowMs);
}

void ScheduledItem::RunIfDue(int64_t nowMs, uint64_t tick) {
    if (!active_ || finished_ || !attached_ || tick <= armedTick_ || nowMs < dueMs_) return;
    // Set before the action, so a Resume inside it has the last word. Counting from now avoids
    // catching up: due at 100, run at 130, interval 50, next due at 180.
    if (intervalMs_) dueMs_ = nowMs + *intervalMs_;
    else finished_ = true;
    try {
        action_(*this);
    } catch (...) {
        Log::Exception("A scheduled UI action failed: ", std::current_exception());
    }
}

}  // namespace Engine::Ui
