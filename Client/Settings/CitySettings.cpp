/*
 * Describes the city's look and motion settings as one constant table, from models and roads
 * through citizens to the finishing bounce and chimney smoke. A row holds a group heading, the
 * field's name, its lower and upper bound, and a description. Headings stand on the first row of a
 * group, so the order of the rows decides which group a field falls under. The values themselves
 * are neither read nor changed here.
 */
#include "Client/Settings/CitySettings.h"

namespace Fernvale::Client::Settings {

// Returns a view of static storage: it stays valid for the whole run, and repeated calls give the
// same rows.
std::span<const SettingsField> CitySettings::Fields() {
    // The bounds carry meaning, so check the descriptions before changing one. The floors of
    // finishBounce and smokeInterval must stay 0, the value that turns each effect off, while
    // cobbleSize must stay above 0 because it is a spacing. With a road tile of 0.5 units, its
    // range of 0.05 to 0.3 runs from ten stones across a tile to fewer than two. The ceiling of
    // cobbleShade is 0.4, and since the earth darkens twice as much, that reaches 0.8. A
    // finishBounceSpeed of 40 radians a second is about 6.4 swings a second.
    static constexpr SettingsField fields[] = {
        {"Models", "modelMargin", {}, {}, "World units left clear between a model and the edge of its footprint."},
        {"", "modelFrontYaw", {}, {},
         "Turns a model's front (+z, glTF's forward) to face front-left at rotation 0. Applies to buildings spawned after the change."},
        {"", "constructionStartHeight", 0, 1, "How tall a building starts as it begins construction, as a share of its height."},
        {"Color (separate from the terrain and foliage)", "buildingSaturation", 0, 2,
         "How colorful buildings are: 0 is grey, 1 is as authored, above 1 pushes colors further."},
        {"", "roadSaturation", 0, 2, "How colorful roads and paths are."},
        {"Roads", "roadDrawing", {}, {}, ""},
        {"Generated cobble (live)", "cobbleSize", 0.05f, 0.3f, "World units from one stone to the next. A road tile is half a unit."},
        {"", "cobbleGap", 0, 0.4f, "The gap between stones, as a share of a stone: small is tight."},
        {"", "cobbleJitter", 0, 0.45f, "How far stones stray from an even honeycomb: 0 is regular."},
        {"", "cobbleRounding", 0.01f, 0.2f, "How round the stones' corners are."},
        {"", "cobbleSizeVariation", 0, 0.3f, "How much smaller some stones are than others."},
        {"", "cobbleRelief", 0, 1, "How far stones stand out of the ground: the strength of the normal map."},
        {"", "cobbleShade", 0, 0.4f, "How much stones darken toward their rims, and the earth beside them twice as much."},
        {"", "cobbleFalloff", 0, 0.5f, "World units in from the road's edge over which the stones sink away to nothing."},
        {"", "cobbleWobble", 0, 0.15f, "How far the paving's edge wavers, in world units."},
        {"", "roadCornerRadius", 0, 0.5f, "How far the road's outside corners are rounded, in tiles."},
        {"", "cobbleVariation", 0, 0.3f, "How much stones of one tone differ in brightness."},
        {"", "cobbleLight", {}, {}, ""},
        {"", "cobbleMid", {}, {}, ""},
        {"", "cobbleDark", {}, {}, ""},
        {"", "cobbleBed", {}, {}, "The earth the stones are bedded in."},
        {"Road pieces", "roadSurface", {}, {},
         "Path pieces for roads: Auto lays cobble beside buildings, at junctions and across plazas, dirt elsewhere."},
        {"", "cobbleReach", {}, {}, "With Auto: how many tiles from a building a road is still cobbled."},
        {"Moving", "heldLift", {}, {}, "How far a building is lifted off the ground while it is carried, in world units."},
        {"", "moveGlide", {}, {},
         "Seconds for a building to close most of the distance to a new spot: tile to tile under the finger, and back after a refused move."},
        {"Timers", "timerHeight", {}, {}, "How high above a building's footprint its construction timer floats, in world units."},
        {"Citizens (live)", "citizenOutdoorLimit", 0, 80,
         "Maximum residents outdoors at once; smaller towns use about a third of their population. Lowering this lets current outings finish before new departures."},
        {"", "citizenDepartureSpacing", 0.2f, 5, "Minimum seconds between residents leaving home, so households do not empty at once."},
        {"", "citizenInitialSpread", 10, 180,
         "Seconds over which residents' initial plans are spread. A visual warmup opens the city with some outings already underway."},
        {"Finishing (live)", "finishBounce", 0, 0.4f,
         "How far a building squashes the moment it's built, as a share of its height. 0 turns the bounce off."},
        {"", "finishBounceDamping", 1, 20, "How fast the bounce settles: higher stops sooner."},
        {"", "finishBounceSpeed", 4, 40, "How fast it springs, in radians a second."},
        {"Chimney smoke (live): puffs from working buildings with a chimney", "smokeInterval", 0, 5,
         "Seconds between puffs from one chimney, on average. 0 turns smoke off."},
        {"", "smokeSize", 0, 1, "A puff's size when it leaves the chimney, in world units (it grows as it rises)."},
        {"", "smokeRise", 0, 2, "How fast puffs rise, in world units a second."},
        {"", "smokeDrift", 0, 1, "How fast puffs drift with the wind, in world units a second."},
        {"", "smokeLife", 0.5f, 6, "How long a puff lasts, in seconds."},
        {"", "smokeBalls", 1, 5, "Balls in one puff: more makes a fuller, cloudier puff."},
    };
    // The array converts to a span that takes its length from the array, so a new row needs no
    // count updated.
    return fields;
}

}  // namespace Fernvale::Client::Settings
