#pragma once
// Frame time as the scene's components see it: read once at the start of each frame, unscaled
// (the game never slows its clock). Tests install a fake clock.
#include <cstdint>

namespace Engine::FrameTime {

// Seconds between the starts of the previous frame and this one; 0 in the first frame.
float UnscaledDeltaTime();
// Seconds since start-up at the start of this frame.
double UnscaledTime();
// Seconds since start-up, read now.
double RealtimeSinceStartup();
// The number of frames begun before this one: 0 in the first frame.
int64_t FrameCount();

// Starts a frame: called by SceneManager::RunFrame.
void BeginFrame();

// Replaces the clock with one moved by hand and starts counting frames afresh; restores the real
// clock (and counts afresh again) when it goes.
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(double startSeconds = 0);
    ~ScopedFakeClock();
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;

    void Set(double seconds);
    void Advance(double seconds);
    double Now() const { return now_; }

private:
    double now_;
};

}  // namespace Engine::FrameTime
