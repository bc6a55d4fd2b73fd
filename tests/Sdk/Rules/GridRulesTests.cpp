/*
 * Checks whether buildings may stand on a square grid of tiles, and whether a placement is the
 * last copy of a building that the catalog grants. MapOf turns rows of letters into a GroundMap,
 * Shapes holds the footprint and allowed ground per type, and At builds the placements already in
 * the city. Most placement tests hand these to GridRules::CanPlace, which answers with the first
 * rule that fails; CheckLayout does the same for a whole list of placements. Later tests call
 * GroundMap directly, then the shape map that a Catalog derives from its buildings, and lastly
 * BuildingRules.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "Sdk/GridRules.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;

// Serves as a coordinate and as a size, so that a sum such as x + width leaves the 32-bit range.
// The expected results hold only if such sums are made in a wider type or avoided.
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

// One character per tile, row y = rows[y]: 'L' land, 'W' water, '?' a biome the terrain does not
// describe.
GroundMap MapOf(std::initializer_list<std::string_view> rows) {
    // "ghost" is in the palette but missing from the biome list passed to FromTerrain, so its
    // tiles resolve to Ground::None.
    const std::vector<std::string> biomes = {"grass", "sea", "ghost"};
    std::vector<int32_t> tiles;
    // Tiles go into one flat list, row after row. The grid is square and takes its size from the
    // number of rows, so a row must have as many letters as there are rows; a shorter one would
    // shift the tiles of the rows below it.
    for (std::string_view row : rows)
        for (char c : row) tiles.push_back(c == 'L' ? 0 : c == 'W' ? 1 : 2);
    return GroundMap::FromTerrain(static_cast<int32_t>(rows.size()), biomes, tiles, {{"grass", false}, {"sea", true}});
}

// A shape that leaves out PlaceOn stands on land, which "hut" and "pier" rely on. Ground values
// are flags: the raft accepts a mix of land and water, while Ground::None accepts no tile.
const ShapeMap Shapes = {
    {"hut", {.Size = {1, 1}}},
    {"square", {.Size = {2, 2}}},
    {"farm", {.Size = {2, 3}}},
    {"buoy", {.Size = {1, 1}, .PlaceOn = Ground::Water}},
    {"raft", {.Size = {2, 1}, .PlaceOn = Ground::Land | Ground::Water}},
    {"ruin", {.Size = {1, 1}, .PlaceOn = Ground::None}},
    {"pier", {.Size = {1, 1}, .Coastal = true}},
};

// The type is a plain C string here, so a placement without a type or without an instance id has
// to be written out as a braced initializer, as some tests below do.
Placement At(const char* id, const char* type, int32_t x, int32_t y, int32_t rotation = 0, bool stashed = false) {
    return {.InstanceId = id, .DefinitionId = type, .X = x, .Y = y, .Rotation = rotation, .Stashed = stashed};
}

// Width and height swap whenever the rotation is odd, also below zero: in C++ -1 % 2 is -1, so a
// comparison with 1 would miss that case. Footprint takes such values as they come; refusing them
// is left to CanPlace.
TEST(GridRules, FootprintSwapsForOddRotations) {
    for (auto [rotation, expected] : {std::pair{0, TileSize{2, 3}}, {1, {3, 2}}, {2, {2, 3}}, {3, {3, 2}}, {-1, {3, 2}}})
        EXPECT_EQ(GridRules::Footprint({2, 3}, rotation), expected) << rotation;
    EXPECT_EQ(TileSize(2, 3).ToString(), "2x3");
    EXPECT_NE(TileSize(2, 3), TileSize(3, 2));
    EXPECT_EQ(std::hash<TileSize>{}({2, 3}), std::hash<TileSize>{}({2, 3}));
    // Unequal sizes could share a hash by right, but this one has to depend on the order of the
    // two numbers. A symmetric mix such as w ^ h would send 2x3 and 3x2 to the same bucket.
    EXPECT_NE(std::hash<TileSize>{}({2, 3}), std::hash<TileSize>{}({3, 2}));
}

TEST(GridRules, ReasonsComeInTheirOrderOfTesting) {
    const GroundMap ground = MapOf({"LLLL", "LLLL", "LLWW", "LLWW"});
    const std::vector<Placement> city = {At("a", "hut", 0, 0)};
    struct Case {
        const char* what;
        std::optional<std::string_view> type;
        int32_t x, y, rotation;
        std::string expected;
    };
    // The order is type, rotation, bounds, ground, overlap, and several cases break more than one
    // rule to prove it. The castle at (-1, -1) with rotation 7 fails the first three and reports
    // the type. The buoy at (0, 0) stands on land and on top of hut "a", and reports the ground.
    const Case cases[] = {
        {"no type", std::nullopt, 1, 1, 0, "unknown_building"},
        {"unknown type before the position", "castle", -1, -1, 7, "unknown_building"},
        {"rotation 2 before the bounds", "hut", -5, 9, 2, "invalid_position"},
        {"rotation -1", "hut", 1, 1, -1, "invalid_position"},
        {"bounds before the ground", "buoy", 3, 4, 0, "out_of_bounds"},
        {"ground before overlap", "buoy", 0, 0, 0, "unbuildable_terrain"},
        {"overlap", "hut", 0, 0, 1, "overlap"},
        {"allowed", "buoy", 3, 3, 0, "ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridRules::CanPlace(city, Shapes, ground, c.type, c.x, c.y, c.rotation, std::nullopt).ToString(),
                  c.expected)
            << c.what;
    EXPECT_EQ(GridRules::CanPlace(city, Shapes, ground, "hut", 0, 0, 0, std::nullopt),
              PlaceCheck::Fail(PlaceReason::Overlap));
    // Shares an edge with the hut at (0, 0) but no tile, so neighbours may touch.
    EXPECT_TRUE(GridRules::CanPlace(city, Shapes, ground, "hut", 1, 0, 0, std::nullopt).IsOk());
}

TEST(GridRules, BoundsFollowTheRotatedFootprint) {
    // With an empty city and land on the whole grid, the bounds are the one rule left that can
    // refuse these cases.
    const GroundMap ground = GroundMap::Neutral(10);
    struct Case {
        const char* type;
        int32_t x, y, rotation;
        bool inside;
    };
    // The farm is 2x3. At (8, 7) it covers x 8..9 and y 7..9, just inside a grid of 10; rotated it
    // is 3x2 and reaches x 10, outside. At (7, 8) the rotated farm covers x 7..9 and y 8..9 and
    // fits. For the hut at Max32, a 32-bit x + 1 would wrap to a negative number and pass a check
    // against the size.
    const Case cases[] = {
        {"square", 8, 8, 0, true},   {"square", 9, 8, 0, false},  {"square", 8, 9, 0, false},
        {"square", -1, 0, 0, false}, {"square", 0, -1, 0, false}, {"farm", 8, 7, 0, true},
        {"farm", 8, 7, 1, false},    {"farm", 7, 8, 1, true},     {"hut", Max32, Max32, 0, false},
        {"hut", 9, 9, 0, true},      {"hut", 10, 0, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridRules::CanPlace({}, Shapes, ground, c.type, c.x, c.y, c.rotation, std::nullopt).IsOk(), c.inside)
            << c.type << " at " << c.x << "," << c.y << " rotation " << c.rotation;
}

TEST(GridRules, AllowedGroundAndCoast) {
    const GroundMap ground = MapOf({
        "LLLLL",
        "LLLLL",
        "LLLLW",
        "LL?WW",
        "LLLWW",
    });
    struct Case {
        const char* type;
        int32_t x, y, rotation;
        bool fits;
    };
    // The ground is judged tile by tile. The raft at (3, 2) has land at x 3 and water at x 4, both
    // in its set, while at (1, 3) its second tile is the '?' at x 2 and refuses it. A coastal
    // building needs water in the ring around it besides allowed ground below: the pier at (3, 1)
    // finds it at (4, 2).
    const Case cases[] = {
        {"hut", 0, 0, 0, true},    {"hut", 4, 2, 0, false},   // land only
        {"buoy", 4, 4, 0, true},   {"buoy", 0, 0, 0, false},  // water only
        {"raft", 3, 2, 0, true},                              // land and water under one raft
        {"raft", 1, 3, 0, false},                             // never on a tile of unknown biome
        {"raft", 3, 3, 1, true},   {"ruin", 0, 0, 0, false},  // an empty list fits nowhere
        {"pier", 3, 1, 0, true},                              // water only diagonally
        {"pier", 0, 0, 0, false},                             // inland
        {"pier", 3, 2, 0, true},   {"pier", 4, 4, 0, false},  // a coastal land building stays on land
        {"pier", 2, 4, 0, true},                              // the coast at the grid's edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(GridRules::CanPlace({}, Shapes, ground, c.type, c.x, c.y, c.rotation, std::nullopt).IsOk(), c.fits)
            << c.type << " at " << c.x << "," << c.y;

    // No city terrain: land anywhere inside the grid, water and coast nowhere.
    const GroundMap neutral = GroundMap::Neutral(5);
    // Covers x 3..4 and y 2..4, which ends exactly at the edge of the grid of 5.
    EXPECT_TRUE(GridRules::CanPlace({}, Shapes, neutral, "farm", 3, 2, 0, std::nullopt).IsOk());
    EXPECT_TRUE(GridRules::CanPlace({}, Shapes, neutral, "raft", 0, 0, 0, std::nullopt).IsOk());
    // The pier stands on land here and fails for want of a coast. That has no reason of its own
    // and is reported as unbuildable terrain too.
    for (const char* type : {"buoy", "pier", "ruin"})
        EXPECT_EQ(GridRules::CanPlace({}, Shapes, neutral, type, 2, 2, 0, std::nullopt).Reason, "unbuildable_terrain")
            << type;
}

TEST(GridRules, OverlapSkipsStashedMovedAndUnknownPlacements) {
    const GroundMap ground = GroundMap::Neutral(10);
    // The castle has no entry in Shapes, hence no footprint to collide with, and the fourth
    // placement has no type to look up. Both leave their tiles free.
    const std::vector<Placement> city = {
        At("farm", "farm", 2, 2, 1),       // covers x 2..4, y 2..3
        At("stash", "square", 6, 6, 0, true),
        At("ghost", "castle", 0, 6),
        {.DefinitionId = std::nullopt, .X = 8, .Y = 0},
        At("hut", "hut", 8, 8),
    };
    struct Case {
        const char* what;
        const char* type;
        int32_t x, y;
        std::optional<std::string_view> ignore;
        bool ok;
    };
    // The hut at (4, 3) hits the farm only because the farm is rotated to 3x2; unrotated it would
    // cover x 2..3 and leave that tile free. The square at (4, 2) ignores "hut" and still meets
    // the farm at x 4, so the ignored id lifts a single placement and not the whole test.
    const Case cases[] = {
        {"left edge shared", "hut", 1, 2, std::nullopt, true},
        {"right edge shared", "hut", 5, 3, std::nullopt, true},
        {"top edge shared", "hut", 4, 4, std::nullopt, true},
        {"the rotated far corner", "hut", 4, 3, std::nullopt, false},
        {"a square over a corner", "square", 1, 1, std::nullopt, false},
        {"a stashed building does not block", "square", 6, 6, std::nullopt, true},
        {"a placement of an unknown type does not block", "square", 0, 6, std::nullopt, true},
        {"nor one without a type", "hut", 8, 0, std::nullopt, true},
        {"moving onto its own tiles", "farm", 2, 2, "farm", true},
        {"moving a building ignores only that one", "square", 4, 2, "hut", false},
        {"the ignored id compares exactly", "farm", 2, 2, "Farm", false},
    };
    // Rotation is 0 for all cases, so the farm moved onto its own tiles is tested as 2x3 although
    // it stands in the city as 3x2.
    for (const Case& c : cases)
        EXPECT_EQ(GridRules::CanPlace(city, Shapes, ground, c.type, c.x, c.y, 0, c.ignore).IsOk(), c.ok) << c.what;

    // An unknown type is never blocked either: it fails before the overlap test.
    EXPECT_EQ(GridRules::CanPlace(city, Shapes, ground, "castle", 2, 2, 0, std::nullopt).Reason, "unknown_building");
}

TEST(GridRules, CheckLayoutGivesTheFirstFailure) {
    const GroundMap ground = MapOf({"LLLL", "LLLL", "LLLW", "LLLL"});
    const auto check = [&](std::vector<Placement> layout) {
        return GridRules::CheckLayout(layout, Shapes, ground).ToString();
    };
    EXPECT_EQ(check({At("a", "hut", 0, 0), At("b", "farm", 1, 0, 1), At("c", "hut", 3, 3)}), "ok");
    EXPECT_EQ(check({At("a", "hut", 0, 0), At("b", "square", 0, 0)}), "overlap");
    // List order beats rule order: the second placement stands on the water at (3, 2) and is
    // reported, although the third has an unknown type, which is the earlier rule within one
    // placement.
    EXPECT_EQ(check({At("a", "hut", 0, 0), At("b", "hut", 3, 2), At("c", "castle", 1, 1)}), "unbuildable_terrain");
    EXPECT_EQ(check({At("a", "castle", 0, 0), At("b", "hut", 3, 2)}), "unknown_building");
    EXPECT_EQ(check({At("a", "hut", 9, 9, 0, true), At("b", "hut", 3, 2, 0, true)}), "ok");  // stashed: not checked
    EXPECT_EQ(check({{.DefinitionId = "hut", .X = 0, .Y = 0}}), "overlap");  // no instance id: meets itself
}

TEST(GroundMap, TilesComeFromThePaletteAndTheBiomes) {
    const std::vector<std::string> palette = {"grass", "sea", "mist"};
    // Tiles: land, water, a biome with no water entry, a negative index, an index past the
    // palette; the list stops before the grid's last tile.
    const std::vector<int32_t> tiles = {0, 1, 2, -1, 3, 0, 1, 0};
    // Eight tiles are given for a grid of nine. The missing last one reads as None instead of
    // being an error, just as an index outside the palette does.
    const GroundMap map = GroundMap::FromTerrain(3, palette, tiles, {{"grass", false}, {"sea", true}});
    EXPECT_EQ(map.Size(), 3);
    const Ground expected[3][3] = {{Ground::Land, Ground::Water, Ground::None},
                                   {Ground::None, Ground::None, Ground::Land},
                                   {Ground::Water, Ground::Land, Ground::None}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x) EXPECT_EQ(map.At(x, y), expected[y][x]) << x << "," << y;
    // Both axes need their own check. In a flat list (3, 0) would be index 3, which is the first
    // tile of the next row.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {Max32, 0}})
        EXPECT_EQ(map.At(x, y), Ground::None) << x << "," << y;

    const GroundMap neutral = GroundMap::Neutral(2);
    EXPECT_EQ(neutral.At(1, 1), Ground::Land);
    // At keeps to the bounds on a neutral map as well, unlike Fits, which accepts land there at
    // any position.
    EXPECT_EQ(neutral.At(2, 1), Ground::None);
}

TEST(GroundMap, FromTerrainReply) {
    // Biomes without an id are skipped; the later of two with one id wins.
    const auto reply = ReadText<TerrainReply>(R"({"gridSize": 2,
        "terrain": {"biomes": ["grass", "sea"], "tiles": [0, 1, 1, 0]},
        "biomes": [{"id": "sea"}, {"water": true}, {"id": "grass"}, {"id": "sea", "water": true}]})");
    // The first "sea" entry has no water flag and the second sets it, so water at (1, 0) shows
    // that the later entry won. "grass" has no flag either and reads as land.
    const GroundMap map = GroundMap::FromTerrain(&reply);
    EXPECT_EQ(map.At(0, 0), Ground::Land);
    EXPECT_EQ(map.At(1, 0), Ground::Water);
    EXPECT_EQ(map.At(0, 1), Ground::Water);

    const auto noTerrain = ReadText<TerrainReply>(R"({"gridSize": 6})");
    // A reply without a terrain block still supplies the grid size; the ground is then the same as
    // from Neutral.
    const GroundMap neutral = GroundMap::FromTerrain(&noTerrain);
    EXPECT_EQ(neutral.Size(), 6);
    EXPECT_EQ(neutral.At(5, 5), Ground::Land);
    EXPECT_FALSE(neutral.TouchesCoast(0, 0, 6, 6));

    // FAIL ends the test if nothing is thrown. An exception of another type passes the catch by
    // and fails the test as well.
    try {
        GroundMap::FromTerrain(nullptr);
        FAIL() << "no reply was accepted";
    } catch (const Engine::ArgumentNullException& e) {
        EXPECT_EQ(e.ParamName(), "reply");
    }
}

TEST(GroundMap, SizeMustBePositive) {
    const auto reply = ReadText<TerrainReply>(R"({"gridSize": 0, "terrain": {"biomes": ["grass"], "tiles": [0]}})");
    // Lambdas have distinct types; std::function lets them share one array. The last one holds the
    // reply by reference, so the reply must outlive the loop. It has a terrain block, so a size of
    // 0 is refused on that path too.
    const std::function<void()> makers[] = {
        [] { GroundMap::Neutral(0); },
        [] { GroundMap::Neutral(-3); },
        [] { GroundMap::FromTerrain(std::numeric_limits<int32_t>::min(), {}, {}, {}); },
        [&] { GroundMap::FromTerrain(&reply); },
    };
    for (const auto& make : makers) {
        // The try block sits inside the loop so that the remaining makers still run after one has
        // thrown. ADD_FAILURE, unlike FAIL, records the failure and lets the loop go on.
        try {
            make();
            ADD_FAILURE() << "a size of 0 or less was accepted";
        } catch (const Engine::ArgumentOutOfRangeException& e) {
            // The parameter is called "size" even where the number came from the reply's gridSize.
            EXPECT_EQ(e.ParamName(), "size");
            EXPECT_EQ(e.Message(), "must be positive");
        }
    }
}

TEST(GroundMap, FitsAndTouchesCoastOnTheirOwn) {
    const GroundMap map = MapOf({"LLL", "LWL", "LLL"});
    EXPECT_TRUE(map.Fits(Ground::Land, 0, 0, 3, 1));
    // The second row brings in the water at (1, 1), and one unsuitable tile is enough to refuse.
    EXPECT_FALSE(map.Fits(Ground::Land, 0, 0, 3, 2));
    EXPECT_TRUE(map.Fits(Ground::Land | Ground::Water, 0, 0, 3, 3));
    EXPECT_FALSE(map.Fits(Ground::Land, 2, 2, 2, 1));  // past the grid: None
    EXPECT_FALSE(map.Fits(Ground::Land, -1, 0, 1, 1));
    EXPECT_TRUE(map.Fits(Ground::None, 1, 1, 0, 5));  // no tiles: fits
    EXPECT_FALSE(map.Fits(Ground::Land, 0, 0, Max32, Max32));

    EXPECT_TRUE(map.TouchesCoast(0, 0, 1, 1));  // the water is the diagonal neighbour
    EXPECT_TRUE(map.TouchesCoast(1, 1, 1, 1));  // the footprint itself counts
    // Water alone is no coast, and tiles past the edge of the grid do not stand in for land.
    EXPECT_FALSE(MapOf({"WW", "WW"}).TouchesCoast(0, 0, 1, 1));
    // The ring around the 2x2 footprint ends at x 2 and y 2, one tile short of the water at (3,
    // 3). From (2, 2) in the next check the ring reaches it.
    EXPECT_FALSE(MapOf({"LLLL", "LLLL", "LLLL", "LLLW"}).TouchesCoast(0, 0, 2, 2));
    EXPECT_TRUE(MapOf({"LLLL", "LLLL", "LLLL", "LLLW"}).TouchesCoast(2, 2, 1, 1));
    EXPECT_TRUE(map.TouchesCoast(-5, -5, Max32, Max32));  // huge footprints scan only the grid
    // Max32 + Max32 wraps to -2 in 32 bits, which would move the far edge in front of the near
    // one.
    EXPECT_FALSE(map.TouchesCoast(Max32, Max32, Max32, Max32));

    EXPECT_TRUE(GroundMap::Neutral(3).Fits(Ground::Land, 5, 5, 9, 9));  // bounds are the caller's business
    EXPECT_FALSE(GroundMap::Neutral(3).Fits(Ground::Water, 0, 0, 1, 1));
}

TEST(CatalogShapes, BuiltOnceFromTheBuildings) {
    auto catalog = ReadText<Catalog>(R"({"buildings": {
        "hut": {"size": {"w": 1, "h": 2}},
        "dock": {"size": {"w": 2, "h": 1}, "placeOn": ["water", "land"], "coastal": true},
        "buoy": {"placeOn": ["water"]},
        "ruin": {"placeOn": []},
        "odd": {"size": null, "placeOn": ["Land", "lava", "water "]}
    }})");
    // The reference is kept across the edit below, so the map must stay in place for as long as
    // the catalog lives.
    const ShapeMap& shapes = catalog.Shapes();
    EXPECT_EQ(shapes.size(), 5u);
    // No placeOn at all means land, whereas the empty list of "ruin" means no ground.
    EXPECT_EQ(shapes.at("hut"), (BuildingShape{.Size = {1, 2}, .PlaceOn = Ground::Land}));
    EXPECT_EQ(shapes.at("dock"), (BuildingShape{{2, 1}, Ground::Land | Ground::Water, true}));
    EXPECT_EQ(shapes.at("buoy").PlaceOn, Ground::Water);
    EXPECT_EQ(shapes.at("ruin").PlaceOn, Ground::None);
    // "Land" differs in case, "water " has a trailing space and "lava" is no known ground, so none
    // of them adds a flag. The list is present, so the land default does not apply. A null size
    // becomes 0x0.
    EXPECT_EQ(shapes.at("odd"), (BuildingShape{.Size = {0, 0}, .PlaceOn = Ground::None}));  // matches are exact

    // The same map on every use; later edits of the buildings are not reflected.
    catalog.Buildings.Add("tower", {.Size = {3, 3}});
    // Comparing addresses shows that the stored map is handed out again; an equal map built anew
    // would fail here.
    EXPECT_EQ(&catalog.Shapes(), &shapes);
    EXPECT_FALSE(shapes.contains("tower"));
    // A copy builds its own from its own buildings.
    const Catalog copy = catalog;
    EXPECT_TRUE(copy.Shapes().contains("tower"));
    EXPECT_EQ(&catalog.Shapes(), &shapes);
}

// Opposite to the biomes in GroundMap::FromTerrain, where the later of two entries with one id
// counts.
TEST(CatalogShapes, TheFirstOfTwoBuildingsWithOneIdWins) {
    Catalog catalog;
    catalog.Buildings.Add("hut", {.Size = {1, 1}});
    catalog.Buildings.Add("hut", {.Size = {5, 5}});
    EXPECT_EQ(catalog.Shapes().at("hut").Size, TileSize(1, 1));
}

TEST(BuildingRules, ProtectsTheLastCopyOfAGrantedBuilding) {
    // The third grant has no id. It is there for the placement without a type below: two absent
    // ids must not count as a match.
    const auto catalog = ReadText<Catalog>(R"({"city": {"startingBuildings": [
        {"id": "hall", "level": 1, "count": 1}, {"id": "well", "level": 1, "count": 0}, {"level": 1, "count": 1}]}})");
    const auto city = [](std::vector<Placement> placements) { return CitySnapshot{.Placements = std::move(placements)}; };
    const CitySnapshot two = city({At("h1", "hall", 0, 0), At("h2", "hall", 5, 5, 0, true), At("w1", "well", 2, 2)});
    const CitySnapshot one = city({At("h1", "hall", 0, 0, 0, true), At("w1", "well", 2, 2)});
    const CitySnapshot noType = city({{.InstanceId = "x"}});

    // The other hall is stashed but still exists, so this one is not the last. The placement
    // pointers lead into the snapshots' own vectors, which must stay unchanged meanwhile.
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(&catalog, &two, &two.Placements[0]));
    EXPECT_TRUE(BuildingRules::IsLastCoreBuilding(&catalog, &one, &one.Placements[0]));  // stashed counts as a copy
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(&catalog, &one, &one.Placements[1]));  // granted 0 times
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(&catalog, &noType, &noType.Placements[0]));
    // A missing catalog, city or placement answers false, so nothing is protected without data.
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(nullptr, &one, &one.Placements[0]));
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(&catalog, nullptr, &one.Placements[0]));
    EXPECT_FALSE(BuildingRules::IsLastCoreBuilding(&catalog, &one, nullptr));
}

}  // namespace
