#pragma once
// A value built from its owner's members on first use and then kept. Building is safe from
// several threads at once (replies are parsed on the network thread and read on the main one).
// A copy starts unbuilt, so a copied record builds its own value from its own members.
#include <atomic>
#include <mutex>

namespace Fernvale::Sdk {

template <class T>
class LazyValue {
public:
    LazyValue() = default;
    LazyValue(const LazyValue&) noexcept {}
    LazyValue& operator=(const LazyValue&) noexcept {
        delete value_.exchange(nullptr);
        return *this;
    }
    ~LazyValue() { delete value_.load(std::memory_order_relaxed); }

    template <class Make>
    const T& Get(Make&& make) const {
        if (const T* value = value_.load(std::memory_order_acquire)) return *value;
        std::lock_guard lock(mutex_);
        if (const T* value = value_.load(std::memory_order_relaxed)) return *value;
        const T* value = new T(make());
        value_.store(value, std::memory_order_release);
        return *value;
    }

private:
    mutable std::mutex mutex_;
    mutable std::atomic<const T*> value_{nullptr};
};

}  // namespace Fernvale::Sdk
