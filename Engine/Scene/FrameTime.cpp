/*
 * Samples the clock once per BeginFrame, so every reader within a frame gets the same time and
 * delta. Installing or removing a fake clock resets this shared state.
 */
#include "Engine/Scene/FrameTime.h"

#include "Engine/Core/Time.h"

namespace Engine::FrameTime {
namespace {

// Main thread only, like the frames themselves.
const double* fakeNow = nullptr;
bool begun = false;
int64_t frameCount = 0;
double frameStart = 0;
float delta = 0;

void Restart() {
    begun = false;
    frameCount = 0;
    frameStart = 0;
    delta = 0;
}

}  // namespace

float UnscaledDeltaTime() { return delta; }
double UnscaledTime() { return frameStart; }
double RealtimeSinceStartup() { return fakeNow != nullptr ? *fakeNow : Time::RealtimeSinceStartup(); }
int64_t FrameCount() { return frameCount; }

void BeginFrame() {
    const double now = RealtimeSinceStartup();
    // The first frame has no predecessor, so count and delta stay 0. With a fake clock starting at
    // 10, a second frame after Advance(0.5) gives count 1 and delta 0.5.
    if (begun) {
        ++frameCount;
        delta = static_cast<float>(now - frameStart);
    }
    begun = true;
    frameStart = now;
}

ScopedFakeClock::ScopedFakeClock(double startSeconds) : now_(startSeconds) {
    fakeNow = &now_;
    Restart();
}

ScopedFakeClock::~ScopedFakeClock() {
    fakeNow = nullptr;
    Restart();
}

void ScopedFakeClock::Set(double seconds) { now_ = seconds; }
void ScopedFakeClock::Advance(double seconds) { now_ += seconds; }

}  // namespace Engine::FrameTime
