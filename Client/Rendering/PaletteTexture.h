#pragma once
// The texture of a palette laid out in texels: sRGB, sampled by point so every cell keeps its
// colour, clamped, without mipmaps, uploaded and released from main memory.
#include <memory>
#include <span>
#include <string>

#include "Engine/Render/Math.h"
#include "Engine/Render/Texture.h"

namespace Fernvale::Client::Rendering {

std::shared_ptr<Engine::Render::Texture> PaletteTexture(std::string name, int width, int height,
                                                        std::span<const Engine::Render::Color32> pixels);

}  // namespace Fernvale::Client::Rendering
