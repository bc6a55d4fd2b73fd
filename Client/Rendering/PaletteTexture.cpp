/*
 * Creates a point-sampled texture from a list of colours, one per texel, in row order.
 */
#include "Client/Rendering/PaletteTexture.h"

namespace Fernvale::Client::Rendering {

std::shared_ptr<Engine::Render::Texture> PaletteTexture(std::string name, int width, int height,
                                                        std::span<const Engine::Render::Color32> pixels) {
    using namespace Engine::Render;
    auto texture = Texture::Create(width, height, TextureFormat::RGBA8, false, true);
    texture->SetName(std::move(name));
    // The colours are handed over as raw bytes below, so each must be exactly four bytes with no
    // padding.
    static_assert(sizeof(Color32) == 4);
    texture->SetPixelData(std::span(reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size() * sizeof(Color32)));
    texture->SetFilter(FilterMode::Point);
    texture->SetWrap(WrapMode::Clamp);
    // Comes last, because it uploads the pixels and gives up the main-memory copy.
    texture->Apply(true);
    return texture;
}

}  // namespace Fernvale::Client::Rendering
