/*
 * Keeps the process-wide list of enabled cameras and converts between world, viewport and screen
 * space. The enable and disable hooks maintain the list that All and Main read. The projection
 * maths is worked out afresh on each call from the transform, the projection fields and the
 * target's size. The pixel rectangle gives the aspect, the aspect shapes the projection, and
 * projection and view together drive the point and ray conversions.
 */
#include "Engine/Render/Camera.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "Engine/App/Screen.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Scene/Transform.h"

namespace Engine::Render {
namespace {

std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> cameras;
    return cameras;
}

}  // namespace

void Camera::OnEnable() { Cameras().push_back(this); }

void Camera::OnDisable() { std::erase(Cameras(), this); }

const std::vector<Camera*>& Camera::All() { return Cameras(); }

Camera* Camera::Main() {
    for (Camera* camera : Cameras())
        if (camera->isMain) return camera;
    return nullptr;
}

Event<Camera&>& Camera::BeforeRender() {
    static Event<Camera&> event;
    return event;
}

Event<Camera&>& Camera::AfterRender() {
    static Event<Camera&> event;
    return event;
}

glm::vec3 Camera::Position() const { return GetTransform().Position(); }

glm::quat Camera::Rotation() const { return GetTransform().Rotation(); }

glm::ivec2 Camera::TargetSize() const {
    if (target) return {target->Width(), target->Height()};
    return {std::max(Screen::Width(), 1), std::max(Screen::Height(), 1)};
}

Rect Camera::PixelRect() const {
    const glm::vec2 size(TargetSize());
    return {viewport.x * size.x, viewport.y * size.y, viewport.width * size.x, viewport.height * size.y};
}

float Camera::Aspect() const {
    if (aspect_ > 0) return aspect_;
    // Without an override the shape follows the viewport: 1280 by 720 pixels give about 1.78. A
    // zero height answers 1 instead of dividing by zero.
    const Rect rect = PixelRect();
    return rect.height > 0 ? rect.width / rect.height : 1.0f;
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    // The scale is fixed at one, so a scaled object does not stretch its camera's view.
    const glm::mat4 cameraToWorld = Trs(Position(), Rotation(), glm::vec3(1.0f));
    return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

glm::mat4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * aspect;
        return glm::ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Ray Camera::ViewportPointToRay(const glm::vec2& point) const {
    const glm::mat4 inverse = glm::inverse(ViewProjectionMatrix());
    const glm::vec2 ndc = point * 2.0f - 1.0f;
    // The point is unprojected at both ends of the clip volume (z -1 and 1); the inverse leaves
    // homogeneous coordinates, hence the divisions by w.
    const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 origin = glm::vec3(nearPoint) / nearPoint.w;
    return Ray(origin, glm::vec3(farPoint) / farPoint.w - origin);
}

Ray Camera::ScreenPointToRay(const glm::vec2& point) const {
    const Rect rect = PixelRect();
    return ViewportPointToRay({(point.x - rect.x) / rect.width, (point.y - rect.y) / rect.height});
}

glm::vec3 Camera::WorldToViewportPoint(const glm::vec3& point) const {
    const glm::vec4 view = WorldToCameraMatrix() * glm::vec4(point, 1.0f);
    const glm::vec4 clip = ProjectionMatrix() * view;
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // View space looks along -z, so negating z makes a point five units ahead report a depth of 5.
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, -view.z};
}

glm::vec3 Camera::WorldToScreenPoint(const glm::vec3& point) const {
    const glm::vec3 v = WorldToViewportPoint(point);
    const Rect rect = PixelRect();
    return {rect.x + v.x * rect.width, rect.y + v.y * rect.height, v.z};
}

}  // namespace Engine::Render
