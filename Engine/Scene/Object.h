#pragma once
// An object of a scene: a name, a parent and children, an active flag, a transform and components.
// Objects are made by their scene (Scene::CreateObject) or parent (CreateChild) and owned by them;
// Destroy takes effect at the end of the frame. Main thread only.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Engine/Scene/Component.h"
#include "Engine/Scene/Ref.h"
#include "Engine/Scene/Transform.h"

namespace Engine {

class Object final : public detail::Tracked {
public:
    ~Object() = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Scene& GetScene() const { return *scene_; }

    Object* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    Object& Child(size_t index) const { return *children_.at(index); }
    Object& CreateChild(std::string name);
    // Moves the object under another (null: to the root of its scene), keeping its local
    // transform. Refuses the object itself and its descendants.
    void SetParent(Object* parent);

    bool ActiveSelf() const { return activeSelf_; }
    // Active itself and every ancestor too.
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    // Adds a component made with the arguments; it wakes at once when the object is active.
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from Engine::Component");
        return static_cast<T&>(Attach(std::make_unique<T>(std::forward<Args>(args)...), T::ExecutionOrder));
    }
    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* match = dynamic_cast<T*>(c.get())) return match;
        return nullptr;
    }
    template <typename T>
    T& GetOrAdd() {
        if (T* found = GetComponent<T>()) return *found;
        return AddComponent<T>();
    }
    size_t ComponentCount() const { return components_.size(); }
    Component& ComponentAt(size_t index) const { return *components_.at(index); }

private:
    friend class Scene;
    friend struct detail::SceneCore;

    Object(Scene& scene, Object* parent, std::string name);
    Component& Attach(std::unique_ptr<Component> component, int order);
    void ThrowIfTearingDown(const char* action) const;
    // Takes the object out of its parent's or scene's list.
    std::unique_ptr<Object> Detach();
    void MoveToScene(Scene& scene);
    void RefreshActive();

    Scene* scene_;
    Object* parent_;
    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_;
    bool destroyQueued_ = false;
    bool tearingDown_ = false;
    Transform transform_{*this};
    std::vector<std::unique_ptr<Object>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// Destroys the object with everything below it, or the component, at the end of the frame.
// Until then it runs as before; afterwards every Ref to it reads as empty.
void Destroy(Object& object);
void Destroy(Component& component);

template <typename T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

template <typename T>
T& Component::GetOrAdd() {
    return object_->GetOrAdd<T>();
}

}  // namespace Engine
