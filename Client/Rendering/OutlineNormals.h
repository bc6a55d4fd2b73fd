#pragma once
// Smoothed normals for the toon outline, kept in texture channel 3: vertices that share a
// position (to a thousandth of a unit) share one outline normal, so the outline hull stays closed
// where flat faces meet.
#include <vector>

#include "Engine/Render/Math.h"

namespace Fernvale::Client::Rendering::OutlineNormals {

inline constexpr int Channel = 3;

// One normal per vertex: the normalised sum of the normals at its position, or its own normal
// where they cancel out.
std::vector<glm::vec3> Smooth(const std::vector<glm::vec3>& vertices, const std::vector<glm::vec3>& normals);

}  // namespace Fernvale::Client::Rendering::OutlineNormals
