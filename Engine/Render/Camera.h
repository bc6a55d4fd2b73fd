#pragma once
// A camera: placement, perspective or orthographic projection, the target it renders into and
// the maths between world, viewport and screen. Screen points are pixels of the target with the
// origin at the bottom left. Cameras register themselves while they live; hooks run before and
// after each camera renders.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Event.h"
#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Math.h"

namespace Engine::Render {

class RenderTexture;

// The size of the window's drawable, which cameras without a target render into.
namespace Display {
void SetSize(int width, int height);
glm::ivec2 Size();
}  // namespace Display

enum class ClearFlags { Color, DepthOnly, Nothing };

// A rectangle; viewport rectangles are fractions of the target.
struct Rect {
    float x = 0, y = 0, width = 1, height = 1;
};

class Camera {
public:
    Camera();
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    std::string name;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float fieldOfView = 60;      // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Rect viewport;  // of the target
    ClearFlags clearFlags = ClearFlags::Color;
    Color background{0.19f, 0.30f, 0.47f, 1.0f};
    uint32_t cullingMask = 0xFFFFFFFFu;
    float depth = 0;  // cameras render in ascending depth
    bool enabled = true;
    bool isMain = false;  // the one `Main` answers
    std::shared_ptr<RenderTexture> target;  // none: the window

    glm::vec3 Forward() const { return rotation * glm::vec3(0, 0, 1); }
    glm::vec3 Right() const { return rotation * glm::vec3(1, 0, 0); }
    glm::vec3 Up() const { return rotation * glm::vec3(0, 1, 0); }

    // Width over height of the pixel rectangle unless set.
    float Aspect() const;
    void SetAspect(float aspect) { aspect_ = aspect; }
    void ResetAspect() { aspect_ = 0; }
    glm::ivec2 TargetSize() const;
    // The viewport in target pixels (x, y, width, height).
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

    // Live cameras in order of creation; the first enabled camera marked main.
    static const std::vector<Camera*>& All();
    static Camera* Main();
    static Event<Camera&>& BeforeRender();
    static Event<Camera&>& AfterRender();

    GpuSlot gpu;  // the back end's render targets for this camera

private:
    float aspect_ = 0;
};

}  // namespace Engine::Render
