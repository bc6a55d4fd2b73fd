/*
 * Answers water and biome queries from per-tile data that the constructor checks and stores once.
 * A query displaces its point with Warp, lets Taps collect nine weighted tiles around it, and then
 * sums those weights by water or by biome. WaterAt also takes the round shape from Pond, which
 * uses the point without displacement. The taps live in a mutable member that each query
 * overwrites, so const queries on one field must not run at the same time.
 */
#include "Client.Core/GroundField.h"

#include <cmath>
#include <string>

#include "Engine/Core/Exceptions.h"

namespace Fernvale::Client::Core {
namespace {

// floor(v) as a tile index, saturated so points far outside (or NaN) stay outside every grid.
int64_t FloorIndex(float v) {
    const float f = std::floor(v);
    // 2^50 lies beyond 1e15 and leaves ample room in 64 bits, so subtracting a 32-bit origin
    // cannot overflow. NaN fails the next comparison and takes the negative value.
    if (f >= 1e15f) return int64_t{1} << 50;
    if (!(f > -1e15f)) return -(int64_t{1} << 50);
    return static_cast<int64_t>(f);
}

}  // namespace

GroundField::GroundField(int32_t originX, int32_t originZ, int32_t span, std::vector<uint8_t> biomes,
                         std::vector<bool> water)
    : originX_(originX), originZ_(originZ), span_(span) {
    if (span <= 0) throw Engine::ArgumentOutOfRangeException("span", std::to_string(span), "must be positive");
    const uint64_t count = static_cast<uint64_t>(span) * static_cast<uint64_t>(span);
    if (biomes.size() != count) throw Engine::ArgumentException("needs span \u00D7 span biomes", "biomes");
    if (water.size() != count) throw Engine::ArgumentException("needs span \u00D7 span water flags", "water");
    biomes_ = std::move(biomes);
    water_.assign(water.begin(), water.end());
    // Worked out once here, so Pond needs only a lookup. Diagonal neighbours do not count: two
    // water tiles touching at a corner can both be lone.
    lone_.assign(count, 0);
    for (int32_t j = 0; j < span; ++j) {
        for (int32_t i = 0; i < span; ++i) {
            const size_t index = static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(span);
            if (!water_[index]) continue;
            // The grid's edge counts as land.
            const bool left = i > 0 && water_[index - 1];
            const bool right = i + 1 < span && water_[index + 1];
            const bool up = j > 0 && water_[index - static_cast<size_t>(span)];
            const bool down = j + 1 < span && water_[index + static_cast<size_t>(span)];
            lone_[index] = !(left || right || up || down);
        }
    }
}

float GroundField::Frac(float v) { return v - std::floor(v); }

float GroundField::Hash(float x, float z) {
    const float fx = Frac(x * 123.34f);
    const float fz = Frac(z * 456.21f);
    const float s = fx * (fx + 45.32f) + fz * (fz + 45.32f);
    return Frac((fx + s) * (fz + s));
}

float GroundField::Noise(float x, float z) {
    const float a = std::floor(x), b = std::floor(z);
    const float h00 = Hash(a, b), h10 = Hash(a + 1.0f, b), h01 = Hash(a, b + 1.0f), h11 = Hash(a + 1.0f, b + 1.0f);
    // The smoothstep weight has zero slope at 0 and 1, so neighbouring cells join without a
    // crease; 0.25 becomes 0.0625 * 2.5 = 0.15625.
    const float tx = x - a, sx = tx * tx * (3.0f - 2.0f * tx);
    const float tz = z - b, sz = tz * tz * (3.0f - 2.0f * tz);
    const float bottom = h00 + sx * (h10 - h00);
    const float top = h01 + sx * (h11 - h01);
    return bottom + sz * (top - bottom);
}

void GroundField::Warp(float x, float z, float& wx, float& wz) {
    wx = ((Noise(WarpFrequency * x, WarpFrequency * z) - 0.5f) * 2.0f) * WarpAmount + x;
    // The offset samples another part of the noise. Without it both axes would shift by the same
    // amount and points would only move diagonally. Each shift stays within about WarpAmount
    // tiles.
    wz = ((Noise(WarpFrequency * x + 17.31f, WarpFrequency * z + 17.31f) - 0.5f) * 2.0f) * WarpAmount + z;
}

float GroundField::Spline(int i, float t) {
    switch (i) {
        case 0: return (0.5f - t) * (0.5f - t) * 0.5f;
        case 1: return 0.75f - t * t;
        default: return (t + 0.5f) * (t + 0.5f) * 0.5f;
    }
}

int32_t GroundField::Clamp(float tile) const {
    const int64_t index = FloorIndex(tile);
    if (index < 0) return 0;
    if (index >= span_) return span_ - 1;
    return static_cast<int32_t>(index);
}

void GroundField::Taps(float x, float z) const {
    float wx = 0, wz = 0;
    Warp(x, z, wx, wz);
    // Subtracting a half puts tile centres on whole numbers, so cu is the nearest centre and tu
    // lies between -0.5 and 0.5. With origin 0 and wx = 2.25, u is 1.75, cu is 2 and tu is -0.25;
    // columns 1, 2 and 3 weigh 0.28125, 0.6875 and 0.03125, which add up to 1.
    const float u = wx - static_cast<float>(originX_) - 0.5f;
    const float cu = std::floor(u + 0.5f);
    const float tu = u - cu;
    const float v = wz - static_cast<float>(originZ_) - 0.5f;
    const float cv = std::floor(v + 0.5f);
    const float tv = v - cv;
    for (int r = 0; r < 3; ++r) {
        // Clamping repeats the edge tiles outwards, so points outside the grid still get nine
        // taps.
        const int32_t row = Clamp(cv - 1.0f + static_cast<float>(r));
        for (int c = 0; c < 3; ++c) {
            const int32_t column = Clamp(cu - 1.0f + static_cast<float>(c));
            const size_t index = static_cast<size_t>(column) + static_cast<size_t>(row) * static_cast<size_t>(span_);
            taps_[static_cast<size_t>(3 * r + c)] = {biomes_[index], water_[index] != 0, Spline(c, tu) * Spline(r, tv)};
        }
    }
}

float GroundField::Pond(float x, float z) const {
    const int64_t i = FloorIndex(x) - originX_, j = FloorIndex(z) - originZ_;
    if (i < 0 || j < 0 || i >= span_ || j >= span_) return 0.0f;
    if (!lone_[static_cast<size_t>(i + j * span_)]) return 0.0f;
    const float dx = x - std::floor(x) - 0.5f;
    const float dz = z - std::floor(z) - 0.5f;
    // 0.1444 is 0.38 squared: the value is 1 at the tile's centre, falls to Shore at PondRadius
    // from it and can be negative in the corners.
    return ((dx * dx + dz * dz) / -0.1444f + 1.0f) * PondRadius + Shore;
}

float GroundField::WaterAt(float x, float z) const {
    Taps(x, z);
    float sum = 0.0f;
    for (const Tap& tap : taps_)
        if (tap.Water) sum += tap.Weight;
    const float pond = Pond(x, z);
    // The larger one wins because blending alone can lose a lone tile: one tap weighs at most 0.75
    // * 0.75 = 0.5625, below Shore.
    return pond > sum ? pond : sum;
}

int32_t GroundField::BiomeAt(float x, float z) const {
    Taps(x, z);
    float best = -1.0f;
    int32_t biome = taps_[0].Biome;
    for (const Tap& candidate : taps_) {
        float sum = 0.0f;
        for (const Tap& tap : taps_)
            if (!tap.Water && tap.Biome == candidate.Biome) sum += tap.Weight;
        // The strict comparison gives ties to the earlier tap. When all nine are water every sum
        // is 0, which still beats -1, so the first tap's biome is returned.
        if (sum > best) {
            best = sum;
            biome = candidate.Biome;
        }
    }
    return biome;
}

bool GroundField::IsLone(int32_t index) const {
    return index >= 0 && static_cast<size_t>(index) < lone_.size() && lone_[static_cast<size_t>(index)] != 0;
}

}  // namespace Fernvale::Client::Core
