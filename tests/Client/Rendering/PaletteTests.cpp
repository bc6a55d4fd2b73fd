/*
 * Checks two generated colour textures, a small palette and a colour cube, through their pixels
 * and the coordinates that point into them. Both kinds of coordinate aim at the middle of a texel.
 * The last test goes the whole way round, from colour to coordinate to texel and back to colour.
 */
#include <gtest/gtest.h>

#include "Client/Rendering/ModelColorCube.h"
#include "Client/Rendering/PlaceholderPalette.h"

namespace {

using namespace Fernvale::Client::Rendering;
using Engine::Render::Color;
using Engine::Render::Color32;

TEST(PlaceholderPalette, TwentySwatchesThenMagentaAtCellCentres) {
    const auto pixels = PlaceholderPalette::Pixels();
    ASSERT_EQ(pixels.size(), 256u);
    EXPECT_EQ(pixels[0], (Color32{122, 168, 82, 255}));
    EXPECT_EQ(pixels[PlaceholderPalette::Crop], (Color32{214, 186, 92, 255}));
    for (size_t i = 20; i < pixels.size(); ++i) ASSERT_EQ(pixels[i], (Color32{255, 0, 255, 255})) << i;
    // The 256 pixels form a 16 by 16 grid, and half a cell is added to reach a centre: 1.5 / 16 =
    // 0.09375 and 15.5 / 16 = 0.96875.
    EXPECT_EQ(PlaceholderPalette::Uv(PlaceholderPalette::Window), glm::vec2(0.09375f, 0.09375f));
    EXPECT_EQ(PlaceholderPalette::Uv(PlaceholderPalette::Grass), glm::vec2(0.03125f, 0.03125f));
    EXPECT_EQ(PlaceholderPalette::Uv(PlaceholderPalette::Trunk), glm::vec2(0.96875f, 0.03125f));
}

TEST(ModelColorCube, LevelsRoundHalfToEvenAndExpandToTheByteTable) {
    EXPECT_EQ(ModelColorCube::Quantize(0.5f), 16);  // 15.5 rounds to the even 16
    EXPECT_EQ(ModelColorCube::Quantize(1.7f), 31);
    EXPECT_EQ(ModelColorCube::Quantize(-0.2f), 0);
    const uint8_t expanded[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,  90,  99,  107, 115, 123,
                                  132, 140, 148, 156, 165, 173, 181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
    for (int level = 0; level < 32; ++level) EXPECT_EQ(ModelColorCube::Expand(level), expanded[level]) << level;
}

TEST(ModelColorCube, CoordinatesLandOnTheTexelOfTheColour) {
    // White has level 31 in each channel: two of them share the column as 31 + 31 * 32 = 1023, and
    // the third picks row 31.
    EXPECT_EQ(ModelColorCube::UvSrgb({1, 1, 1, 1}), glm::vec2((31 + 992 + 0.5f) / 1024, 31.5f / 32));
    EXPECT_EQ(ModelColorCube::UvSrgb({0, 0, 0, 0}), glm::vec2(0.5f / 1024, 0.5f / 32));
    EXPECT_EQ(ModelColorCube::UvSrgb({2, -1, 5, 1}), ModelColorCube::UvSrgb({1, 0, 1, 1}));
    // Linear mid-grey is sRGB 0.735: level 23 on every channel.
    EXPECT_EQ(ModelColorCube::Uv({0.5f, 0.5f, 0.5f, 1}), ModelColorCube::UvSrgb({23 / 31.0f, 23 / 31.0f, 23 / 31.0f, 1}));

    const auto pixels = ModelColorCube::Pixels();
    ASSERT_EQ(pixels.size(), 32768u);
    const Color colour{0.3f, 0.6f, 0.9f, 1};
    const glm::vec2 uv = ModelColorCube::UvSrgb(colour);
    // The coordinate is a whole texel plus one half, so cutting off the fraction gives the index.
    const auto column = static_cast<size_t>(uv.x * ModelColorCube::Width);
    const auto row = static_cast<size_t>(uv.y * ModelColorCube::Height);
    const Color32 texel = pixels[row * ModelColorCube::Width + column];
    // Neighbouring levels lie about 8.2 bytes apart, so rounding can move a channel by about 4.1:
    // 0.3 becomes level 9, byte 74 instead of 76.5.
    EXPECT_NEAR(texel.r, 0.3f * 255, 4.2f);
    EXPECT_NEAR(texel.g, 0.6f * 255, 4.2f);
    EXPECT_NEAR(texel.b, 0.9f * 255, 4.2f);
    EXPECT_EQ(texel.a, 255);
}

}  // namespace
