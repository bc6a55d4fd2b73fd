#pragma once
// The 16 x 16 palette of the placeholder and procedural models: 20 named swatches, each at the
// centre of its own cell (swatch i at column i mod 16, row i div 16; row 0 is v = 0).
#include <array>
#include <vector>

#include <memory>

#include "Engine/Render/Math.h"
#include "Engine/Render/Texture.h"

namespace Fernvale::Client::Rendering::PlaceholderPalette {

inline constexpr int Size = 16;

inline constexpr int Grass = 0;
inline constexpr int GrassDark = 1;
inline constexpr int Dirt = 2;
inline constexpr int Sand = 3;
inline constexpr int Field = 4;
inline constexpr int Stone = 5;
inline constexpr int StoneDark = 6;
inline constexpr int Wood = 7;
inline constexpr int RoofRed = 8;
inline constexpr int RoofBlue = 9;
inline constexpr int RoofGreen = 10;
inline constexpr int Wall = 11;
inline constexpr int WallWhite = 12;
inline constexpr int Leaf = 13;
inline constexpr int LeafDark = 14;
inline constexpr int Trunk = 15;
inline constexpr int Marker = 16;
inline constexpr int Window = 17;
inline constexpr int Rock = 18;
inline constexpr int Crop = 19;

inline constexpr std::array<Engine::Render::Color32, 20> Named = {{
    {122, 168, 82, 255},  {94, 140, 66, 255},   {150, 118, 82, 255},  {214, 196, 142, 255}, {176, 152, 84, 255},
    {170, 168, 160, 255}, {118, 116, 112, 255}, {150, 104, 66, 255},  {186, 78, 62, 255},   {76, 108, 160, 255},
    {84, 130, 92, 255},   {226, 208, 170, 255}, {240, 236, 226, 255}, {84, 150, 74, 255},   {58, 112, 58, 255},
    {110, 78, 52, 255},   {255, 206, 64, 255},  {70, 82, 104, 255},   {136, 132, 126, 255}, {214, 186, 92, 255},
}};

// A new sRGB texture of the texels, sampled by point without mipmaps, uploaded and released
// from main memory; materials of the placeholder and procedural models carry it.
std::shared_ptr<Engine::Render::Texture> CreateTexture();
// The 256 texels, index = row x 16 + column: swatch i at index i, magenta everywhere else.
std::vector<Engine::Render::Color32> Pixels();
// The texture coordinate of the centre of the swatch's cell.
glm::vec2 Uv(int swatch);

}  // namespace Fernvale::Client::Rendering::PlaceholderPalette
