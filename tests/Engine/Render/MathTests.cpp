/*
 * Checks the render math against values worked out by hand: ray and box hits, transformed bounds,
 * float comparison, frustum planes and sRGB conversion. The tests need neither a window nor a
 * scene and share no state.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Engine/Render/Math.h"

namespace {

using namespace Engine::Render;

// Compares the axes one by one, so a failure tells which component is off.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Bounds, RayEntersAtTheNearSlabAndStartsInsideAtZero) {
    const Bounds box = Bounds::FromMinMax({-1, -1, -1}, {1, 1, 1});
    struct Case {
        glm::vec3 origin, direction;
        bool hit;
        float distance;
    };
    // The distance is a length in world units, not a multiple of the given direction. From (-3, 0,
    // -3) along (1, 0, 1) the ray meets the box after 2 steps of length 1.414, hence 2.828.
    const Case cases[] = {
        {{0, 0, -5}, {0, 0, 1}, true, 4},
        {{0, 0, 0}, {1, 0, 0}, true, 0},
        {{0, 0, 5}, {0, 0, 1}, false, 0},   // box behind the ray
        {{0, 2, -5}, {0, 0, 1}, false, 0},  // parallel and outside one slab
        {{-3, 0, -3}, {1, 0, 1}, true, 2.828427f},
        {{1, 0, -5}, {0, 0, 1}, true, 4},  // grazing a face
    };
    for (const auto& c : cases) {
        // On a miss only the return value is checked, so these cases promise nothing about the
        // distance.
        float distance = -1;
        EXPECT_EQ(box.IntersectRay(Ray(c.origin, c.direction), distance), c.hit) << c.origin.x << "," << c.origin.z;
        if (c.hit) {
            EXPECT_NEAR(distance, c.distance, 1e-5f);
        }
    }
}

TEST(Bounds, TransformedBoxHoldsTheTurnedCorners) {
    const Bounds box = Bounds::FromMinMax({0, 0, 0}, {2, 1, 1});
    // The translation applies last and unscaled, so the centre's x is 1 + 10 = 11.
    const Bounds turned = box.Transformed(Trs({10, 0, 0}, glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)), glm::vec3(2)));
    // x extent 1 turns into z, scaled by 2; the centre (1, 0.5, 0.5) turns to (1, 1, -2) after scaling.
    ExpectNear(turned.extents, {1, 1, 2});
    ExpectNear(turned.center, {11, 1, -2});
}

// The allowed gap grows with the values: 0.5 is accepted at a million, yet 0.000002 is refused at
// one. Next to zero only a few of the smallest denormals pass, so 1e-30 already counts as
// different.
TEST(Approximately, ScalesWithMagnitudeAndAllowsDenormalsNearZero) {
    EXPECT_TRUE(Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Approximately(1.0f, 1.0f + 2e-6f));
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(Approximately(0.0f, std::numeric_limits<float>::denorm_min() * 7));
    EXPECT_FALSE(Approximately(0.0f, 1e-30f));
}

TEST(Frustum, PlanesPointInwardAndTheBoxTestIsConservative) {
    // An orthographic box from -1..1 in x and y, 0..10 in depth, looking down -z in GL terms.
    const glm::mat4 viewProjection = glm::mat4(1.0f);
    // With the identity matrix the right plane is 1 - x >= 0. A box centred at 1.05 lies 0.05
    // outside but reaches 0.1 back, so it is kept; at 1.2 it lies 0.2 outside and is rejected.
    const FrustumPlanes planes = CalculateFrustumPlanes(viewProjection);
    ExpectNear(planes[0].normal, {1, 0, 0});   // left
    ExpectNear(planes[1].normal, {-1, 0, 0});  // right
    ExpectNear(planes[4].normal, {0, 0, 1});   // near
    EXPECT_TRUE(TestPlanesAabb(planes, {{0, 0, 0}, {0.1f, 0.1f, 0.1f}}));
    EXPECT_TRUE(TestPlanesAabb(planes, {{1.05f, 0, 0}, {0.1f, 0.1f, 0.1f}}));  // straddles the right plane
    EXPECT_FALSE(TestPlanesAabb(planes, {{1.2f, 0, 0}, {0.1f, 0.1f, 0.1f}}));
    EXPECT_FALSE(TestPlanesAabb(planes, {{0, -3, 0}, {1, 1, 1}}));
}

TEST(Color, SrgbRoundTripsAndByteColoursDivideBy255) {
    // The samples fall on both sides of the point near 0.04 where the sRGB curve changes from a
    // straight line to a power.
    for (float v : {0.0f, 0.002f, 0.04f, 0.2f, 0.5f, 0.66f, 1.0f}) EXPECT_NEAR(LinearToSrgb(SrgbToLinear(v)), v, 1e-5f);
    EXPECT_NEAR(SrgbToLinear(0.5f), 0.2140411f, 1e-6f);
    const Color c = Color::FromBytes(126, 132, 136);
    EXPECT_FLOAT_EQ(c.r, 126 / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}

}  // namespace
