#pragma once
// A camera component: its object's transform places it; perspective or orthographic projection,
// the target it renders into and the maths between world, viewport and screen. Screen points are
// pixels of the target with the origin at the bottom left. Enabled cameras on active objects
// render every frame in ascending depth; hooks run before and after each one.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Event.h"
#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Math.h"
#include "Engine/Scene/Component.h"

namespace Engine::Render {

class RenderTexture;

enum class ClearFlags { Color, DepthOnly, Nothing };

// A rectangle; viewport rectangles are fractions of the target.
struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
};

class Camera : public Component {
public:
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect viewport;  // of the target
    ClearFlags clearFlags = ClearFlags::Color;
    Color background{0.19f, 0.30f, 0.47f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    float depth = 0;
    bool isMain = false;                    // the one `Main` answers
    std::shared_ptr<RenderTexture> target;  // none: the window

    glm::vec3 Position() const;
    glm::quat Rotation() const;
    glm::vec3 Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return Rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return Rotation() * glm::vec3(0, 1, 0); }

    // Width over height of the pixel rectangle unless set.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0; }
    // The target's size, or the screen's for the window.
    glm::ivec2 TargetSize() const;
    // The viewport in target pixels.
    Rect PixelRect() const;

    // World to camera space, with the z flip that maps this left-handed world onto GL's view space.
    glm::mat4 WorldToCameraMatrix() const;
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }
    FrustumPlanes CalculateFrustumPlanes() const { return Render::CalculateFrustumPlanes(ViewProjectionMatrix()); }

    // The ray from the near plane through the point (pixels, bottom-left origin).
    Ray ScreenPointToRay(const glm::vec2& point) const;
    Ray ViewportPointToRay(const glm::vec2& point) const;
    // x and y in 0..1 of the viewport, z the depth in front of the camera in world units.
    glm::vec3 WorldToViewportPoint(const glm::vec3& point) const;
    glm::vec3 WorldToScreenPoint(const glm::vec3& point) const;

    // Enabled cameras on active objects, in the order they were enabled; the first marked main.
    static const std::vector<Camera*>& All();
    static Camera* Main();
    static Event<Camera&>& BeforeRender();
    static Event<Camera&>& AfterRender();

    GpuSlot gpu;  // the back end's render targets for this camera

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float aspect_ = 0;
};

}  // namespace Engine::Render
