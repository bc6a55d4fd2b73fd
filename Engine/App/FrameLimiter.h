#pragma once
// Holds a target frame rate with vertical sync off: after each frame, waits until the next frame
// is due. A frame that runs late restarts the schedule instead of letting frames bunch up.
#include <chrono>

namespace Engine {

class FrameLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // When the next frame may start, for a frame ending at `now`; `now` itself when the rate is 0
    // or less (no limit).
    Clock::time_point Next(Clock::time_point now, int framesPerSecond);
    // Sleeps until Next.
    void Wait(int framesPerSecond);

private:
    Clock::time_point due_{};
    int rate_ = 0;
};

}  // namespace Engine
