#pragma once
// Weak handles to objects and components. Destruction is deferred to the end of the frame; once
// it has happened a Ref reads as empty, so code that outlives its target (a flow resuming after a
// scene change, a cached lookup) can tell instead of touching freed memory.
#include <memory>
#include <type_traits>

#include "Engine/Core/Exceptions.h"

namespace Engine {

namespace detail {

struct Liveness {
    bool alive = true;
};

// The base of everything a Ref can point at.
class Tracked {
public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    std::shared_ptr<const Liveness> LifeToken() const { return life_; }

protected:
    ~Tracked() = default;
    // Called once destruction has run: every Ref now reads as empty.
    void MarkGone() { life_->alive = false; }

private:
    std::shared_ptr<Liveness> life_ = std::make_shared<Liveness>();
};

}  // namespace detail

template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : target_(target), life_(target ? target->LifeToken() : nullptr) {}
    Ref(T& target) : Ref(&target) {}
    template <typename U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& other) : Ref(other.Get()) {}

    // The target, or null once it was destroyed (or for an empty Ref).
    T* Get() const { return life_ && life_->alive ? target_ : nullptr; }
    bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }

    // Throws InvalidOperationException when the target is gone.
    T* operator->() const { return Checked(); }
    T& operator*() const { return *Checked(); }

    void Reset() { *this = Ref(); }

    // Same target (two empty Refs are equal; a Ref whose target is gone still equals another Ref of it).
    friend bool operator==(const Ref& a, const Ref& b) { return a.target_ == b.target_ && a.life_ == b.life_; }

private:
    T* Checked() const {
        T* target = Get();
        if (target == nullptr) throw InvalidOperationException("The referenced object has been destroyed.");
        return target;
    }

    T* target_ = nullptr;
    std::shared_ptr<const detail::Liveness> life_;
};

}  // namespace Engine
