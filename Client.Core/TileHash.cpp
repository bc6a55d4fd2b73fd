/*
 * Mixes tile coordinates and salt into repeatable bits, which Unit scales to a fraction.
 */
#include "Client.Core/TileHash.h"

namespace Fernvale::Client::Core::TileHash {

uint32_t Of(int32_t x, int32_t y, uint32_t salt) {
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + salt * 2246822519u;
    h ^= h >> 13;
    h *= 1274126177u;
    return h ^ (h >> 16);
}

float Unit(int32_t x, int32_t y, uint32_t salt) {
    // Masking to 24 bits keeps the conversion from rounding up to 1.
    return static_cast<float>(Of(x, y, salt) & 0xFFFFFFu) / 16777216.0f;
}

}  // namespace Fernvale::Client::Core::TileHash
