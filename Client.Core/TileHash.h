#pragma once
// The stable per-tile random value: a pure function of the tile and a salt, so per-tile
// variation looks the same on every run and every device.
#include <cstdint>

namespace Fernvale::Client::Core::TileHash {

// A 32-bit hash of x, y (as their 32-bit patterns) and the salt, in wrapping arithmetic.
uint32_t Of(int32_t x, int32_t y, uint32_t salt);
// The low 24 bits of Of as a fraction in 0 to 1, 1 excluded (exact in a float).
float Unit(int32_t x, int32_t y, uint32_t salt);

}  // namespace Fernvale::Client::Core::TileHash
