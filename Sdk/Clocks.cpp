#include "Sdk/Clocks.h"

#include <algorithm>
#include <limits>
#include <string>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Time.h"

namespace Fernvale::Sdk {
namespace {

// The arithmetic runs wider than the 64 bits it is stored in, so a stamp anywhere in the 64-bit
// range (it comes from the service) cannot overflow; results are held to that range.
__extension__ using Wide = __int128;

int64_t Narrow(Wide value) {
    return static_cast<int64_t>(std::clamp<Wide>(value, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

ServerClock::ServerClock(LocalSource localNowMs)
    : localNowMs_(localNowMs ? std::move(localNowMs) : LocalSource(&Engine::Time::UtcNowMs)) {}

void ServerClock::Observe(int64_t serverTimeMs, int64_t requestStartedLocalMs, int64_t replyReceivedLocalMs) {
    const Wide sample = (Wide{serverTimeMs} - requestStartedLocalMs) - (Wide{replyReceivedLocalMs} - requestStartedLocalMs) / 2;
    std::lock_guard lock(observing_);
    const Wide offset = synced_.load(std::memory_order_relaxed) ? (sample + 3 * Wide{offsetMs_.load(std::memory_order_relaxed)}) / 4 : sample;
    // The offset first: a reader that sees the flag set also sees an offset from an observation.
    offsetMs_.store(Narrow(offset), std::memory_order_release);
    synced_.store(true, std::memory_order_release);
}

DisplayClock::DisplayClock(std::shared_ptr<const ServerClock> source, int64_t lagMs, int64_t slewPermille, int64_t snapMs)
    : source_(std::move(source)), lagMs_(lagMs), slewPermille_(slewPermille), snapUs_(Narrow(Wide{snapMs} * 1000)) {
    if (!source_) throw Engine::ArgumentNullException("source");
    if (slewPermille < 0 || slewPermille >= 1000)
        throw Engine::ArgumentOutOfRangeException("slewPermille", std::to_string(slewPermille), "must be at least 0 and below 1000");
}

int64_t DisplayClock::Tick() {
    const int64_t a = source_->LocalNow();
    const int64_t b = source_->LocalNow();
    const Wide target = (Wide{b} + source_->OffsetMs() - lagMs_) * 1000;
    const bool synced = source_->IsSynced();

    if (!started_ || (synced && !wasSynced_)) {
        displayUs_ = Narrow(target);
    } else {
        const Wide elapsed = std::max<Wide>(0, Wide{a} - lastLocalMs_) * 1000;  // a clock that went back adds nothing
        const Wide advanced = displayUs_ + elapsed;
        const Wide error = target - advanced;
        if (error > snapUs_ || error < -Wide{snapUs_}) {
            displayUs_ = Narrow(target);
        } else {
            const Wide step = elapsed * slewPermille_ / 1000;
            displayUs_ = Narrow(advanced + std::clamp(error, -step, step));
        }
    }
    started_ = true;
    wasSynced_ = synced;
    errorUs_ = Narrow(target - displayUs_);
    lastLocalMs_ = a;
    return Now();
}

int64_t DisplayClock::Now() const { return FloorDiv(displayUs_, 1000); }

int64_t DisplayClock::ErrorMs() const { return FloorDiv(errorUs_, 1000); }

}  // namespace Fernvale::Sdk
