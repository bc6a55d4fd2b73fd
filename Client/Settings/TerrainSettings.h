#pragma once
// The terrain's look: ground colour and detail styles, the ground's extent, water and shore,
// scenery spacing and sizes, wind and the server's foliage ("Settings/TerrainSettings"). The
// groups marked live are read again while the game runs.
#include <cstdint>
#include <memory>
#include <span>

#include "Client/Settings/SettingsField.h"
#include "Engine/Render/Math.h"
#include "Engine/Render/Texture.h"

namespace Fernvale::Client::Settings {

struct TerrainSettings {
    enum class GroundStyle { Flat = 0, Painted = 1, Tufts = 2, Clover = 3, Lawn = 4, Brush = 5 };

    // The values of each ground style, kept apart so switching styles loses none.
    struct PaintedLook {
        std::shared_ptr<Engine::Render::Texture> texture;
        float tilesPerRepeat = 2;
        static std::span<const SettingsField> Fields();
    };
    struct TuftsLook {
        float cellsPerTile = 3;
        float density = 0.65f;
        float size = 0.3f;
        float lineWidth = 0.045f;
        int32_t blades = 3;
        float shade = 0.42f;
        static std::span<const SettingsField> Fields();
    };
    struct CloverLook {
        float cellsPerTile = 3;
        float density = 0.55f;
        float size = 0.22f;
        float light = 0.22f;
        float dark = 0.24f;
        static std::span<const SettingsField> Fields();
    };
    struct LawnLook {
        float squareTiles = 4;
        float light = 0.09f;
        float dark = 0.09f;
        static std::span<const SettingsField> Fields();
    };
    struct BrushLook {
        float detail = 2.1f;
        float stretch = 4.6f;
        float coverage = 0.8f;
        float light = 0.13f;
        float dark = 0.18f;
        static std::span<const SettingsField> Fields();
    };

    // Color (live; on top of ToonSettings' saturation, separate from buildings and roads)
    float groundSaturation = 1;
    float foliageSaturation = 1;
    // Ground detail (live: switch styles while the game runs)
    GroundStyle groundStyle = GroundStyle::Flat;
    float detailStrength = 1;
    PaintedLook painted;
    TuftsLook tufts;
    CloverLook clover;
    LawnLook lawn;
    BrushLook brush;
    // Ground
    int32_t skirt = 48;
    int32_t detailTiles = 24;
    float overlayFade = 0.2f;
    // Water
    float waterHeight = -0.04f;
    float seabedDepth = 0.3f;
    float shoreSlope = 0.1f;
    float shoreRange = 16;
    int32_t shoreDetail = 4;
    // Scenery spacing (world units at scale 1)
    float crownRadius = 0.65f;
    float crownGap = 0.95f;
    // Scenery sizes (scale: min, then min + range)
    glm::vec2 treeScale{0.8f, 0.45f};
    glm::vec2 bushScale{0.75f, 0.5f};
    glm::vec2 rockScale{0.7f, 0.7f};
    glm::vec2 pebbleScale{0.8f, 0.6f};
    // Wind (live: trees, bushes and grass sway; buildings and rocks stand still)
    float windStrength = 0.01f;
    float windSpeed = 1.2f;
    float gustStrength = 0.3f;
    float gustSpeed = 0.35f;
    // Server foliage (trees, pines, bushes, rocks: one per 2x2 block; applies at the next build)
    float foliageJitter = 0.35f;
    glm::vec2 bushesPerBlock{2, 3};
    float foliageRockSize = 1.6f;
    bool groundCoverInCity = true;
    // Distance from the water (the ground field's water weight; the waterline is about 0.62)
    float bushMaxWater = 0.45f;
    float pebbleMaxWater = 0.6f;

    // The chosen style's values as the terrain shader's three ground-detail vectors: a carries
    // the strength first; dark amounts come before light ones. Any other style value is Flat.
    void DetailVectors(glm::vec4& a, glm::vec4& b, glm::vec4& c) const;

    // Every field in order, as the editor shows it (the looks list their own).
    static std::span<const SettingsField> Fields();
};

}  // namespace Fernvale::Client::Settings
