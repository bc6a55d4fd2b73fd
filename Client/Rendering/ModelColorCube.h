#pragma once
// A 1024 x 32 texture holding every colour of a 32-level RGB cube, so one material draws any
// colour through a texture coordinate: the texel at column r + 32 b and row g (row 0 is v = 0)
// holds (Expand(r), Expand(g), Expand(b), 255).
#include <cstdint>
#include <vector>

#include <memory>

#include "Engine/Render/Math.h"
#include "Engine/Render/Texture.h"

namespace Fernvale::Client::Rendering::ModelColorCube {

inline constexpr int Levels = 32;
inline constexpr int Width = 1024;
inline constexpr int Height = 32;

// The nearest level to v x 31, ties to even, clamped to 0..31.
int Quantize(float v);
// The byte of a level: the nearest integer to level x 255 / 31.
uint8_t Expand(int level);
// The texel centre of an sRGB colour (alpha ignored).
glm::vec2 UvSrgb(const Engine::Render::Color& srgb);
// The same for a linear colour.
glm::vec2 Uv(const Engine::Render::Color& linear);
// A new sRGB texture of the texels, sampled by point without mipmaps, uploaded and released
// from main memory; materials of the nature meshes carry it.
std::shared_ptr<Engine::Render::Texture> CreateTexture();
// The 32,768 texels, index = row x 1024 + column.
std::vector<Engine::Render::Color32> Pixels();

}  // namespace Fernvale::Client::Rendering::ModelColorCube
