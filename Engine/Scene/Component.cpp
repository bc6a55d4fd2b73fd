/*
 * Forwards a component's lookups to its object and turns changes of its enabled flag into
 * SceneCore calls.
 */
#include "Engine/Scene/Component.h"

#include "Engine/Scene/SceneCore.h"

namespace Engine {

Transform& Component::GetTransform() const { return object_->GetTransform(); }

Scene& Component::GetScene() const { return object_->GetScene(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && object_ != nullptr && object_->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_ == nullptr) return;  // set in the constructor: applies once added
    if (enabled) {
        // Under an inactive object only the flag changes; Object::RefreshActive calls Awaken once
        // the object becomes active.
        if (object_->ActiveInHierarchy()) detail::SceneCore::Awaken(*this);
    } else {
        detail::SceneCore::Disable(*this);
    }
}

}  // namespace Engine
