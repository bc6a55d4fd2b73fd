/*
 * Checks the conversion between tiles, world positions and screen points. The fixture aims a
 * camera straight down at a chosen ground point and projects that point to the screen; the tests
 * send it back through GridSpace to see which tile comes out. Cameras that cannot see the ground
 * cover the failing path.
 */
#include <gtest/gtest.h>

#include "../../Engine/Render/SceneFixture.h"
#include "Client/World/GridSpace.h"
#include "Engine/Render/RenderTexture.h"

namespace {

using namespace Fernvale::Client::World;
using namespace Engine::Render;

class GridSpaceTest : public Testing::SceneFixture {
protected:
    // An orthographic camera looking straight down on the point (x, 0, z), 100 x 100 pixels over
    // 2 x 2 world units.
    Camera& TopDown(float x, float z) {
        Camera& camera = Add<Camera>("Camera", {x, 10, z}, {90, 0, 0});
        camera.target = RenderTexture::Create(100, 100);
        camera.orthographic = true;
        // Half the view's height: 2 units fill 100 pixels, so a half-unit tile spans 25.
        camera.orthographicSize = 1;
        return camera;
    }
    // The screen point above the world point.
    static glm::vec2 Above(const Camera& camera, float x, float z) {
        const glm::vec3 s = camera.WorldToScreenPoint({x, 0, z});
        return {s.x, s.y};
    }
};

TEST_F(GridSpaceTest, TilesMapToHalfUnitsWithTheGridYOnWorldZ) {
    EXPECT_EQ(GridSpace::TileCenter(0, 0), glm::vec3(0.25f, 0, 0.25f));
    EXPECT_EQ(GridSpace::TileCenter(-2, 3), glm::vec3(-0.75f, 0, 1.75f));
    EXPECT_EQ(GridSpace::ToWorld(3), 1.5f);
    // The corner tile plus half the size, halved: (4 + 1.5) / 2 = 2.75 and (6 + 1) / 2 = 3.5.
    EXPECT_EQ(GridSpace::FootprintCenter(4, 6, {3, 2}), glm::vec3(2.75f, 0, 3.5f));
    EXPECT_EQ(GridSpace::FootprintCenter(-1, 0, {1, 1}), glm::vec3(-0.25f, 0, 0.25f));
    const glm::vec3 front = GridSpace::Rotation(1) * glm::vec3(0, 0, 1);
    EXPECT_NEAR(front.x, -1.0f, 1e-6f);  // a quarter turn carries +z towards -x
    EXPECT_NEAR(front.z, 0.0f, 1e-6f);
}

TEST_F(GridSpaceTest, ScreenPointsFindTheirTilesNegativeOnesToo) {
    struct Case {
        float x, z;
        int32_t tileX, tileY;
    };
    // Tiles come from rounding down, not towards zero: x = -0.01 is -0.02 tiles and belongs to
    // tile -1, while 3.1 is 6.2 tiles and gives 6.
    const Case cases[] = {{0.49f, 0.99f, 0, 1}, {-0.01f, 0.0f, -1, 0}, {0.2f, -0.3f, 0, -1}, {3.1f, 2.6f, 6, 5}};
    for (const auto& c : cases) {
        const Camera& camera = TopDown(c.x, c.z);
        int32_t x = 99, y = 99;
        ASSERT_TRUE(GridSpace::ScreenToTile(camera, Above(camera, c.x, c.z), x, y)) << c.x << "," << c.z;
        EXPECT_EQ(x, c.tileX) << c.x;
        EXPECT_EQ(y, c.tileY) << c.z;
    }
}

TEST_F(GridSpaceTest, NoGroundHitGivesFalseAndTheOrigin) {
    Camera& camera = TopDown(0, 0);
    camera.GetTransform().SetEulerAngles({0, 0, 0});  // looking along the ground
    // Starts away from zero, so that the reset on a miss shows.
    glm::vec3 point(5.0f);
    int32_t x = 9, y = 9;
    EXPECT_FALSE(GridSpace::ScreenToGround(camera, {50, 50}, point));
    EXPECT_EQ(point, glm::vec3(0.0f));
    EXPECT_FALSE(GridSpace::ScreenToTile(camera, {50, 50}, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    camera.GetTransform().SetEulerAngles({-90, 0, 0});  // looking up: the ground lies behind
    EXPECT_FALSE(GridSpace::ScreenToGround(camera, {50, 50}, point));
}

}  // namespace
