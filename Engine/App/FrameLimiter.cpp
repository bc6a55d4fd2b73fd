/*
 * Paces frames by remembering when the last one was due and adding one period to that.
 */
#include "Engine/App/FrameLimiter.h"

#include <thread>

namespace Engine {

FrameLimiter::Clock::time_point FrameLimiter::Next(Clock::time_point now, int framesPerSecond) {
    if (framesPerSecond <= 0) {
        rate_ = 0;
        return now;
    }
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    // Counting from the due time and not from now keeps small oversleeps from adding up; a changed
    // rate starts afresh.
    Clock::time_point next = framesPerSecond == rate_ ? due_ + period : now + period;
    if (next < now) next = now;
    rate_ = framesPerSecond;
    due_ = next;
    return next;
}

void FrameLimiter::Wait(int framesPerSecond) {
    const Clock::time_point due = Next(Clock::now(), framesPerSecond);
    std::this_thread::sleep_until(due);
}

}  // namespace Engine
