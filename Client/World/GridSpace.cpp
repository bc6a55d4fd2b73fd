/*
 * Converts tiles to world positions and screen points back to tiles. Picking runs from the screen
 * point through the camera's ray to a ground point and then to a tile, and both steps write their
 * outputs on failure too.
 */
#include "Client/World/GridSpace.h"

#include <cmath>
#include <limits>

#include "Engine/Scene/Transform.h"

namespace Fernvale::Client::World::GridSpace {
namespace {

using namespace Engine::Render;

// floor(v) as a 32-bit tile, saturated at the ends of the range.
int32_t FloorTile(float v) {
    const float f = std::floor(v);
    // 2147483520 is the largest float below 2^31; a cast beyond the int range would be undefined.
    // NaN fails the negated comparison below and becomes the minimum.
    if (f >= 2147483520.0f) return std::numeric_limits<int32_t>::max();
    if (!(f > -2147483520.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(f);
}

}  // namespace

glm::vec3 TileCenter(int32_t x, int32_t y) {
    return {(static_cast<float>(x) + 0.5f) * CellSize, 0.0f, (static_cast<float>(y) + 0.5f) * CellSize};
}

glm::vec3 FootprintCenter(int32_t x, int32_t y, Sdk::TileSize footprint) {
    // A 2 by 3 footprint at (4, 2) centres on x = (4 + 1) * 0.5 = 2.5 and z = (2 + 1.5) * 0.5 =
    // 1.75.
    return {(static_cast<float>(x) + static_cast<float>(footprint.W) * 0.5f) * 0.5f, 0.0f,
            (static_cast<float>(y) + static_cast<float>(footprint.H) * 0.5f) * 0.5f};
}

float ToWorld(float tiles) { return tiles * CellSize; }

glm::quat Rotation(int32_t rotation) { return Engine::Transform::Euler({0.0f, -90.0f * static_cast<float>(rotation), 0.0f}); }

bool ScreenToGround(const Camera& camera, const glm::vec2& screenPoint, glm::vec3& worldPoint) {
    const Ray ray = camera.ScreenPointToRay(screenPoint);
    const float d = glm::dot(ray.direction, GroundPlane.normal);
    if (!Approximately(d, 0.0f)) {
        // Solves the plane equation for t: from 10 units up, looking straight down, t = -10 / -1 =
        // 10.
        const float t = (-glm::dot(GroundPlane.normal, ray.origin) - GroundPlane.distance) / d;
        if (t > 0.0f) {
            worldPoint = ray.GetPoint(t);
            return true;
        }
    }
    worldPoint = glm::vec3(0.0f);
    return false;
}

bool ScreenToTile(const Camera& camera, const glm::vec2& screenPoint, int32_t& x, int32_t& y) {
    glm::vec3 point;
    if (!ScreenToGround(camera, screenPoint, point)) {
        x = y = 0;
        return false;
    }
    // Doubling divides by the cell size. Flooring, unlike truncation, puts x = -0.2 (doubled,
    // -0.4) in tile -1.
    x = FloorTile(point.x * 2.0f);
    y = FloorTile(point.z * 2.0f);
    return true;
}

}  // namespace Fernvale::Client::World::GridSpace
