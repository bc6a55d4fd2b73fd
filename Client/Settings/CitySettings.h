/*
 * Gathers the tuning values of the city view as plain public members, where each initialiser is
 * the default. On first use SettingsAsset makes the one shared object and passes it through
 * JsonFields with a reader, which overwrites only members whose keys the JSON resource holds.
 * Numbers from the resource are clamped into the range listed there, while code may assign
 * anything. After changing a member at run time, the caller must call Edited so that listeners on
 * Changed apply it.
 */
#pragma once
// The city's look and feel: building models and colour, roads and the generated cobbles, moving,
// timers, citizens, the finishing bounce and chimney smoke ("Settings/CitySettings"). The groups
// marked live are read again while the game runs; the city view re-applies them on Changed.
#include <cstdint>
#include <string_view>

#include "Client/SettingsAsset.h"
#include "Engine/Render/Math.h"

namespace Fernvale::Client::Settings {

class CitySettings final : public SettingsAsset<CitySettings> {
public:
    // Becomes the last part of the resource path, so a rename without moving the resource leaves
    // the defaults in force with no warning.
    static constexpr std::string_view TypeName = "CitySettings";

    // Files store the integer, so the numbers must stay as they are: {"roadDrawing": 1} picks
    // Pieces. The reader casts the integer without comparing it with the enumerators, so code that
    // switches on it must expect other values too.
    enum class RoadDrawing { Generated = 0, Pieces = 1 };
    enum class RoadSurface { Auto = 0, Cobble = 1, Dirt = 2 };

    float modelMargin = 0.12f;
    float modelFrontYaw = -90;
    float constructionStartHeight = 0.15f;
    float buildingSaturation = 1;
    float roadSaturation = 1;
    RoadDrawing roadDrawing = RoadDrawing::Generated;
    // Against a road tile of 0.5 units the default puts about four stones along a tile side: 0.5 /
    // 0.12 is 4.2.
    float cobbleSize = 0.12f;
    float cobbleGap = 0.13f;
    // The default sits at the top of its range, so a file can only lower it: 0.6 is logged and
    // becomes 0.45.
    float cobbleJitter = 0.45f;
    float cobbleRounding = 0.08f;
    float cobbleSizeVariation = 0.1f;
    float cobbleRelief = 0.45f;
    // The earth takes twice this share, so the default darkens it by up to 0.28, and the range's
    // top of 0.4 gives 0.8, still short of black.
    float cobbleShade = 0.14f;
    float cobbleFalloff = 0.2f;
    float cobbleWobble = 0.06f;
    // Measured in tiles, unlike cobbleFalloff and cobbleWobble: with a half-unit tile, 0.4 is 0.2
    // world units.
    float roadCornerRadius = 0.4f;
    float cobbleVariation = 0.05f;
    // A file replaces a colour as a whole with exactly four numbers; a list of three is logged and
    // the default stays.
    Engine::Render::Color cobbleLight = Engine::Render::Color::FromBytes(222, 214, 198);
    Engine::Render::Color cobbleMid = Engine::Render::Color::FromBytes(198, 190, 175);
    Engine::Render::Color cobbleDark = Engine::Render::Color::FromBytes(172, 164, 152);
    Engine::Render::Color cobbleBed = Engine::Render::Color::FromBytes(128, 110, 90);
    RoadSurface roadSurface = RoadSurface::Auto;
    int32_t cobbleReach = 2;
    float heldLift = 0.35f;
    float moveGlide = 0.06f;
    float timerHeight = 2.4f;
    int32_t citizenOutdoorLimit = 24;
    float citizenDepartureSpacing = 1.2f;
    float citizenInitialSpread = 90;
    float finishBounce = 0.18f;
    float finishBounceDamping = 6;
    // One full swing takes 2π / 16, about 0.39 seconds.
    float finishBounceSpeed = 16;
    float smokeInterval = 0.9f;
    float smokeSize = 0.36f;
    float smokeRise = 0.45f;
    float smokeDrift = 0.12f;
    // Together with the speeds this sets a puff's reach: 0.45 * 2.2 is about 1 unit up and 0.12 *
    // 2.2 about 0.26 sideways. With a puff every 0.9 seconds, two or three from one chimney are in
    // the air at a time.
    float smokeLife = 2.2f;
    int32_t smokeBalls = 3;

