#include "Client/Settings/TerrainSettings.h"

namespace Fernvale::Client::Settings {

void TerrainSettings::DetailVectors(glm::vec4& a, glm::vec4& b, glm::vec4& c) const {
    a = {detailStrength, 1, 0, 0};
    b = glm::vec4(0.0f);
    c = glm::vec4(0.0f);
    switch (groundStyle) {
        case GroundStyle::Painted: c = {0, 0, painted.tilesPerRepeat, 0}; break;
        case GroundStyle::Tufts:
            a = {detailStrength, tufts.cellsPerTile, tufts.density, tufts.size};
            b = {tufts.shade, 0, 0, 0};
            c = {tufts.lineWidth, static_cast<float>(tufts.blades), 0, 0};
            break;
        case GroundStyle::Clover:
            a = {detailStrength, clover.cellsPerTile, clover.density, clover.size};
            b = {clover.dark, clover.light, 0, 0};
            break;
        case GroundStyle::Lawn: b = {lawn.dark, lawn.light, lawn.squareTiles, 0}; break;
        case GroundStyle::Brush:
            a = {detailStrength, brush.detail, 0, 0};
            b = {brush.dark, brush.light, 0, brush.stretch};
            c = {0, 0, 0, brush.coverage};
            break;
        case GroundStyle::Flat: break;
    }
}

std::span<const SettingsField> TerrainSettings::Fields() {
    static constexpr SettingsField fields[] = {
        {"Color (live; on top of ToonSettings' saturation, separate from buildings and roads)", "groundSaturation", 0, 2,
         "Ground saturation: 0 is grey, 1 unchanged, 2 twice as vivid."},
        {"", "foliageSaturation", 0, 2, "Trees, bushes, rocks and pebbles: 0 is grey, 1 unchanged, 2 twice as vivid."},
        {"Ground detail (live: switch styles while the game runs)", "groundStyle", {}, {},
         "What is drawn over the biome color. Each style keeps its own values below."},
        {"", "detailStrength", 0, 1, "Fades the chosen style: 0 is flat ground, 1 the full look."},
        {"", "painted", {}, {}, ""},
        {"", "tufts", {}, {}, ""},
        {"", "clover", {}, {}, ""},
        {"", "lawn", {}, {}, ""},
        {"", "brush", {}, {}, ""},
        {"Ground", "skirt", {}, {}, "Tiles of scenery drawn around the city on each side."},
        {"", "detailTiles", {}, {},
         "Tiles past the city edge with detailed trees and pebbles (the pebbles thin out over its outer half). The camera never shows past it."},
        {"", "overlayFade", {}, {}, "Seconds for the placement overlay to fade in or out."},
        {"Water", "waterHeight", {}, {}, "The water plane's height in world units; land is at 0."},
        {"", "seabedDepth", 0.02f, 1,
         "How far the seabed lies below the water plane, in world units. Land is flat at 0; only the shore slopes."},
        {"", "shoreSlope", 0.01f, 0.3f,
         "How wide the shore slope is, in the ground field's water weight around the waterline (0.62): smaller is steeper."},
        {"", "shoreRange", {}, {}, "Shore distances are stored up to this many tiles; farther reads as open sea."},
        {"", "shoreDetail", 1, 8, "Texels per tile in the shore distance map: more makes smoother foam lines."},
        {"Scenery spacing (world units at scale 1)", "crownRadius", {}, {}, "How far a tree's crown reaches."},
        {"", "crownGap", 0.5f, 1.5f, "How close two crowns may come, as a share of their radii added: 1 is touching."},
        {"Scenery sizes (scale: min, then min + range)", "treeScale", {}, {}, ""},
        {"", "bushScale", {}, {}, ""},
        {"", "rockScale", {}, {}, ""},
        {"", "pebbleScale", {}, {}, ""},
        {"Wind (live: trees, bushes and grass sway; buildings and rocks stand still)", "windStrength", 0, 0.15f,
         "How far a point one world unit up leans, in world units. 0 stills the wind."},
        {"", "windSpeed", 0, 5, "How fast the scenery sways back and forth."},
        {"", "gustStrength", 0, 2, "How much the slow gusts add on top of the sway."},
        {"", "gustSpeed", 0, 2, "How fast gusts come and go."},
        {"Server foliage (trees, pines, bushes, rocks: one per 2\u00D72 block; applies at the next build)", "foliageJitter", 0, 0.8f,
         "How far a tree, pine or rock may sit from its block's middle, in tiles (a block is 2)."},
        {"", "bushesPerBlock", {}, {}, "Bushes in a bush block: from x to y."},
        {"", "foliageRockSize", 0.5f, 3, "Rocks fill a whole block, so they draw this much larger than the rock scale."},
        {"", "groundCoverInCity", {}, {}, "Grass, flowers and pebbles inside the city too (decoration only; hidden under anything placed)."},
        {"Distance from the water (the ground field's water weight; the waterline is about 0.62)", "bushMaxWater", 0, 1, ""},
        {"", "pebbleMaxWater", 0, 1, ""},
    };
    return fields;
}

std::span<const SettingsField> TerrainSettings::PaintedLook::Fields() {
    static constexpr SettingsField fields[] = {
        {"", "texture", {}, {}, "Tinted by the biome color: its white reads as the plain color, its marks darker."},
        {"", "tilesPerRepeat", 0.5f, 8, "Tiles one repeat of the texture covers."},
    };
    return fields;
}

std::span<const SettingsField> TerrainSettings::TuftsLook::Fields() {
    static constexpr SettingsField fields[] = {
        {"", "cellsPerTile", 0.5f, 8, "Grid cells per tile side; a cell holds at most one tuft."},
        {"", "density", 0, 1, "Share of cells with a tuft."},
        {"", "size", 0.05f, 0.6f, "Tuft height, as a share of a cell."},
        {"", "lineWidth", 0.01f, 0.12f, "Blade line width, as a share of a cell."},
        {"", "blades", 1, 3, ""},
        {"", "shade", 0, 0.8f, "How much darker than the ground a blade is."},
    };
    return fields;
}

std::span<const SettingsField> TerrainSettings::CloverLook::Fields() {
    static constexpr SettingsField fields[] = {
        {"", "cellsPerTile", 0.5f, 8, ""},
        {"", "density", 0, 1, "Share of cells with a speckle."},
        {"", "size", 0.03f, 0.45f, "Largest speckle radius, as a share of a cell."},
        {"", "light", 0, 0.8f, "How much lighter the light speckles are."},
        {"", "dark", 0, 0.8f, "How much darker the dark speckles are."},
    };
    return fields;
}

std::span<const SettingsField> TerrainSettings::LawnLook::Fields() {
    static constexpr SettingsField fields[] = {
        {"", "squareTiles", 1, 16, "Side of each checker square, in tiles."},
        {"", "light", 0, 0.4f, ""},
        {"", "dark", 0, 0.4f, ""},
    };
    return fields;
}

std::span<const SettingsField> TerrainSettings::BrushLook::Fields() {
    static constexpr SettingsField fields[] = {
        {"", "detail", 0.5f, 8, "How fine the streaks are: more makes more, smaller streaks."},
        {"", "stretch", 1, 12, "How much longer than wide a streak is."},
        {"", "coverage", 0, 1, "How much of the ground the streaks cover."},
        {"", "light", 0, 0.5f, ""},
        {"", "dark", 0, 0.5f, ""},
    };
    return fields;
}

}  // namespace Fernvale::Client::Settings
