/*
 * Builds the point-sampled texture for models that have no art of their own, and the coordinates
 * that pick one swatch from it.
 */
#include "Client/Rendering/PlaceholderPalette.h"

#include "Client/Rendering/PaletteTexture.h"

namespace Fernvale::Client::Rendering::PlaceholderPalette {

std::vector<Engine::Render::Color32> Pixels() {
    std::vector<Engine::Render::Color32> pixels(Size * Size, Engine::Render::Color32{255, 0, 255, 255});
    std::copy(Named.begin(), Named.end(), pixels.begin());
    return pixels;
}

// The half steps to the middle of a cell; 0.0625 is 1 / Size, so swatch 17 gives (0.09375,
// 0.09375).
glm::vec2 Uv(int swatch) {
    return {(static_cast<float>(swatch % Size) + 0.5f) * 0.0625f, (static_cast<float>(swatch / Size) + 0.5f) * 0.0625f};
}

std::shared_ptr<Engine::Render::Texture> CreateTexture() { return PaletteTexture("Placeholder palette", Size, Size, Pixels()); }

}  // namespace Fernvale::Client::Rendering::PlaceholderPalette
