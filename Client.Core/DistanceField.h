#pragma once
// Distances on a square texel grid, in place on the caller's row-major array of size x size floats.
#include <cstdint>
#include <span>

namespace Fernvale::Client::Core::DistanceField {

// Replaces every value by the exact Euclidean distance, in texels, to the nearest texel that held
// 0. Sources hold 0 and every other texel a large finite value (infinity would break the
// envelope); a grid without sources keeps about the square root of that value.
void Euclidean(std::span<float> d, int32_t size);
// One pass of a 3 x 3 binomial blur; edge texels repeat outwards.
void Blur(std::span<float> d, int32_t size);

}  // namespace Fernvale::Client::Core::DistanceField
