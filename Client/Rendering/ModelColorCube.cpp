/*
 * Maps colours to texels of a 32-level RGB cube and builds the texture that holds them. UvSrgb and
 * Pixels must use the same layout, blue choosing a block of 32 columns, red the column inside it
 * and green the row.
 */
#include "Client/Rendering/ModelColorCube.h"

#include "Client/Rendering/PaletteTexture.h"

#include <algorithm>
#include <cmath>

namespace Fernvale::Client::Rendering::ModelColorCube {

int Quantize(float v) {
    const float level = std::nearbyint(v * 31.0f);
    if (!(level > 0.0f)) return 0;  // NaN as well
    // Compared as a float first, so huge values and infinity never reach the integer conversion.
    return level >= 31.0f ? 31 : static_cast<int>(level);
}

uint8_t Expand(int level) {
    // Level 16 gives 4080 / 31 = 131.6, hence byte 132.
    return static_cast<uint8_t>(std::nearbyint(static_cast<float>(std::clamp(level, 0, Levels - 1) * 255) / 31.0f));
}

glm::vec2 UvSrgb(const Engine::Render::Color& srgb) {
    const int column = Quantize(srgb.r) + 32 * Quantize(srgb.b);
    // The half steps aim at the texel's centre: white is column 31 + 32 x 31 = 1023, so u is
    // 1023.5 / 1024.
    return {(static_cast<float>(column) + 0.5f) / static_cast<float>(Width),
            (static_cast<float>(Quantize(srgb.g)) + 0.5f) / static_cast<float>(Height)};
}

glm::vec2 Uv(const Engine::Render::Color& linear) { return UvSrgb(linear.Srgb()); }

std::vector<Engine::Render::Color32> Pixels() {
    std::vector<Engine::Render::Color32> pixels(static_cast<size_t>(Width) * Height);
    for (int g = 0; g < Levels; ++g)
        for (int b = 0; b < Levels; ++b)
            for (int r = 0; r < Levels; ++r)
                pixels[static_cast<size_t>(g * Width + r + 32 * b)] = {Expand(r), Expand(g), Expand(b), 255};
    return pixels;
}

std::shared_ptr<Engine::Render::Texture> CreateTexture() { return PaletteTexture("Model colour cube", Width, Height, Pixels()); }

}  // namespace Fernvale::Client::Rendering::ModelColorCube
