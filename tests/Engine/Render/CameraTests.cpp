/*
 * Checks the camera's conversions between screen, viewport and world, its culling planes, its
 * pixel rectangle and the lookup of the main camera. All tests share one tilted camera that draws
 * into a 200 by 100 texture, and change its public fields before asking for results. The expected
 * numbers follow from that size, the pose and the projection.
 */
#include <gtest/gtest.h>

#include "Engine/Render/Camera.h"
#include "Engine/Render/RenderTexture.h"
#include "SceneFixture.h"

namespace {

using namespace Engine::Render;

// The target fixes the pixel size, so aspect 2 and the screen points below do not depend on a
// window. The tilt keeps the view direction off the world axes, so mixed-up axes show.
class CameraTest : public Testing::SceneFixture {
protected:
    CameraTest() : camera(Add<Camera>("Camera", {0, 10, -10}, {45, 0, 0})) { camera.target = RenderTexture::Create(200, 100); }
    Camera& camera;
};

// Goes from a pixel to a ray, takes a point on it and projects that back to the same pixel. Both
// projections are covered, as they build their rays differently.
TEST_F(CameraTest, ScreenAndWorldAgreeBothWays) {
    for (bool ortho : {false, true}) {
        camera.orthographic = ortho;
        camera.orthographicSize = 4;
        for (const glm::vec2 screen : {glm::vec2(100, 50), glm::vec2(10, 90), glm::vec2(190, 5)}) {
            const Ray ray = camera.ScreenPointToRay(screen);
            const glm::vec3 world = ray.GetPoint(7);
            const glm::vec3 back = camera.WorldToScreenPoint(world);
            EXPECT_NEAR(back.x, screen.x, 1e-2f) << ortho;
            EXPECT_NEAR(back.y, screen.y, 1e-2f) << ortho;
            // The ray starts on the near plane: depth 0.3 there, 7 units further along it.
            EXPECT_NEAR(camera.WorldToViewportPoint(ray.origin).z, 0.3f, 1e-3f);
        }
    }
}

TEST_F(CameraTest, RightOfTheCameraIsRightOnScreenAndTheCentreLooksForward) {
    // Pitched 45 degrees down: forward tilts from +z towards -y.
    EXPECT_NEAR(camera.Forward().y, -0.7071068f, 1e-6f);
    EXPECT_NEAR(camera.Forward().z, 0.7071068f, 1e-6f);
    const glm::vec3 ahead = camera.Position() + camera.Forward() * 5.0f;
    const glm::vec3 centre = camera.WorldToViewportPoint(ahead);
    EXPECT_NEAR(centre.x, 0.5f, 1e-5f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-5f);
    // The viewport z is the distance along the view in world units, not a 0..1 depth, which is why
    // a point behind the camera gives a negative value below.
    EXPECT_NEAR(centre.z, 5.0f, 1e-4f);
    EXPECT_GT(camera.WorldToViewportPoint(ahead + camera.Right()).x, 0.5f);
    EXPECT_GT(camera.WorldToViewportPoint(ahead + camera.Up()).y, 0.5f);
    EXPECT_LT(camera.WorldToViewportPoint(camera.Position() - camera.Forward()).z, 0.0f);
}

// The orthographic size is half the visible height: size 4 shows 8 units from bottom to top, and
// with aspect 2 the right edge lies 8 units from the centre.
TEST_F(CameraTest, OrthographicRaysRunAlongTheViewAndSpanTheSize) {
    camera.orthographic = true;
    camera.orthographicSize = 4;
    const Ray top = camera.ScreenPointToRay({100, 100});
    const Ray bottom = camera.ScreenPointToRay({100, 0});
    EXPECT_NEAR(glm::dot(top.direction, camera.Forward()), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(top.origin, bottom.origin), 8.0f, 1e-4f);  // twice the size
    const Ray right = camera.ScreenPointToRay({200, 50});
    EXPECT_NEAR(glm::dot(right.origin - camera.Position(), camera.Right()), 8.0f, 1e-4f);  // size x aspect 2
}

// One box in view, then one behind the camera, one past the far plane and one far out to the
// right.
TEST_F(CameraTest, FrustumPlanesKeepWhatTheCameraSees) {
    const FrustumPlanes planes = camera.CalculateFrustumPlanes();
    const glm::vec3 ahead = camera.Position() + camera.Forward() * 20.0f;
    EXPECT_TRUE(TestPlanesAabb(planes, {ahead, glm::vec3(0.5f)}));
    EXPECT_FALSE(TestPlanesAabb(planes, {camera.Position() - camera.Forward() * 5.0f, glm::vec3(0.5f)}));
    EXPECT_FALSE(TestPlanesAabb(planes, {camera.Position() + camera.Forward() * 2000.0f, glm::vec3(0.5f)}));
    EXPECT_FALSE(TestPlanesAabb(planes, {ahead + camera.Right() * 100.0f, glm::vec3(0.5f)}));
}

TEST_F(CameraTest, PixelRectFollowsTheViewportAndMainNeedsTheMark) {
    // The viewport is a fraction of the target: the right half of 200 by 100 starts at x 100 and
    // is 100 by 100, hence aspect 1.
    camera.viewport = {0.5f, 0, 0.5f, 1};
    const Rect rect = camera.PixelRect();
    EXPECT_FLOAT_EQ(rect.x, 100);
    EXPECT_FLOAT_EQ(rect.width, 100);
    EXPECT_FLOAT_EQ(camera.Aspect(), 1.0f);
    EXPECT_EQ(Camera::Main(), nullptr);
    camera.isMain = true;
    EXPECT_EQ(Camera::Main(), &camera);
    // The mark stays set, but a disabled camera leaves both Main() and All().
    camera.SetEnabled(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    EXPECT_TRUE(Camera::All().empty());
}

}  // namespace
