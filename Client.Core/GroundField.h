#pragma once
// Smooth fields over the terrain's tile grid: a water weight and a biome that can be asked at any
// point (in tile units), with borders that wander (the point is displaced by low-frequency noise
// and the tiles blend with quadratic B-spline weights) and lone water tiles drawn as round ponds.
// The terrain shader repeats the same arithmetic, so every step is in 32-bit floats, in order.
#include <array>
#include <cstdint>
#include <vector>

namespace Fernvale::Client::Core {

class GroundField {
public:
    static constexpr float WarpAmount = 0.22f;
    static constexpr float WarpFrequency = 0.25f;
    static constexpr float PondRadius = 0.38f;
    static constexpr float Shore = 0.62f;  // the water weight of the waterline

    struct Tap {
        int32_t Biome = 0;
        bool Water = false;
        float Weight = 0;
    };

    // Tile (i, j) covers x from originX + i to originX + i + 1 and z likewise; biomes and water
    // flags are row-major, tile (i, j) at i + j x span.
    GroundField(int32_t originX, int32_t originZ, int32_t span, std::vector<uint8_t> biomes, std::vector<bool> water);

    float WaterAt(float x, float z) const;
    // Water beyond the waterline (exactly 0.62 is land).
    bool IsWater(float x, float z) const { return WaterAt(x, z) > Shore; }
    int32_t BiomeAt(float x, float z) const;
    // A water tile whose edge neighbours inside the grid are all land.
    bool IsLone(int32_t index) const;
    int32_t OriginX() const { return originX_; }
    int32_t OriginZ() const { return originZ_; }
    int32_t Span() const { return span_; }

    static void Warp(float x, float z, float& wx, float& wz);
    // Smooth value noise in 0 to 1.
    static float Noise(float x, float z);

private:
    // The nine blended tiles around the warped point, into this field's scratch taps.
    void Taps(float x, float z) const;
    float Pond(float x, float z) const;
    int32_t Clamp(float tile) const;
    static float Spline(int i, float t);
    static float Frac(float v);
    static float Hash(float x, float z);

    std::vector<uint8_t> biomes_;
    std::vector<uint8_t> water_;
    std::vector<uint8_t> lone_;
    int32_t originX_, originZ_, span_;
    mutable std::array<Tap, 9> taps_;
};

}  // namespace Fernvale::Client::Core
