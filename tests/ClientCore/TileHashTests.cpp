/*
 * Pins TileHash::Of to known hashes, negative coordinates included, and ties TileHash::Unit to the
 * low bits of the same hash.
 */
#include <gtest/gtest.h>

#include "Client.Core/TileHash.h"

namespace {

using namespace Fernvale::Client::Core;

TEST(TileHash, GoldenValuesTakeNegativeTilesAsTheirBitPatterns) {
    struct Case {
        int32_t x, y;
        uint32_t salt, hash;
    };
    const Case cases[] = {
        {0, 0, 0, 0u},
        {1, 0, 0, 2182377942u},
        {0, 1, 0, 3299714085u},
        {1, 2, 3, 2151121503u},
        {-1, -1, 7, 3943652951u},
        {123456, -987654, 0xFFFFFFFFu, 3651522662u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TileHash::Of(c.x, c.y, c.salt), c.hash) << c.x << "," << c.y << "," << c.salt;
        // Unit is the hash's low 24 bits over 2^24, a fraction a float holds exactly, so scaling
        // back loses nothing.
        EXPECT_EQ(TileHash::Unit(c.x, c.y, c.salt) * 16777216.0f, static_cast<float>(c.hash & 0xFFFFFFu));
    }
}

TEST(TileHash, UnitStaysBelowOne) {
    // Over 128 * 128 tiles the maximum must come close to 1 without reaching it.
    float largest = 0;
    for (int32_t y = -64; y < 64; ++y)
        for (int32_t x = -64; x < 64; ++x) largest = std::max(largest, TileHash::Unit(x, y, 99u));
    EXPECT_LT(largest, 1.0f);
    EXPECT_GT(largest, 0.999f);
}

}  // namespace
