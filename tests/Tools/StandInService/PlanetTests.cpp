/*
 * Checks three things: that the shipped game data loads and refers to ids that exist, that damaged
 * data is refused with a telling message, and that a generated planet agrees with the city terrain
 * cut from it. Apart from the shipped-data test, the tests run on the small embedded game, with
 * its 40-tile planet and 10-tile city grid. The terrain tests read the same tile from the planet
 * and from the terrain reply, shifting by the city's origin, so they need no stored map to compare
 * with.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Engine/Json/Json.h"
#include "Sdk/GridRules.h"
#include "TestGame.h"
#include "Tools/StandInService/PlanetMap.h"
#include "Tools/StandInService/StandInService.h"

namespace {

using namespace Fernvale;
using namespace Fernvale::StandIn;
using Testing::TestGame;

TEST(GameData, TheShippedGameLoadsWithEverythingTheClientReads) {
    const GameData data = GameData::Load(DefaultDataPath());
    const Sdk::Catalog& catalog = data.Catalog;
    EXPECT_EQ(catalog.Resources.size(), 8u);
    EXPECT_EQ(catalog.ResearchThemes.size(), 2u);
    EXPECT_EQ(catalog.Techs.size(), 12u);
    EXPECT_FALSE(catalog.Seasons.Cycle.empty());
    // Bools are added up as 0 or 1. Foliage and roads are compared with exact counts, while the
    // other six are multiplied together further down, so a single kind of building missing from
    // the data makes the product 0 and fails.
    int foliage = 0, roads = 0, coastal = 0, storing = 0, housing = 0, researching = 0, modes = 0, recipes = 0;
    for (const auto& [id, building] : catalog.Buildings) {
        foliage += building.IsFoliage();
        roads += building.IsRoad();
        coastal += building.Coastal;
        for (const Sdk::BuildingLevelInfo& level : building.Levels) {
            storing += level.Storage.has_value();
            housing += level.Housing.value_or(0) > 0;
            researching += level.Produces && level.Produces->Contains("science");
            modes += level.Modes.has_value();
            recipes += level.Recipe.has_value();
        }
    }
    EXPECT_EQ(foliage, 4);
    EXPECT_EQ(roads, 1);
    EXPECT_GT(coastal * storing * housing * researching * modes * recipes, 0);
    // Every tech names its theme, and every effect and requirement names something that exists.
    for (const auto& [key, tech] : catalog.Techs) {
        EXPECT_TRUE(std::ranges::any_of(catalog.ResearchThemes, [&](const auto& t) { return t.Id == tech.Theme; })) << key;
        for (const Sdk::TechEffect& effect : tech.Effects) {
            // A modifier carries a stat instead of an id, so it has to be skipped before effect.Id
            // is dereferenced below.
            if (effect.Kind == "modifier") continue;
            EXPECT_TRUE(catalog.Buildings.Contains(*effect.Id) ||
                        std::ranges::any_of(catalog.Capabilities, [&](const auto& c) { return c.Id == effect.Id; }))
                << key;
        }
    }
}

TEST(GameData, AnUnusableFileFailsWithWhatIsWrong) {
    const std::string good = Testing::TestGameJson;
    // Replaces the first match of from, which must occur in the text exactly, spaces included. If
    // the JSON is reworded, find gives npos and replace throws std::out_of_range while the cases
    // are being built, outside the try below.
    const auto broken = [&](std::string_view from, std::string_view to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "game data: Invalid JSON"},
        {broken(R"("gridSize": 10)", R"("gridSize": 9)"), "even"},
        {broken(R"("elevation": [0, 400], )", ""), "ranges"},
        {broken(R"("foliage": {"tree": 500})", R"("foliage": {"hut": 500})"), "no foliage hut"},
        {broken(R"("foreignPeriodMs": 100000)", R"("foreignPeriodMs": 0)"), "period"},
        {broken(R"("startingResidents": 2)", R"("startingResidents": "2")"), "service.startingResidents"},
    };
    for (const auto& [text, message] : cases) {
        // Accepting the text fails the test through ADD_FAILURE. An exception that is not a
        // runtime_error isn't caught here and fails it too.
        try {
            GameData::Parse(text);
            ADD_FAILURE() << message;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
}

TEST(PlanetMap, TheSeedAloneDecidesThePlanet) {
    const PlanetMap a(TestGame(), 7), b(TestGame(), 7), c(TestGame(), 8);
    EXPECT_EQ(a.MapData().Biomes, b.MapData().Biomes);
    EXPECT_NE(a.MapData().Biomes, c.MapData().Biomes);
    const std::vector<uint8_t> cells = a.MapData().BiomeIndices();
    ASSERT_EQ(cells.size(), 40u * 40u);
    // Cells run row by row, so (3, 5) on a 40-wide map is index 3 + 5 * 40 = 203.
    EXPECT_EQ(cells[3 + 5 * 40], a.BiomeAt(3, 5));
    EXPECT_EQ(a.BiomeAt(-5, 100), a.BiomeAt(0, 39));  // off the planet: the nearest edge
    // A continent in the sea: the corners are mostly water and the middle mostly land.
    int corners = 0, middle = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Mirroring with 39 - x and 39 - y samples four 8 by 8 corners in one pass, 256 tiles
            // in total, of which more than 128 must be water. The middle is the 64 tiles from (16,
            // 16) to (23, 23), with fewer than 16 of them water.
            corners += a.IsWater(x, y) + a.IsWater(39 - x, y) + a.IsWater(x, 39 - y) + a.IsWater(39 - x, 39 - y);
            middle += a.IsWater(16 + x, 16 + y);
        }
    EXPECT_GT(corners, 4 * 64 / 2);
    EXPECT_LT(middle, 64 / 4);
}

TEST(PlanetMap, ACityTerrainIsThePlanetUnderItsGridWithTheRingAround) {
    const PlanetMap planet(TestGame(), 7);
    const Sdk::PlanetPoint origin{15, 15};
    const Sdk::TerrainReply terrain = planet.CityTerrain(origin);
    ASSERT_TRUE(terrain.Ok);
    ASSERT_EQ(terrain.GridSize, 10);
    // From -4 to 13 covers the 10-tile grid plus the game's surroundingsMargin of 4 on both sides.
    for (int32_t y = -4; y < 14; ++y)
        for (int32_t x = -4; x < 14; ++x) {
            const Sdk::BiomeInfo* biome = terrain.SceneryAt(x, y);
            ASSERT_TRUE(biome);
            EXPECT_EQ(*biome->Id, *TestGame().Catalog.Map.Biomes[planet.BiomeAt(origin.X + x, origin.Y + y)].Id);
            const std::string* foliage = terrain.SceneryFoliageAt(x, y);
            // The test game's tree is 2 by 2, so a ring tile shows the foliage of its block's even
            // corner, which x & ~1 finds for negative numbers too. Ring tile (-3, 11) looks up
            // (-4, 10), which is planet tile (11, 25).
            const bool inGrid = x >= 0 && y >= 0 && x < 10 && y < 10;
            // The grid's own foliage is placements; the ring shows the planet's.
            const auto expected = inGrid ? std::nullopt : planet.FoliageAt(origin.X + (x & ~1), origin.Y + (y & ~1));
            EXPECT_EQ(foliage ? std::optional(*foliage) : std::nullopt, expected) << x << "," << y;
        }
    // Tile (2, 3) of a city at (15, 15) is planet tile (17, 18). Water yields nothing, whatever
    // richness the planet gives there.
    EXPECT_EQ(terrain.TileYield("wood", 2, 3), terrain.IsWater(2, 3) ? 0 : planet.RichnessAt(17, 18));

    const Sdk::FoundingTerrain summary = planet.Summary(origin);
    EXPECT_EQ(summary.TotalTiles, 100);
    EXPECT_EQ(summary.LandTiles + summary.WaterTiles, 100);
    int32_t byBiome = 0;
    for (const auto& biome : summary.Biomes) byBiome += biome.Tiles;
    EXPECT_EQ(byBiome, 100);
    ASSERT_FALSE(summary.Resources.empty());
    EXPECT_EQ(summary.Resources[0].ResourceId, "wood");
}

TEST(PlanetMap, TheTerrainsGroundIsWhatThePlacementRulesSee) {
    const PlanetMap planet(TestGame(), 7);
    // With the origin at (0, 0), grid and planet coordinates are the same, so the loop can pass x
    // and y to both without an offset.
    const Sdk::TerrainReply terrain = planet.CityTerrain({0, 0});  // half sea
    const Sdk::GroundMap ground = Sdk::GroundMap::FromTerrain(&terrain);
    std::set<Sdk::Ground> seen;
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            seen.insert(ground.At(x, y));
            EXPECT_EQ(ground.At(x, y) == Sdk::Ground::Water, planet.IsWater(x, y));
        }
    EXPECT_FALSE(seen.contains(Sdk::Ground::None));
}

}  // namespace
