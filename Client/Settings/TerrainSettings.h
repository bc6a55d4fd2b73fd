/*
 * Describes the terrain as default-initialised members, with a nested record for each ground style
 * that has values of its own. SettingsAsset loads the object once and runs JsonFields over it; the
 * reader goes down into a nested record when the JSON holds an object under its key, so a file may
 * give just some of its values. groundStyle picks the record that DetailVectors packs for the
 * shader, and the others wait unused until the style changes. Edits at run time reach listeners
 * only through Edited.
 */
#pragma once
// The terrain's look: ground colour and detail styles, the ground's extent, water and shore,
// scenery spacing and sizes, wind and the server's foliage ("Settings/TerrainSettings"). The
// groups marked live are read again while the game runs.
#include <cstdint>
#include <memory>
#include <string_view>

#include "Client/SettingsAsset.h"
#include "Engine/Render/Math.h"
#include "Engine/Render/Texture.h"

namespace Fernvale::Client::Settings {

class TerrainSettings final : public SettingsAsset<TerrainSettings> {
public:
    static constexpr std::string_view TypeName = "TerrainSettings";

    // Stored in files as the integer, so renumbering would change what existing files select. An
    // unlisted integer is cast as it is, and DetailVectors then leaves its flat defaults.
    enum class GroundStyle { Flat = 0, Painted = 1, Tufts = 2, Clover = 3, Lawn = 4, Brush = 5 };

    // The values of each ground style, kept apart so switching styles loses none.
    struct PaintedLook {
        // Assigned in code; a file cannot set it.
        std::shared_ptr<Engine::Render::Texture> texture;
        float tilesPerRepeat = 2;
        template <class Io, class Self>
        static void JsonFields(Io& io, Self& self) {
            io("texture", self.texture, {"Tinted by the biome color: its white reads as the plain color, its marks darker."});
            io("tilesPerRepeat", self.tilesPerRepeat, {"Tiles one repeat of the texture covers.", 0.5, 8});
        }
    };
    struct TuftsLook {
        // At 3 cells a side a tile has 9 cells, and a density of 0.65 fills about 6 of them.
        float cellsPerTile = 3;
        float density = 0.65f;
        float size = 0.3f;
        // Size and line width are shares of a cell, here a third of a tile: a tuft is 0.3 / 3 =
        // 0.1 tile high and a blade 0.015 tile wide. Raising cellsPerTile shrinks both.
        float lineWidth = 0.045f;
        // DetailVectors hands it to the shader as a float, since the vectors hold nothing else.
        int32_t blades = 3;
        float shade = 0.42f;
        template <class Io, class Self>
        static void JsonFields(Io& io, Self& self) {
            io("cellsPerTile", self.cellsPerTile, {"Grid cells per tile side; a cell holds at most one tuft.", 0.5, 8});
            io("density", self.density, {"Share of cells with a tuft.", 0, 1});
            io("size", self.size, {"Tuft height, as a share of a cell.", 0.05, 0.6});
            io("lineWidth", self.lineWidth, {"Blade line width, as a share of a cell.", 0.01, 0.12});
            io("blades", self.blades, {.min = 1, .max = 3});
            io("shade", self.shade, {"How much darker than the ground a blade is.", 0, 0.8});
        }
    };
    struct CloverLook {
        float cellsPerTile = 3;
        float density = 0.55f;
        // 0.22 of a cell is about 0.07 tile at 3 cells a side. The range ends at 0.45, below half
        // a cell, so a centred speckle cannot reach the cell's border.
        float size = 0.22f;
        float light = 0.22f;
        float dark = 0.24f;
        template <class Io, class Self>
        static void JsonFields(Io& io, Self& self) {
            io("cellsPerTile", self.cellsPerTile, {.min = 0.5, .max = 8});
            io("density", self.density, {"Share of cells with a speckle.", 0, 1});
            io("size", self.size, {"Largest speckle radius, as a share of a cell.", 0.03, 0.45});
            io("light", self.light, {"How much lighter the light speckles are.", 0, 0.8});
            io("dark", self.dark, {"How much darker the dark speckles are.", 0, 0.8});
        }
    };
    struct LawnLook {
        float squareTiles = 4;
        float light = 0.09f;
        float dark = 0.09f;
        template <class Io, class Self>
        static void JsonFields(Io& io, Self& self) {
            io("squareTiles", self.squareTiles, {"Side of each checker square, in tiles.", 1, 16});
            io("light", self.light, {.min = 0, .max = 0.4});
            io("dark", self.dark, {.min = 0, .max = 0.4});
        }
    };
    struct BrushLook {
        float detail = 2.1f;
        float stretch = 4.6f;
        float coverage = 0.8f;
        float light = 0.13f;
        float dark = 0.18f;
        template <class Io, class Self>
        static void JsonFields(Io& io, Self& self) {
            io("detail", self.detail, {"How fine the streaks are: more makes more, smaller streaks.", 0.5, 8});
            io("stretch", self.stretch, {"How much longer than wide a streak is.", 1, 12});
            io("coverage", self.coverage, {"How much of the ground the streaks cover.", 0, 1});
            io("light", self.light, {.min = 0, .max = 0.5});
            io("dark", self.dark, {.min = 0, .max = 0.5});
        }
    };

