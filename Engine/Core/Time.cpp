/*
 * Reads the UTC clock through a replaceable function and measures uptime with a steady clock that
 * the replacement does not affect. Both UTC readers copy the shared pointer under the mutex and
 * call the function after releasing it, so a swap cannot destroy it in mid-call.
 */
#include "Engine/Core/Time.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

namespace Engine::Time {
namespace {

using SteadyClock = std::chrono::steady_clock;
const SteadyClock::time_point startUp = SteadyClock::now();

std::mutex sourceMutex;
std::shared_ptr<std::function<int64_t()>> source;

int64_t SystemUtcMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int64_t UtcNowMs() {
    std::shared_ptr<std::function<int64_t()>> current;
    {
        std::lock_guard lock(sourceMutex);
        current = source;
    }
    return current ? (*current)() : SystemUtcMs();
}

int64_t UtcNowTicks() {
    std::shared_ptr<std::function<int64_t()>> current;
    {
        std::lock_guard lock(sourceMutex);
        current = source;
    }
    // The fake source has millisecond steps: a reading of 1 gives 10000 ticks past the Unix epoch.
    // The system path below keeps finer steps by dividing nanoseconds by 100.
    if (current) return (*current)() * TicksPerMillisecond + UnixEpochTicks;
    using namespace std::chrono;
    auto ns = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return ns / 100 + UnixEpochTicks;
}

double RealtimeSinceStartup() {
    return std::chrono::duration<double>(SteadyClock::now() - startUp).count();
}

void SetUtcSourceForTesting(std::function<int64_t()> unixMs) {
    std::lock_guard lock(sourceMutex);
    source = unixMs ? std::make_shared<std::function<int64_t()>>(std::move(unixMs)) : nullptr;
}

struct ScopedFakeUtcClock::State {
    std::atomic<int64_t> now;
};

ScopedFakeUtcClock::ScopedFakeUtcClock(int64_t startUnixMs) : state_(new State{{startUnixMs}}) {
    State* s = state_;
    SetUtcSourceForTesting([s] { return s->now.load(); });
}

ScopedFakeUtcClock::~ScopedFakeUtcClock() {
    // The installed function holds a bare pointer to the state, so it is removed before the
    // delete. This brings back the system clock, not a source set earlier.
    SetUtcSourceForTesting(nullptr);
    delete state_;
}

void ScopedFakeUtcClock::Set(int64_t unixMs) { state_->now.store(unixMs); }
void ScopedFakeUtcClock::Advance(int64_t ms) { state_->now.fetch_add(ms); }
int64_t ScopedFakeUtcClock::NowMs() const { return state_->now.load(); }

}  // namespace Engine::Time
