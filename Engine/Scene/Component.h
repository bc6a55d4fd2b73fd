#pragma once
// Behaviour attached to an object. The scene calls it:
//   Awake      once, when it first is on an active object (at once when added to one);
//   OnEnable   whenever it becomes enabled on an active object, OnDisable when that ends;
//   Start      once, at the first frame in which it is enabled on an active object, before any
//              component's Update of that frame (components added during a frame start in the next);
//   Update, LateUpdate, OnGui   every frame once started, in execution order;
//   OnApplicationFocus          when the window gains or loses focus, while enabled;
//   OnDestroy  at the end of the frame of its destruction, if Awake ran.
// Execution order is a static property of the type: declare `static constexpr int ExecutionOrder`
// (smaller first; 0 by default; components of equal order run in the order they were added).
// A component reaches its object from Awake on, not in its constructor. Exceptions escaping a
// callback are logged and the scene goes on.
#include <cstdint>

#include "Engine/Scene/Ref.h"

namespace Engine {

class Object;
class Scene;
class Transform;

namespace detail {
struct SceneCore;
}

class Component : public detail::Tracked {
public:
    static constexpr int ExecutionOrder = 0;

    virtual ~Component() = default;

    Object& GetObject() const { return *object_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    int Order() const { return order_; }

    // The first component of the type on the same object, or null.
    template <typename T>
    T* GetComponent() const;
    template <typename T>
    T& GetOrAdd();

protected:
    Component() = default;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnGui() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Object;
    friend struct detail::SceneCore;

    Object* object_ = nullptr;
    int order_ = 0;
    uint64_t sequence_ = 0;     // when it was added, to keep equal orders stable
    bool enabled_ = true;
    bool awoken_ = false;
    bool onEnabled_ = false;    // OnEnable ran and OnDisable has not
    bool started_ = false;
    bool destroyQueued_ = false;
};

}  // namespace Engine

#include "Engine/Scene/Object.h"
