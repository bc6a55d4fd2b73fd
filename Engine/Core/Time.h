#pragma once
// Clocks. The UTC clock is replaceable so tests can hold time still or move it by hand.
#include <cstdint>
#include <functional>

namespace Engine::Time {

// 100-ns ticks per millisecond and the tick count of the Unix epoch (ticks count from 0001-01-01 UTC).
inline constexpr int64_t TicksPerMillisecond = 10'000;
inline constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;

// Current UTC time in Unix milliseconds.
int64_t UtcNowMs();
// Current UTC time in 100-ns ticks since 0001-01-01.
int64_t UtcNowTicks();
// Monotonic seconds since the process started.
double RealtimeSinceStartup();

// Test hooks: while set, the UTC readings come from the function (Unix ms) instead of the system.
void SetUtcSourceForTesting(std::function<int64_t()> unixMs);

// A clock a test moves by hand; installs itself as the UTC source while alive.
class ScopedFakeUtcClock {
public:
    explicit ScopedFakeUtcClock(int64_t startUnixMs);
    ~ScopedFakeUtcClock();
    ScopedFakeUtcClock(const ScopedFakeUtcClock&) = delete;
    ScopedFakeUtcClock& operator=(const ScopedFakeUtcClock&) = delete;
    void Set(int64_t unixMs);
    void Advance(int64_t ms);
    int64_t NowMs() const;

private:
    struct State;
    State* state_;
};

}  // namespace Engine::Time