    float groundSaturation = 1;
    float foliageSaturation = 1;
    GroundStyle groundStyle = GroundStyle::Flat;
    float detailStrength = 1;
    PaintedLook painted;
    TuftsLook tufts;
    CloverLook clover;
    LawnLook lawn;
    BrushLook brush;
    int32_t skirt = 48;
    // Scenery reaches 48 tiles out but the detailed kind only 24, with the pebbles thinning out
    // from about tile 12 on. Neither field has a range, so keeping this one within skirt is up to
    // whoever edits them.
    int32_t detailTiles = 24;
    float overlayFade = 0.2f;
    float waterHeight = -0.04f;
    // Measured from the water plane, not from land: the seabed is at -0.04 - 0.3 = -0.34, and
    // moving waterHeight moves it too.
    float seabedDepth = 0.3f;
    float shoreSlope = 0.1f;
    float shoreRange = 16;
    // Sets the resolution of the distance map, not its reach: with shoreRange at 16, the stored
    // distances span 64 texels.
    int32_t shoreDetail = 4;
    float crownRadius = 0.65f;
    // Two trees of scale 1 may come within (0.65 + 0.65) * 0.95 = 1.235 units, so their crowns can
    // overlap slightly. A value above 1 leaves a gap between them.
    float crownGap = 0.95f;
    // y is added to x and is not the maximum: trees run from 0.8 to 0.8 + 0.45 = 1.25.
    glm::vec2 treeScale{0.8f, 0.45f};
    glm::vec2 bushScale{0.75f, 0.5f};
    glm::vec2 rockScale{0.7f, 0.7f};
    glm::vec2 pebbleScale{0.8f, 0.6f};
    float windStrength = 0.01f;
    float windSpeed = 1.2f;
    float gustStrength = 0.3f;
    float gustSpeed = 0.35f;
    // A block is 2 tiles wide, so its middle is 1 tile from each side: 0.35 keeps a plant between
    // 0.65 and 1.35, and the range's top of 0.8 still keeps its centre inside the block.
    float foliageJitter = 0.35f;
    // Unlike the scale pairs, y here is the upper end itself: 2 to 3 bushes, not 2 to 5. A file
    // needs a list of exactly two numbers.
    glm::vec2 bushesPerBlock{2, 3};
    // Multiplies the rock scale, so rocks in blocks come out between 1.6 * 0.7 = 1.12 and 1.6 *
    // 1.4 = 2.24.
    float foliageRockSize = 1.6f;
    bool groundCoverInCity = true;
    float bushMaxWater = 0.45f;
    // Both limits lie under the waterline's 0.62, which keeps bushes and pebbles on the land side;
    // the higher one lets pebbles come closer to the water than bushes.
    float pebbleMaxWater = 0.6f;

    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("groundSaturation", self.groundSaturation,
           {"Ground saturation: 0 is grey, 1 unchanged, 2 twice as vivid.", 0, 2,
            "Color (live; on top of ToonSettings' saturation, separate from buildings and roads)"});
        io("foliageSaturation", self.foliageSaturation,
           {"Trees, bushes, rocks and pebbles: 0 is grey, 1 unchanged, 2 twice as vivid.", 0, 2});
        io("groundStyle", self.groundStyle,
           {.description = "What is drawn over the biome color. Each style keeps its own values below.",
            .heading = "Ground detail (live: switch styles while the game runs)"});
        io("detailStrength", self.detailStrength, {"Fades the chosen style: 0 is flat ground, 1 the full look.", 0, 1});
        io("painted", self.painted, {});
        // A nested record: {"tufts": {"density": 0.8}} changes that one value, and a warning about
        // it names tufts.density. Anything but an object is logged and the record stays as it was.
        io("tufts", self.tufts, {});
        io("clover", self.clover, {});
        io("lawn", self.lawn, {});
        io("brush", self.brush, {});
        io("skirt", self.skirt, {.description = "Tiles of scenery drawn around the city on each side.", .heading = "Ground"});
        io("detailTiles", self.detailTiles,
           {"Tiles past the city edge with detailed trees and pebbles (the pebbles thin out over its outer half). The camera "
            "never shows past it."});
        io("overlayFade", self.overlayFade, {"Seconds for the placement overlay to fade in or out."});
        io("waterHeight", self.waterHeight,
           {.description = "The water plane's height in world units; land is at 0.", .heading = "Water"});
        io("seabedDepth", self.seabedDepth,
           {"How far the seabed lies below the water plane, in world units. Land is flat at 0; only the shore slopes.", 0.02, 1});
        io("shoreSlope", self.shoreSlope,
           {"How wide the shore slope is, in the ground field's water weight around the waterline (0.62): smaller is steeper.",
            0.01, 0.3});
        io("shoreRange", self.shoreRange, {"Shore distances are stored up to this many tiles; farther reads as open sea."});
        io("shoreDetail", self.shoreDetail, {"Texels per tile in the shore distance map: more makes smoother foam lines.", 1, 8});
        io("crownRadius", self.crownRadius,
           {.description = "How far a tree's crown reaches.", .heading = "Scenery spacing (world units at scale 1)"});
        io("crownGap", self.crownGap,
           {"How close two crowns may come, as a share of their radii added: 1 is touching.", 0.5, 1.5});
        io("treeScale", self.treeScale, {.heading = "Scenery sizes (scale: min, then min + range)"});
        io("bushScale", self.bushScale, {});
        io("rockScale", self.rockScale, {});
        io("pebbleScale", self.pebbleScale, {});
        io("windStrength", self.windStrength,
           {"How far a point one world unit up leans, in world units. 0 stills the wind.", 0, 0.15,
            "Wind (live: trees, bushes and grass sway; buildings and rocks stand still)"});
        io("windSpeed", self.windSpeed, {"How fast the scenery sways back and forth.", 0, 5});
        io("gustStrength", self.gustStrength, {"How much the slow gusts add on top of the sway.", 0, 2});
        io("gustSpeed", self.gustSpeed, {"How fast gusts come and go.", 0, 2});
        io("foliageJitter", self.foliageJitter,
           {"How far a tree, pine or rock may sit from its block's middle, in tiles (a block is 2).", 0, 0.8,
            "Server foliage (trees, pines, bushes, rocks: one per 2\u00D72 block; applies at the next build)"});
        io("bushesPerBlock", self.bushesPerBlock, {"Bushes in a bush block: from x to y."});
        io("foliageRockSize", self.foliageRockSize,
           {"Rocks fill a whole block, so they draw this much larger than the rock scale.", 0.5, 3});
        io("groundCoverInCity", self.groundCoverInCity,
           {"Grass, flowers and pebbles inside the city too (decoration only; hidden under anything placed)."});
        io("bushMaxWater", self.bushMaxWater,
           {.min = 0, .max = 1, .heading = "Distance from the water (the ground field's water weight; the waterline is about 0.62)"});
        io("pebbleMaxWater", self.pebbleMaxWater, {.min = 0, .max = 1});
    }

    // The chosen style's values as the terrain shader's three ground-detail vectors: a carries
    // the strength first; dark amounts come before light ones. Any other style value is Flat.
    void DetailVectors(glm::vec4& a, glm::vec4& b, glm::vec4& c) const;
};

}  // namespace Fernvale::Client::Settings
