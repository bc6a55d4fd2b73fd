/*
 * Maintains the object tree and the cached active flag of each object in it. Parents, or the scene
 * for roots, own objects through unique_ptr, so moving one means detaching it and handing the
 * pointer to another list. Changes of parent or active flag end in RefreshActive, which updates
 * the subtree and then has SceneCore wake or disable the components affected.
 */
#include "Engine/Scene/Object.h"

#include <algorithm>

#include "Engine/Core/Exceptions.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Scene/SceneCore.h"

namespace Engine {
Object::Object(Scene& scene, Object* parent, std::string name)
    : scene_(&scene),
      parent_(parent),
      name_(std::move(name)),
      activeInHierarchy_(parent == nullptr || parent->activeInHierarchy_) {}

void Object::ThrowIfTearingDown(const char* action) const {
    if (tearingDown_)
        throw InvalidOperationException(std::string("Cannot ") + action + " \"" + name_ + "\": it is being destroyed.");
}

Object& Object::CreateChild(std::string name) {
    ThrowIfTearingDown("add a child to");
    children_.push_back(std::unique_ptr<Object>(new Object(*scene_, this, std::move(name))));
    return *children_.back();
}

std::unique_ptr<Object> Object::Detach() {
    auto& siblings = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& o) { return o.get() == this; });
    std::unique_ptr<Object> self = std::move(*it);
    siblings.erase(it);
    return self;
}

void Object::MoveToScene(Scene& scene) {
    scene_ = &scene;
    for (auto& child : children_) child->MoveToScene(scene);
}

void Object::SetParent(Object* parent) {
    if (parent == parent_) return;
    ThrowIfTearingDown("move");
    if (parent != nullptr) parent->ThrowIfTearingDown("move an object under");
    // Walking up from the new parent finds a cycle before anything is detached, so a refused move
    // leaves the tree as it was.
    for (const Object* a = parent; a != nullptr; a = a->parent_)
        if (a == this) throw ArgumentException("An object cannot be moved under itself or its descendants.", "parent");
    // Detach finds the owning list through parent_, so it must run before parent_ changes. Until
    // the push_back below, self alone owns the object.
    std::unique_ptr<Object> self = Detach();
    Scene& scene = parent ? *parent->scene_ : *scene_;
    parent_ = parent;
    (parent ? parent->children_ : scene.roots_).push_back(std::move(self));
    if (&scene != scene_) MoveToScene(scene);
    transform_.MarkWorldDirty();
    RefreshActive();
}

void Object::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive();
}

void Object::RefreshActive() {
    // Flip the flags first, then run the callbacks, so each callback sees the final state.
    std::vector<Ref<Component>> affected;
    bool nowActive = false;
    auto walk = [&](auto& self, Object& object) -> void {
        const bool active = object.activeSelf_ && (object.parent_ == nullptr || object.parent_->activeInHierarchy_);
        // An unchanged flag ends the descent, as nothing below can change either: a child switched
        // off itself stays inactive when its parent wakes. Objects that do change all follow the
        // top one, so a single nowActive serves them all.
        if (active == object.activeInHierarchy_) return;
        object.activeInHierarchy_ = active;
        nowActive = active;
        for (auto& c : object.components_) affected.emplace_back(c.get());
        for (auto& child : object.children_) self(self, *child);
    };
    walk(walk, *this);
    // During teardown the flags still update, but no component is woken or disabled from here.
    if (tearingDown_) return;
    for (const auto& ref : affected) {
        Component* c = ref.Get();
        if (c == nullptr) continue;
        if (nowActive) {
            // An earlier callback in this loop may have deactivated the object again, so the flag
            // is read afresh.
            if (c->GetObject().activeInHierarchy_) detail::SceneCore::Awaken(*c);
        } else {
            detail::SceneCore::Disable(*c);
        }
    }
}

Component& Object::Attach(std::unique_ptr<Component> component, int order) {
    ThrowIfTearingDown("add a component to");
    Component& added = *component;
    // The back pointer and order are set before Register and Awaken, so Awake can already reach
    // the object. On an inactive object waking is left to RefreshActive.
    added.object_ = this;
    added.order_ = order;
    components_.push_back(std::move(component));
    detail::SceneCore::Get().Register(added);
    if (activeInHierarchy_) detail::SceneCore::Awaken(added);
    return added;
}

void Destroy(Object& object) { detail::SceneCore::Get().Queue(object); }
void Destroy(Component& component) { detail::SceneCore::Get().Queue(component); }

}  // namespace Engine