    // Io is whatever visits the fields, such as SettingsReader, and Self is deduced so that a
    // visitor which only reads can also take a const object. The keys are the file format: after a
    // rename, the old key in a file is ignored without a warning. A heading holds until the next
    // field that has one, so moving a line may move a field to another group.
    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        // With no min or max named, the range stays infinite and a file's value is not clamped.
        io("modelMargin", self.modelMargin,
           {.description = "World units left clear between a model and the edge of its footprint.", .heading = "Models"});
        io("modelFrontYaw", self.modelFrontYaw,
           {"Turns a model's front (+z, glTF's forward) to face front-left at rotation 0. Applies to buildings spawned after "
            "the change."});
        io("constructionStartHeight", self.constructionStartHeight,
           {"How tall a building starts as it begins construction, as a share of its height.", 0, 1});
        io("buildingSaturation", self.buildingSaturation,
           {"How colorful buildings are: 0 is grey, 1 is as authored, above 1 pushes colors further.", 0, 2,
            "Color (separate from the terrain and foliage)"});
        io("roadSaturation", self.roadSaturation, {"How colorful roads and paths are.", 0, 2});
        io("roadDrawing", self.roadDrawing, {.heading = "Roads"});
        io("cobbleSize", self.cobbleSize,
           {"World units from one stone to the next. A road tile is half a unit.", 0.05, 0.3, "Generated cobble (live)"});
        io("cobbleGap", self.cobbleGap, {"The gap between stones, as a share of a stone: small is tight.", 0, 0.4});
        io("cobbleJitter", self.cobbleJitter, {"How far stones stray from an even honeycomb: 0 is regular.", 0, 0.45});
        io("cobbleRounding", self.cobbleRounding, {"How round the stones' corners are.", 0.01, 0.2});
        io("cobbleSizeVariation", self.cobbleSizeVariation, {"How much smaller some stones are than others.", 0, 0.3});
        io("cobbleRelief", self.cobbleRelief, {"How far stones stand out of the ground: the strength of the normal map.", 0, 1});
        io("cobbleShade", self.cobbleShade,
           {"How much stones darken toward their rims, and the earth beside them twice as much.", 0, 0.4});
        io("cobbleFalloff", self.cobbleFalloff,
           {"World units in from the road's edge over which the stones sink away to nothing.", 0, 0.5});
        io("cobbleWobble", self.cobbleWobble, {"How far the paving's edge wavers, in world units.", 0, 0.15});
        io("roadCornerRadius", self.roadCornerRadius, {"How far the road's outside corners are rounded, in tiles.", 0, 0.5});
        io("cobbleVariation", self.cobbleVariation, {"How much stones of one tone differ in brightness.", 0, 0.3});
        io("cobbleLight", self.cobbleLight, {});
        io("cobbleMid", self.cobbleMid, {});
        io("cobbleDark", self.cobbleDark, {});
        io("cobbleBed", self.cobbleBed, {"The earth the stones are bedded in."});
        io("roadSurface", self.roadSurface,
           {.description = "Path pieces for roads: Auto lays cobble beside buildings, at junctions and across plazas, dirt "
                           "elsewhere.",
            .heading = "Road pieces"});
        io("cobbleReach", self.cobbleReach, {"With Auto: how many tiles from a building a road is still cobbled."});
        io("heldLift", self.heldLift,
           {.description = "How far a building is lifted off the ground while it is carried, in world units.", .heading = "Moving"});
        io("moveGlide", self.moveGlide,
           {"Seconds for a building to close most of the distance to a new spot: tile to tile under the finger, and back after "
            "a refused move."});
        io("timerHeight", self.timerHeight,
           {.description = "How high above a building's footprint its construction timer floats, in world units.",
            .heading = "Timers"});
        io("citizenOutdoorLimit", self.citizenOutdoorLimit,
           {"Maximum residents outdoors at once; smaller towns use about a third of their population. Lowering this lets "
            "current outings finish before new departures.",
            0, 80, "Citizens (live)"});
        io("citizenDepartureSpacing", self.citizenDepartureSpacing,
           {"Minimum seconds between residents leaving home, so households do not empty at once.", 0.2, 5});
        io("citizenInitialSpread", self.citizenInitialSpread,
           {"Seconds over which residents' initial plans are spread. A visual warmup opens the city with some outings already "
            "underway.",
            10, 180});
        io("finishBounce", self.finishBounce,
           {"How far a building squashes the moment it's built, as a share of its height. 0 turns the bounce off.", 0, 0.4,
            "Finishing (live)"});
        io("finishBounceDamping", self.finishBounceDamping, {"How fast the bounce settles: higher stops sooner.", 1, 20});
        io("finishBounceSpeed", self.finishBounceSpeed, {"How fast it springs, in radians a second.", 4, 40});
        // Zero is inside the range and means off; a negative value from a file is clamped to 0 and
        // so turns smoke off too.
        io("smokeInterval", self.smokeInterval,
           {"Seconds between puffs from one chimney, on average. 0 turns smoke off.", 0, 5,
            "Chimney smoke (live): puffs from working buildings with a chimney"});
        io("smokeSize", self.smokeSize, {"A puff's size when it leaves the chimney, in world units (it grows as it rises).", 0, 1});
        io("smokeRise", self.smokeRise, {"How fast puffs rise, in world units a second.", 0, 2});
        io("smokeDrift", self.smokeDrift, {"How fast puffs drift with the wind, in world units a second.", 0, 1});
        io("smokeLife", self.smokeLife, {"How long a puff lasts, in seconds.", 0.5, 6});
        io("smokeBalls", self.smokeBalls, {"Balls in one puff: more makes a fuller, cloudier puff.", 1, 5});
    }
};

}  // namespace Fernvale::Client::Settings
