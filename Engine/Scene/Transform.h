#pragma once
// Where an object sits: local position, rotation and scale relative to its parent, and the world
// matrices derived from them. The world is left-handed with y up (x right, z forward); Euler
// angles are in degrees and apply about z, then x, then y.
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace Engine {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner_(&owner) {}
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    // The rotation of Euler angles in degrees: about z, then x, then y.
    static glm::quat Euler(glm::vec3 degrees);

    Object& GetObject() const { return *owner_; }
    // The parent object's transform, or null at the root.
    Transform* Parent() const;

    glm::vec3 LocalPosition() const { return position_; }
    void SetLocalPosition(glm::vec3 position);
    glm::quat LocalRotation() const { return rotation_; }
    void SetLocalRotation(glm::quat rotation);
    void SetLocalEulerAngles(glm::vec3 degrees) { SetLocalRotation(Euler(degrees)); }
    glm::vec3 LocalScale() const { return scale_; }
    void SetLocalScale(glm::vec3 scale);

    // World space.
    glm::vec3 Position() const;
    void SetPosition(glm::vec3 position);
    glm::quat Rotation() const;
    void SetRotation(glm::quat rotation);
    void SetEulerAngles(glm::vec3 degrees) { SetRotation(Euler(degrees)); }
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

    const glm::mat4& LocalMatrix() const;
    const glm::mat4& LocalToWorldMatrix() const;
    glm::mat4 WorldToLocalMatrix() const;
    glm::vec3 TransformPoint(glm::vec3 point) const;
    glm::vec3 InverseTransformPoint(glm::vec3 point) const;
    // Rotates a direction into world space (scale does not apply).
    glm::vec3 TransformDirection(glm::vec3 direction) const { return Rotation() * direction; }

private:
    friend class Object;
    // The world matrices of this transform and all below it need computing again.
    void MarkWorldDirty();

    Object* owner_;
    glm::vec3 position_{0, 0, 0};
    glm::quat rotation_{1, 0, 0, 0};
    glm::vec3 scale_{1, 1, 1};
    mutable glm::mat4 local_{1};
    mutable glm::mat4 world_{1};
    mutable bool localDirty_ = false;
    mutable bool worldDirty_ = true;
};

}  // namespace Engine
