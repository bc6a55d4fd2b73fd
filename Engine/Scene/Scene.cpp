/*
 * Owns the root objects of a scene and searches them depth first for a component, stopping at the
 * first match.
 */
#include "Engine/Scene/Scene.h"

namespace Engine {
namespace {

Component* FindBelow(const Object& object, bool (*matches)(Component&)) {
    // An inactive object ends the search for its whole subtree.
    if (!object.ActiveInHierarchy()) return nullptr;
    // An object's own components come before those of its children, whatever their depth.
    for (size_t i = 0; i < object.ComponentCount(); ++i)
        if (matches(object.ComponentAt(i))) return &object.ComponentAt(i);
    for (size_t i = 0; i < object.ChildCount(); ++i)
        if (Component* found = FindBelow(object.Child(i), matches)) return found;
    return nullptr;
}

}  // namespace

Scene::~Scene() = default;

Object& Scene::CreateObject(std::string name) {
    roots_.push_back(std::unique_ptr<Object>(new Object(*this, nullptr, std::move(name))));
    return *roots_.back();
}

Component* Scene::FindFirstMatching(bool (*matches)(Component&)) const {
    for (const auto& root : roots_)
        if (Component* found = FindBelow(*root, matches)) return found;
    return nullptr;
}

}  // namespace Engine
