/*
 * Keeps a list of handlers behind a mutex and calls them with the mutex released. Each handler
 * sits in a shared slot, so a raise can go on using its copied list while others change the
 * original. A slot's alive flag carries a removal into raises already under way.
 * ScopedSubscription ties one subscription to an object's lifetime by holding its id and a
 * function that unsubscribes it.
 */
#pragma once
// Multicast event. Subscribing and unsubscribing are safe from any thread; a raise calls a snapshot
// of the handlers, and a handler removed during a raise is not called after its removal.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Engine {

// Identifies one subscription; 0 is "none".
using SubscriptionId = uint64_t;

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    SubscriptionId Subscribe(Handler handler) {
        if (!handler) return 0;
        auto slot = std::make_shared<Slot>(std::move(handler));
        std::lock_guard lock(mutex_);
        // Incrementing first makes the first id 1, which keeps 0 free to mean that nothing was
        // subscribed.
        slot->id = ++lastId_;
        slots_.push_back(slot);
        return slot->id;
    }

    // Removes the subscription; true when it was present.
    bool Unsubscribe(SubscriptionId id) {
        if (id == 0) return false;
        std::lock_guard lock(mutex_);
        for (auto it = slots_.begin(); it != slots_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->alive.store(false, std::memory_order_release);
                // Erasing only affects later raises; a running one still holds the slot, hence the
                // flag cleared above. This does not wait for a call in progress on another thread,
                // so what the handler captures must outlive that call.
                slots_.erase(it);
                return true;
            }
        }
        return false;
    }

    void Clear() {
        std::lock_guard lock(mutex_);
        for (auto& s : slots_) s->alive.store(false, std::memory_order_release);
        slots_.clear();
    }

    bool Empty() const {
        std::lock_guard lock(mutex_);
        return slots_.empty();
    }

    size_t Count() const {
        std::lock_guard lock(mutex_);
        return slots_.size();
    }

    // Handlers run in subscription order without the lock, so they may subscribe, unsubscribe or
    // raise again; one added meanwhile waits for the next raise. Arguments are passed as lvalues,
    // not forwarded, because several handlers read them. An exception from a handler leaves the
    // remaining ones uncalled.
    void Raise(Args... args) const {
        std::vector<std::shared_ptr<Slot>> snapshot;
        {
            std::lock_guard lock(mutex_);
            if (slots_.empty()) return;
            snapshot = slots_;
        }
        for (const auto& slot : snapshot)
            if (slot->alive.load(std::memory_order_acquire)) slot->handler(args...);
    }

    void operator()(Args... args) const { Raise(std::forward<Args>(args)...); }

private:
    struct Slot {
        explicit Slot(Handler h) : handler(std::move(h)) {}
        Handler handler;
        SubscriptionId id = 0;
        std::atomic<bool> alive{true};
    };

    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Slot>> slots_;
    SubscriptionId lastId_ = 0;
};

// Unsubscribes when it goes away. The event must outlive it.
class ScopedSubscription {
public:
    ScopedSubscription() = default;
    template <typename... Args>
    ScopedSubscription(Event<Args...>& event, typename Event<Args...>::Handler handler)
        : id_(event.Subscribe(std::move(handler))), release_([&event](SubscriptionId id) { event.Unsubscribe(id); }) {}
    // Zeroing the source's id turns its later Reset into a no-op, so the subscription is removed
    // once, by the new owner.
    ScopedSubscription(ScopedSubscription&& other) noexcept
        : id_(std::exchange(other.id_, 0)), release_(std::move(other.release_)) {}
    ScopedSubscription& operator=(ScopedSubscription&& other) noexcept {
        if (this != &other) {
            // Drops the subscription held so far before taking over the other; the self-check
            // keeps a self-move from cancelling it.
            Reset();
            id_ = std::exchange(other.id_, 0);
            release_ = std::move(other.release_);
        }
        return *this;
    }
    ~ScopedSubscription() { Reset(); }

    void Reset() {
        if (id_ != 0 && release_) release_(id_);
        id_ = 0;
        release_ = nullptr;
    }
    SubscriptionId Id() const { return id_; }

private:
    SubscriptionId id_ = 0;
    std::function<void(SubscriptionId)> release_;
};

}  // namespace Engine
