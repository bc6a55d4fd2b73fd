/*
 * Puts together tree, rock, road and building models from LowPolyMesh shapes, each call filling a
 * fresh builder and returning its mesh. A building's look depends only on its id and size: Fnv
 * hashes the id, and separate bits of the hash choose the wall, the roof and the extra height.
 */
#include "Client/Rendering/PlaceholderMeshes.h"

#include <algorithm>
#include <string>

#include "Client/Rendering/LowPolyMesh.h"
#include "Engine/Core/Utf8.h"

namespace Fernvale::Client::Rendering::PlaceholderMeshes {

namespace Palette = PlaceholderPalette;

std::shared_ptr<Engine::Render::Mesh> Tree() {
    LowPolyMesh mesh;
    const glm::vec3 origin(0.0f);
    mesh.Prism(origin, 0.07f, 0.0f, 0.3f, 5, Palette::Trunk);
    // The leaves start at 0.25, below the trunk's top at 0.3, and the second cone starts inside
    // the first, so no gaps show.
    mesh.Cone(origin, 0.38f, 0.25f, 0.85f, 6, Palette::Leaf);
    mesh.Cone(origin, 0.28f, 0.6f, 1.15f, 6, Palette::LeafDark);
    return mesh.ToMesh("Tree");
}

std::shared_ptr<Engine::Render::Mesh> Rock() {
    LowPolyMesh mesh;
    const glm::vec3 origin(0.0f);
    mesh.Prism(origin, 0.25f, 0.0f, 0.18f, 5, Palette::Rock);
    // Same radius and side count as the prism, so the cone's ring meets the prism's top edge.
    mesh.Cone(origin, 0.25f, 0.18f, 0.32f, 5, Palette::Rock);
    return mesh.ToMesh("Rock");
}

std::shared_ptr<Engine::Render::Mesh> Road(Sdk::TileSize size) {
    LowPolyMesh mesh;
    const float w = static_cast<float>(size.W) / 2.0f, h = static_cast<float>(size.H) / 2.0f;
    mesh.Box({-w, 0.0f, -h}, {w, 0.07f, h}, Palette::Stone);
    return mesh.ToMesh("Road");
}

std::shared_ptr<Engine::Render::Mesh> Building(std::string_view definitionId, Sdk::TileSize size) {
    const int32_t width = size.W, height = size.H;
    const uint32_t h = Fnv(definitionId);
    // Bits 0-1 pick the wall and bits 8-9 the roof; bits 16-17 add 0 to 0.3 of height below.
    const int wall = Walls[h % 4], roof = Roofs[(h >> 8) % 4];
    const float w = static_cast<float>(width), d = static_cast<float>(height);
    const float m = static_cast<float>(std::min(width, height));
    const float hx = w * 0.5f - 0.12f, hz = d * 0.5f - 0.12f;

    LowPolyMesh mesh;
    const float wallHeight = m * 0.18f + 0.45f + static_cast<float>((h >> 16) & 3u) * 0.1f;
    mesh.Box({-hx, 0.0f, -hz}, {hx, wallHeight, hz}, wall);
    const float roofHeight = m * 0.15f + 0.35f;
    // The walls stand 0.12 inside the footprint and the roof reaches 0.08 past them, which leaves
    // 0.04 to the tile's edge. For one tile the walls end at 0.38 and the roof at 0.46.
    const float x0 = -hx - 0.08f, x1 = hx + 0.08f, z0 = -hz - 0.08f, z1 = hz + 0.08f;
    if (width == height) {
        mesh.Pyramid(x0, x1, z0, z1, wallHeight, wallHeight + roofHeight, roof);
    } else if (width > height) {
        mesh.GableX(x0, x1, z0, z1, wallHeight, wallHeight + roofHeight, roof);
    } else {
        mesh.GableZ(x0, x1, z0, z1, wallHeight, wallHeight + roofHeight, roof);
    }
    // Widened first so that the product cannot overflow. A 1 x 3 building has no chimney, a 2 x 2
    // one has.
    if (static_cast<int64_t>(width) * height > 3) {
        // The chimney starts inside the walls, which hides the bottom face that Box leaves out.
        mesh.Box({hx * 0.45f, wallHeight * 0.6f, hz * 0.35f},
                 {hx * 0.45f + 0.18f, roofHeight * 0.9f + wallHeight, hz * 0.35f + 0.18f}, Palette::StoneDark);
    }
    return mesh.ToMesh("Placeholder " + std::string(definitionId));
}

uint32_t Fnv(std::string_view text) {
    uint32_t h = 2166136261u;
    auto add = [&h](uint32_t unit) { h = (h ^ unit) * 16777619u; };
    size_t offset = 0;
    while (offset < text.size()) {
        const char32_t c = Engine::Utf8::Decode(text, offset);
        if (c > 0xFFFF) {
            // Characters above U+FFFF are hashed as their two surrogates: U+1F600 adds 0xD83D,
            // then 0xDE00.
            const uint32_t v = static_cast<uint32_t>(c) - 0x10000u;
            add(0xD800u + (v >> 10));
            add(0xDC00u + (v & 0x3FFu));
        } else {
            add(static_cast<uint32_t>(c));
        }
    }
    return h;
}

}  // namespace Fernvale::Client::Rendering::PlaceholderMeshes
