#pragma once
// The city's tile grid in the world: one tile is 0.5 world units; tile (x, y) covers world x from
// 0.5x to 0.5(x + 1) and world z from 0.5y to 0.5(y + 1) on the ground plane y = 0, so the grid's
// y axis is the world's z axis.
#include <cstdint>

#include "Engine/Render/Camera.h"
#include "Engine/Render/Math.h"
#include "Sdk/BuildingShape.h"

namespace Fernvale::Client::World::GridSpace {

inline constexpr float CellSize = 0.5f;
// The horizontal plane through the origin, normal up.
inline const Engine::Render::Plane GroundPlane{{0.0f, 1.0f, 0.0f}, 0.0f};

glm::vec3 TileCenter(int32_t x, int32_t y);
// The world centre of a footprint whose lowest tile is (x, y); callers pass the rotated footprint.
glm::vec3 FootprintCenter(int32_t x, int32_t y, Sdk::TileSize footprint);
float ToWorld(float tiles);
// A placement's turn: -90 degrees per step about the vertical axis.
glm::quat Rotation(int32_t rotation);
// Where the camera's ray through the screen point (pixels, bottom-left origin) meets the ground;
// false and the origin when the ray runs parallel to it or meets it behind the near plane.
bool ScreenToGround(const Engine::Render::Camera& camera, const glm::vec2& screenPoint, glm::vec3& worldPoint);
// The tile under the screen point, unchecked against any grid (tiles outside it, negative ones
// too, come back as they are); false and (0, 0) without a ground hit.
bool ScreenToTile(const Engine::Render::Camera& camera, const glm::vec2& screenPoint, int32_t& x, int32_t& y);

}  // namespace Fernvale::Client::World::GridSpace
