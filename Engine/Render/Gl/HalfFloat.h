#pragma once
// 16-bit floats for the half-float fallback of 16-bit single-channel textures (values 0 to 1).
#include <cstdint>
#include <cstring>

namespace Engine::Render::Gl {

// Rounded to nearest; values too small for a normal half become 0, too large the largest half.
inline uint16_t ToHalf(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const auto sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127 + 15;
    if (exponent <= 0) return sign;
    if (exponent >= 31) return static_cast<uint16_t>(sign | 0x7BFFu);
    const uint32_t mantissa = (bits >> 13) & 0x3FFu;
    const uint32_t rounded = ((static_cast<uint32_t>(exponent) << 10) | mantissa) + ((bits >> 12) & 1u);
    return static_cast<uint16_t>(sign | (rounded > 0x7BFFu ? 0x7BFFu : rounded));
}

}  // namespace Engine::Render::Gl
