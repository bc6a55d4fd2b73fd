#pragma once
// Placeholder models built from low-poly shapes in the placeholder palette, one unit per tile,
// centred on the origin with the base at height 0.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "Client/Rendering/PlaceholderPalette.h"
#include "Engine/Render/Mesh.h"
#include "Sdk/BuildingShape.h"

namespace Fernvale::Client::Rendering::PlaceholderMeshes {

inline constexpr std::array<int, 4> Walls = {PlaceholderPalette::Wall, PlaceholderPalette::WallWhite,
                                             PlaceholderPalette::Stone, PlaceholderPalette::Wood};
inline constexpr std::array<int, 4> Roofs = {PlaceholderPalette::RoofRed, PlaceholderPalette::RoofBlue,
                                             PlaceholderPalette::RoofGreen, PlaceholderPalette::StoneDark};

// "Tree": a trunk and two leaf cones.
std::shared_ptr<Engine::Render::Mesh> Tree();
// "Rock": a low prism under a flat cone.
std::shared_ptr<Engine::Render::Mesh> Rock();
// "Road": a stone slab over the footprint.
std::shared_ptr<Engine::Render::Mesh> Road(Sdk::TileSize size);
// "Placeholder " + id: a house block whose wall and roof colours and extra wall height follow
// from the id's hash; roofed by aspect, with a chimney from four tiles up.
std::shared_ptr<Engine::Render::Mesh> Building(std::string_view definitionId, Sdk::TileSize size);
// FNV-1a over the text's UTF-16 code units.
uint32_t Fnv(std::string_view text);

}  // namespace Fernvale::Client::Rendering::PlaceholderMeshes
