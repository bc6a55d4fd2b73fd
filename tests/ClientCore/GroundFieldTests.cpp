/*
 * Holds GroundField's noise, warp, water and biome lookups, and DistanceField's distance and blur
 * passes, to fixed numbers. Most GroundField tests build a small field, often through Land, and
 * then query it at float positions or by flat tile index. Both halves store a square grid as
 * column + row * width. A field is built whole and only read afterwards, while the DistanceField
 * functions overwrite the vector they are given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "Client.Core/DistanceField.h"
#include "Client.Core/GroundField.h"
#include "Engine/Core/Exceptions.h"

namespace {

using namespace Fernvale::Client::Core;
using Engine::ArgumentException;
using Engine::ArgumentOutOfRangeException;

// A span x span field of biome 0 land with the given water tiles.
GroundField Land(int32_t span, std::initializer_list<std::pair<int, int>> waterTiles, int32_t origin = 0) {
    std::vector<bool> water(static_cast<size_t>(span * span), false);
    // Tiles are given relative to the origin, so in a span of 7 the tile (3, 3) sets flag 3 + 3 *
    // 7 = 24 wherever the field lies.
    for (auto [i, j] : waterTiles) water[static_cast<size_t>(i + j * span)] = true;
    return GroundField(origin, origin, span, std::vector<uint8_t>(static_cast<size_t>(span * span), 0), water);
}

TEST(GroundField, FloatArithmeticMatchesTheReferenceValues) {
    // EXPECT_EQ allows no tolerance on floats, so even reordering the arithmetic behind these
    // values can fail the test.
    EXPECT_EQ(GroundField::Noise(1.3f, 2.7f), 0.2568572759628296f);
    EXPECT_EQ(GroundField::Noise(-5.25f, 100.5f), 0.4759232997894287f);
    float wx = 0, wz = 0;
    GroundField::Warp(3.6f, -1.2f, wx, wz);
    EXPECT_EQ(wx, 3.562225341796875f);
    EXPECT_EQ(wz, -1.3363478183746338f);

    // Origin (-2, -2), span 4: columns 0-1 biome 0, columns 2-3 biome 1, water at (2, 3) and (3, 3).
    std::vector<uint8_t> biomes(16);
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) biomes[static_cast<size_t>(i + j * 4)] = i >= 2 ? 1 : 0;
    std::vector<bool> water(16, false);
    // 14 is 2 + 3 * 4 and 15 is 3 + 3 * 4. With the origin at -2 these are world tiles (0, 1) and
    // (1, 1), so the case at (1.5, 1.5) lies inside the second one and reads the most water.
    water[14] = water[15] = true;
    const GroundField field(-2, -2, 4, biomes, water);
    struct Case {
        float x, z, water;
        int32_t biome;
    };
    const Case cases[] = {
        {-0.1f, -0.1f, 0.0f, 0},       {0.3f, 0.6f, 0.13319183886051178f, 1},
        {-1.7f, 1.9f, 0.0f, 0},        {1.5f, 1.5f, 0.9135241508483887f, 1},
        {0.9f, 1.2f, 0.7125831842422485f, 1}, {-0.05f, 0.4f, 0.03158032149076462f, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(field.WaterAt(c.x, c.z), c.water) << c.x << "," << c.z;
        EXPECT_EQ(field.BiomeAt(c.x, c.z), c.biome) << c.x << "," << c.z;
    }
}

TEST(GroundField, LoneWaterTileIsARoundPondOfRadius038) {
    const GroundField field = Land(7, {{3, 3}});
    EXPECT_TRUE(field.IsLone(3 + 3 * 7));
    EXPECT_EQ(field.WaterAt(3.5f, 3.5f), 1.0f);
    // Eight directions, 45 degrees apart, bracket the shoreline from both sides. For k = 0 the
    // points are (3.87, 3.5), which must be wet, and (3.89, 3.5), which must be dry.
    for (int k = 0; k < 8; ++k) {
        const float a = static_cast<float>(k) * std::numbers::pi_v<float> / 4.0f;
        EXPECT_TRUE(field.IsWater(3.5f + 0.37f * std::cos(a), 3.5f + 0.37f * std::sin(a))) << k;
        EXPECT_FALSE(field.IsWater(3.5f + 0.39f * std::cos(a), 3.5f + 0.39f * std::sin(a))) << k;
    }
    // One water tap alone never reaches the waterline.
    EXPECT_LE(Land(7, {{3, 3}, {3, 4}}).WaterAt(3.5f, 3.5f), 1.0f);
    EXPECT_FALSE(field.IsWater(3.5f, 4.2f));
}

TEST(GroundField, LoneMeansNoWaterAlongAnEdge) {
    const GroundField pair = Land(5, {{1, 1}, {2, 1}});
    EXPECT_FALSE(pair.IsLone(1 + 1 * 5));
    // These tiles touch only at a corner, which does not count as a shared edge, so both stay
    // lone.
    const GroundField diagonal = Land(5, {{1, 1}, {2, 2}});
    EXPECT_TRUE(diagonal.IsLone(1 + 1 * 5));
    EXPECT_TRUE(diagonal.IsLone(2 + 2 * 5));
    // A wet tile on the border is still lone: the missing neighbour beyond the grid must not count
    // as water.
    const GroundField edge = Land(5, {{0, 2}});
    EXPECT_TRUE(edge.IsLone(0 + 2 * 5));
    EXPECT_FALSE(edge.IsLone(1));  // land
    // -1 and 25 are the first indices on either side of the 25 tiles and must answer false.
    EXPECT_FALSE(edge.IsLone(-1));
    EXPECT_FALSE(edge.IsLone(25));
}

TEST(GroundField, BorderTilesContinueOutwardsAndAllWaterTakesTheFirstTap) {
    std::vector<uint8_t> biomes = {7, 7, 2, 2, 2, 2, 2, 2, 2};
    biomes[3] = biomes[6] = 7;  // the left column is biome 7
    const GroundField field(10, 10, 3, biomes, std::vector<bool>(9, false));
    // With the origin at 10, z = 11.5 falls in row 1, whose biomes are 7, 2, 2. Far to the left
    // the 7 carries on, far to the right the 2.
    EXPECT_EQ(field.BiomeAt(-50.0f, 11.5f), 7);
    EXPECT_EQ(field.BiomeAt(80.0f, 11.5f), 2);
    EXPECT_EQ(field.WaterAt(80.0f, 11.5f), 0.0f);
    const GroundField sea(0, 0, 3, std::vector<uint8_t>{4, 5, 5, 5, 5, 5, 5, 5, 5}, std::vector<bool>(9, true));
    EXPECT_FLOAT_EQ(sea.WaterAt(1.5f, 1.5f), 1.0f);
    // Only water around: the biome of tap 0, the tile below and left of the nearest.
    EXPECT_EQ(sea.BiomeAt(1.5f, 1.5f), 4);
    // Tap 0 is here the tile (1, 1) with biome 5. For the query above it is (0, 0), the one tile
    // with biome 4.
    EXPECT_EQ(sea.BiomeAt(2.5f, 2.5f), 5);
}

TEST(GroundField, ConstructorRefusesShapesThatDoNotFit) {
    try {
        // Empty vectors would match 0 * 0 tiles, so only the check on the span itself can refuse
        // this. The try blocks stand in for EXPECT_THROW because the parameter name and message
        // are read too.
        GroundField(0, 0, 0, {}, {});
        ADD_FAILURE();
    } catch (const ArgumentOutOfRangeException& e) {
        EXPECT_EQ(e.ParamName(), "span");
        EXPECT_EQ(e.Message(), "must be positive");
    }
    try {
        // One argument is wrong at a time, 8 biomes for 9 tiles here, so the name in the exception
        // is unambiguous.
        GroundField(0, 0, 3, std::vector<uint8_t>(8), std::vector<bool>(9));
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "biomes");
        EXPECT_EQ(e.Message(), "needs span \u00D7 span biomes");
    }
    try {
        GroundField(0, 0, 3, std::vector<uint8_t>(9), std::vector<bool>(10));
        ADD_FAILURE();
    } catch (const ArgumentException& e) {
        EXPECT_EQ(e.ParamName(), "water");
        EXPECT_EQ(e.Message(), "needs span \u00D7 span water flags");
    }
}

TEST(DistanceField, EuclideanMatchesTheNearestSourceExactly) {
    constexpr int32_t n = 9;
    const std::pair<int, int> sources[] = {{1, 1}, {7, 2}, {4, 8}};
    // Seeds are squared distances: 0 at a source and a huge value elsewhere. The huge value must
    // exceed any real one, which on this grid is at most 8 * 8 + 8 * 8 = 128.
    std::vector<float> d(n * n, 1e12f);
    for (auto [x, y] : sources) d[static_cast<size_t>(y * n + x)] = 0.0f;
    DistanceField::Euclidean(d, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            int best = std::numeric_limits<int>::max();
            for (auto [sx, sy] : sources) best = std::min(best, (x - sx) * (x - sx) + (y - sy) * (y - sy));
            // The squared distance is a small whole number that a float holds exactly, so the
            // roots can be compared without tolerance. At (0, 0) the nearest source is (1, 1),
            // giving the root of 2.
            EXPECT_EQ(d[static_cast<size_t>(y * n + x)], std::sqrt(static_cast<float>(best))) << x << "," << y;
        }
    }
}

TEST(DistanceField, SingleSourceGivesFiveAtThreeFourAndNoSourceKeepsTheSeed) {
    std::vector<float> d(100, 1e12f);
    d[0] = 0.0f;
    DistanceField::Euclidean(d, 10);
    EXPECT_EQ(d[4 * 10 + 3], 5.0f);
    std::vector<float> none(16, 1e12f);
    DistanceField::Euclidean(none, 4);
    // With no source the seed survives and only the final root is taken: the root of 1e12 is 1e6.
    for (float v : none) EXPECT_NEAR(v, 1e6f, 1.0f);
    std::vector<float> empty;
    DistanceField::Euclidean(empty, 0);
    EXPECT_THROW(DistanceField::Euclidean(none, 5), ArgumentException);
}

TEST(DistanceField, BlurKeepsAConstantFieldAndSpreadsAPeak) {
    std::vector<float> flat(25, 5.0f);
    DistanceField::Blur(flat, 5);
    for (float v : flat) EXPECT_EQ(v, 5.0f);
    std::vector<float> peak(9, 0.0f);
    peak[4] = 16.0f;
    DistanceField::Blur(peak, 3);
    // Weights of 1, 2, 1 over 4 along each axis leave 16 * 4 / 16 at the centre, 16 * 2 / 16
    // beside it and 16 * 1 / 16 at the corner.
    EXPECT_EQ(peak[4], 4.0f);
    EXPECT_EQ(peak[1], 2.0f);
    EXPECT_EQ(peak[0], 1.0f);
    // A corner sees itself four times through the clamped edges.
    std::vector<float> corner(9, 0.0f);
    corner[0] = 16.0f;
    DistanceField::Blur(corner, 3);
    // Clamping gives the corner 1 + 2 of the 4 parts on each axis, so 16 * 3/4 * 3/4 = 9.
    EXPECT_EQ(corner[0], 9.0f);
}

}  // namespace
