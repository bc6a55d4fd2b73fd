#pragma once
// The game service's time, estimated from the "serverTime" stamped on replies, and the time the
// interface shows, which trails the estimate and follows it smoothly.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Fernvale::Sdk {

// Observed on the network thread that finishes an exchange; read on the main thread. The offset
// and the synced flag are atomics, and observations are serialised, so two replies finishing at
// once both fold in their sample.
class ServerClock {
public:
    using LocalSource = std::function<int64_t()>;  // Unix milliseconds

    // Without a source, the UTC clock (Engine::Time::UtcNowMs).
    explicit ServerClock(LocalSource localNowMs = {});
    ServerClock(const ServerClock&) = delete;
    ServerClock& operator=(const ServerClock&) = delete;

    int64_t LocalNow() const { return localNowMs_(); }
    int64_t Now() const { return LocalNow() + OffsetMs(); }
    int64_t DisplayNow(int64_t lagMs = 500) const { return LocalNow() + OffsetMs() - lagMs; }

    // Estimated service time minus local time; 0 until the first observation.
    int64_t OffsetMs() const { return offsetMs_.load(std::memory_order_acquire); }
    // True once the first observation has been made.
    bool IsSynced() const { return synced_.load(std::memory_order_acquire); }

    // Folds one exchange into the offset: the stamp is taken to belong to the middle of the round
    // trip; the first sample sets the offset, each later one moves it a quarter of the way.
    void Observe(int64_t serverTimeMs, int64_t requestStartedLocalMs, int64_t replyReceivedLocalMs);

private:
    LocalSource localNowMs_;
    std::mutex observing_;
    std::atomic<int64_t> offsetMs_{0};
    std::atomic<bool> synced_{false};
};

// The time the interface shows: trails the server estimate by a fixed lag, advances with the
// device's clock once per frame, corrects drift at a bounded rate and jumps only when far off.
// Belongs to one thread. All arithmetic is in microseconds.
class DisplayClock {
public:
    // Fails with ArgumentNullException on a null source and ArgumentOutOfRangeException on a slew
    // below 0 or at or above 1000.
    explicit DisplayClock(std::shared_ptr<const ServerClock> source, int64_t lagMs = 500, int64_t slewPermille = 50,
                          int64_t snapMs = 5000);

    // Advances the display time and returns it in whole milliseconds.
    int64_t Tick();
    // The display time in whole milliseconds, rounded toward minus infinity; 0 until the first tick.
    int64_t Now() const;
    // Target minus display time after the last tick, in whole milliseconds toward minus infinity.
    int64_t ErrorMs() const;

private:
    std::shared_ptr<const ServerClock> source_;
    int64_t lagMs_;
    int64_t slewPermille_;
    int64_t snapUs_;
    int64_t displayUs_ = 0;
    int64_t errorUs_ = 0;
    int64_t lastLocalMs_ = 0;
    bool started_ = false;
    bool wasSynced_ = false;
};

}  // namespace Fernvale::Sdk
