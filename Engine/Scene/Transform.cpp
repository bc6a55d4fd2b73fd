/*
 * Computes matrices lazily: setters only flag them, and the getters rebuild what is flagged, going
 * up through the parents. World position and rotation are not stored but derived from the parent
 * chain.
 */
#include "Engine/Scene/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "Engine/Scene/Object.h"

namespace Engine {

glm::quat Transform::Euler(glm::vec3 degrees) {
    const glm::vec3 r = glm::radians(degrees);
    // The rightmost factor applies first. With (90, 90, 0), forward (0, 0, 1) turns about x to (0,
    // -1, 0), which the turn about y leaves alone.
    return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
           glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}

Transform* Transform::Parent() const {
    Object* parent = owner_->Parent();
    return parent ? &parent->GetTransform() : nullptr;
}

void Transform::SetLocalPosition(glm::vec3 position) {
    position_ = position;
    localDirty_ = true;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(glm::quat rotation) {
    rotation_ = glm::normalize(rotation);
    localDirty_ = true;
    MarkWorldDirty();
}

void Transform::SetLocalScale(glm::vec3 scale) {
    scale_ = scale;
    localDirty_ = true;
    MarkWorldDirty();
}

glm::vec3 Transform::Position() const { return glm::vec3(LocalToWorldMatrix()[3]); }

void Transform::SetPosition(glm::vec3 position) {
    const Transform* parent = Parent();
    // For a parent at (10, 0, 0) with scale 2, world (14, 0, 0) becomes local (2, 0, 0). The
    // parent's matrix must be invertible, so no scale above may be zero.
    SetLocalPosition(parent ? glm::vec3(parent->WorldToLocalMatrix() * glm::vec4(position, 1)) : position);
}

glm::quat Transform::Rotation() const {
    const Transform* parent = Parent();
    // Built from the rotations alone rather than from the world matrix, which also contains scale.
    return parent ? parent->Rotation() * rotation_ : rotation_;
}

void Transform::SetRotation(glm::quat rotation) {
    const Transform* parent = Parent();
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * rotation : rotation);
}

const glm::mat4& Transform::LocalMatrix() const {
    if (localDirty_) {
        // Scale applies first, then rotation, then translation, so the position is not affected by
        // the object's own scale or rotation.
        local_ = glm::translate(glm::mat4(1), position_) * glm::mat4_cast(rotation_) * glm::scale(glm::mat4(1), scale_);
        localDirty_ = false;
    }
    return local_;
}

const glm::mat4& Transform::LocalToWorldMatrix() const {
    if (worldDirty_) {
        const Transform* parent = Parent();
        // Reading the parent brings it up to date first, so a clean transform has only clean
        // ancestors. MarkWorldDirty relies on this to stop early.
        world_ = parent ? parent->LocalToWorldMatrix() * LocalMatrix() : LocalMatrix();
        worldDirty_ = false;
    }
    return world_;
}

glm::mat4 Transform::WorldToLocalMatrix() const { return glm::inverse(LocalToWorldMatrix()); }

glm::vec3 Transform::TransformPoint(glm::vec3 point) const {
    return glm::vec3(LocalToWorldMatrix() * glm::vec4(point, 1));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 point) const {
    return glm::vec3(WorldToLocalMatrix() * glm::vec4(point, 1));
}

void Transform::MarkWorldDirty() {
    // A dirty transform's descendants are dirty already: none can have been computed since.
    if (worldDirty_) return;
    worldDirty_ = true;
    for (size_t i = 0; i < owner_->ChildCount(); ++i) owner_->Child(i).GetTransform().MarkWorldDirty();
}

}  // namespace Engine
