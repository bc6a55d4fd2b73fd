/*
 * Checks the lookups on terrain and map records and the reading of world and trade replies from
 * literal JSON. A terrain lookup goes from a tile to a palette index, from there to a biome id,
 * and then to the biome of that id in the same reply; yields add richness and a mean over a
 * footprint. Scenery lookups use the same tile coordinates but read the surroundings, a larger
 * patch shifted by its margin. Bad coordinates and short lists are expected to give null or
 * neutral results, whereas malformed base64 throws.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "Sdk/TradeRecords.h"
#include "Sdk/WorldRecords.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;
using Engine::Json::WriteText;

// A 3 × 3 grid. Row 2 holds a biome the reply does not describe and a palette index beyond the
// palette; the richness list stops after four tiles.
constexpr const char* GridJson = R"({
    "ok": true, "gridSize": 3,
    "terrain": {"biomes": ["grass", "sea", "ghost"],
                "tiles": [0, 0, 1,
                          0, 1, 1,
                          2, 0, 9],
                "richness": [1000, 333, 1000, 500]},
    "biomes": [{"id": "grass", "yieldPermille": {"wood": 1500}}, {"id": "sea", "water": true}]
})";

// Tiles are stored row by row, so (x, y) is entry y × gridSize + x. For (1, 2) that is 2 × 3 + 1 =
// 7, which holds 0, the palette index of "grass".
TEST(TerrainReply, BiomeLookupsAreBoundsChecked) {
    const auto t = ReadText<TerrainReply>(GridJson);
    EXPECT_EQ(t.BiomeAt(0, 0)->Id, "grass");
    EXPECT_EQ(t.BiomeAt(2, 0)->Id, "sea");
    EXPECT_EQ(t.BiomeAt(1, 2)->Id, "grass");
    EXPECT_EQ(t.BiomeAt(0, 2), nullptr);  // not among the reply's biomes
    EXPECT_EQ(t.BiomeAt(2, 2), nullptr);  // beyond the palette
    // Each coordinate has to be checked by itself before the index is formed: (3, 0) would
    // otherwise give entry 3 and read as tile (0, 1). The extreme values would overflow a 32-bit
    // product.
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {INT32_MAX, INT32_MAX}, {INT32_MIN, 0}})
        EXPECT_EQ(t.BiomeAt(x, y), nullptr) << x << "," << y;

    EXPECT_TRUE(t.IsWater(2, 0));
    EXPECT_TRUE(t.IsWater(1, 1));
    EXPECT_FALSE(t.IsWater(0, 0));
    // An unknown biome is not water, so false does not prove that the tile is known land.
    EXPECT_FALSE(t.IsWater(0, 2));
    EXPECT_FALSE(t.IsWater(7, 7));

    // A tile list shorter than the grid reads as unknown biomes.
    auto shortTiles = ReadText<TerrainReply>(R"({"gridSize": 4, "terrain": {"biomes": ["sea"], "tiles": [0]},
                                                 "biomes": [{"id": "sea", "water": true}]})");
    EXPECT_TRUE(shortTiles.IsWater(0, 0));
    // Tile (3, 3) is inside the grid, but its entry 15 is beyond the single tile sent, so the
    // list's own length must be checked as well.
    EXPECT_FALSE(shortTiles.IsWater(3, 3));
}

TEST(TerrainReply, TileYieldScalesByRichness) {
    const auto t = ReadText<TerrainReply>(GridJson);
    EXPECT_EQ(t.TileYield("wood", 0, 0), 1500);
    EXPECT_EQ(t.TileYield("wood", 1, 0), 499);  // 1500 × 333 / 1000, truncated
    // Tile (0, 1) is entry 3, with richness 500: 1500 × 500 / 1000 = 750.
    EXPECT_EQ(t.TileYield("wood", 0, 1), 750);
    EXPECT_EQ(t.TileYield("wood", 1, 2), 1500);  // past the richness list: the yield stays as it is
    EXPECT_EQ(t.TileYield("stone", 0, 0), 0);
    EXPECT_EQ(t.TileYield("wood", 2, 0), 0);  // sea has no wood
    EXPECT_EQ(t.TileYield("wood", -1, 0), 0);
}

TEST(TerrainReply, FootprintYieldIsTheMeanRaisedToTheFloor) {
    // Tile yields 900, 900, 300 and 0: the mean 525 is raised to the floor.
    const auto t = ReadText<TerrainReply>(R"({"gridSize": 2,
        "terrain": {"biomes": ["grass"], "tiles": [0, 0, 0, 0], "richness": [600, 600, 200, 0]},
        "biomes": [{"id": "grass", "yieldPermille": {"wood": 1500}}]})");
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, 2, 2, 600), 600);
    // (900 + 900 + 300 + 0) / 4 = 525, which is above this floor and so comes back unchanged.
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, 2, 2, 500), 525);
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, 2, 1, 0), 900);
    // The one tile inside the grid is (1, 1), whose richness is 0, so the sum is 0 as well.
    EXPECT_EQ(t.FootprintYield("wood", 1, 1, 2, 2, 0), 0);   // tiles outside the grid count as 0
    // The tile at x = -1 adds nothing but still counts in the divisor: (0 + 900) / 2 = 450.
    EXPECT_EQ(t.FootprintYield("wood", -1, 0, 2, 1, 0), 450);
    // A width of 0 makes the area 0, so the mean must be skipped to avoid dividing by zero.
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, 0, 2, 250), 250);  // no tiles: the floor
    // The area is close to 2^62, which needs 64 bits, and the loop must visit only tiles that
    // exist. The sum of 2100 divided by that area is 0, so the floor of 7 wins.
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, INT32_MAX, INT32_MAX, 7), 7);  // cheap however large

    // A grid size far beyond the tiles sent costs only the tiles sent.
    const auto huge = ReadText<TerrainReply>(R"({"gridSize": 2147483647, "terrain": {"biomes": ["grass"], "tiles": [0, 0]},
        "biomes": [{"id": "grass", "yieldPermille": {"wood": 1000}}]})");
    // No richness list was sent, so both tiles keep their full 1000.
    EXPECT_EQ(huge.FootprintYield("wood", 0, 0, 2, 1, 0), 1000);
    EXPECT_EQ(huge.FootprintYield("wood", 0, 0, INT32_MAX, INT32_MAX, 3), 3);
}

TEST(TerrainReply, WithoutCityTerrainEverythingIsNeutral) {
    const auto t = ReadText<TerrainReply>(R"({"ok": true, "gridSize": 4, "terrain": null,
        "surroundings": {"margin": 1, "size": 6, "biomes": ["sea"], "tiles": [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                            0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]},
        "biomes": [{"id": "sea", "water": true}]})");
    EXPECT_EQ(t.BiomeAt(1, 1), nullptr);
    EXPECT_FALSE(t.IsWater(1, 1));
    EXPECT_EQ(t.TileYield("wood", 1, 1), 0);
    // Without terrain the footprint yield is 1000 per mille, neither the floor of 100 nor the 0
    // that TileYield gives for a single tile.
    EXPECT_EQ(t.FootprintYield("wood", 0, 0, 2, 2, 100), 1000);
    // Inside the grid the surroundings are never consulted; outside they are.
    EXPECT_EQ(t.SceneryAt(0, 0), nullptr);
    // The patch of size 6 is the grid of 4 plus a margin of 1 on each side, so it covers -1 to 4.
    // Tile (4, 4) is its last cell, (5, 5), while 5 and -2 fall just outside.
    ASSERT_NE(t.SceneryAt(-1, -1), nullptr);
    EXPECT_EQ(t.SceneryAt(-1, -1)->Id, "sea");
    EXPECT_EQ(t.SceneryAt(4, 4)->Id, "sea");
    EXPECT_EQ(t.SceneryAt(5, 0), nullptr);
    EXPECT_EQ(t.SceneryAt(-2, 0), nullptr);
}

TEST(TerrainReply, SceneryFoliageFindsTheBlockOfACell) {
    // A 10 × 10 patch with margin 2: 5 blocks per row.
    auto t = ReadText<TerrainReply>(R"({"gridSize": 6,
        "surroundings": {"margin": 2, "size": 10,
                         "foliage": {"kinds": ["oak", "pine"], "blocks": [1, 2, 0, 3, 0,  1, 0, 0, 0, 0]}}})");
    struct Case {
        int x, y;
        const char* kind;
    };
    // Adding the margin to a tile gives its cell, and each block covers 2 × 2 cells, so the block
    // is (cell y / 2) × 5 + cell x / 2. A block value of 0 means no foliage and n means kind n -
    // 1: tile (1, -2) is cell (3, 0), block 1, value 2, hence "pine".
    const Case cases[] = {
        {-2, -2, "oak"},   // cell (0, 0), block 0
        {-1, -1, "oak"},   // cell (1, 1), block 0
        {1, -2, "pine"},   // cell (3, 0), block 1
        {-2, 0, "oak"},    // cell (0, 2), block 5
        {2, -2, nullptr},  // block value 0
        {4, -2, nullptr},  // block value 3, beyond the two kinds
        {0, 2, nullptr},   // cell (2, 4): block 11, beyond the blocks sent
        {8, 0, nullptr},   // cell (10, 2): outside the patch
        {-3, 0, nullptr},
    };
    for (const auto& c : cases) {
        const std::string* kind = t.SceneryFoliageAt(c.x, c.y);
        // A null kind in the table means that no foliage is expected.
        if (c.kind)
            EXPECT_TRUE(kind && *kind == c.kind) << c.x << "," << c.y;
        else
            EXPECT_EQ(kind, nullptr) << c.x << "," << c.y;
    }

    // A patch of odd size 5 has 2 blocks per row; its last column belongs to no block rather than
    // to the first block of the next row.
    t = ReadText<TerrainReply>(R"({"surroundings": {"size": 5, "foliage": {"kinds": ["oak", "pine"], "blocks": [1, 1, 2, 2]}}})");
    EXPECT_EQ(*t.SceneryFoliageAt(3, 0), "oak");
    // Cell 4 / 2 = 2 would index block 2, the "pine" that starts the next row, so the column must
    // be checked against the 2 blocks of a row.
    EXPECT_EQ(t.SceneryFoliageAt(4, 0), nullptr);
    EXPECT_EQ(*t.SceneryFoliageAt(0, 2), "pine");
    EXPECT_EQ(t.SceneryFoliageAt(4, 2), nullptr);

    EXPECT_EQ(ReadText<TerrainReply>("{}").SceneryFoliageAt(0, 0), nullptr);
}

TEST(TerrainReply, LaterBiomeOfOneIdWinsAndCopiesLookUpTheirOwn) {
    const auto t = ReadText<TerrainReply>(R"({"gridSize": 1, "terrain": {"biomes": ["g"], "tiles": [0]},
        "biomes": [{"id": "g", "water": false}, {"water": true}, {"id": "g", "water": true, "name": "later"}]})");
    ASSERT_NE(t.BiomeAt(0, 0), nullptr);
    EXPECT_EQ(t.BiomeAt(0, 0)->Name, "later");

    TerrainReply copy = t;
    // Only the first "g" is left in the copy. A lookup remembered from before the erase would
    // still lead to entry 2, which the copy no longer has, or into the vector of the original.
    copy.Biomes.erase(copy.Biomes.begin() + 1, copy.Biomes.end());
    // Addresses are compared, not names, to show that each reply returns a biome from its own
    // list.
    EXPECT_EQ(copy.BiomeAt(0, 0), &copy.Biomes[0]);
    EXPECT_EQ(t.BiomeAt(0, 0), &t.Biomes[2]);
}

TEST(PlanetMapData, BiomeIndicesAreStrictStandardBase64) {
    PlanetMapData map;
    EXPECT_TRUE(map.BiomeIndices().empty());
    map.Biomes = "";
    EXPECT_TRUE(map.BiomeIndices().empty());
    map.Biomes = "AAEC/w==";
    EXPECT_EQ(map.BiomeIndices(), (std::vector<uint8_t>{0, 1, 2, 255}));
    // Code that indexes the result by Size has to compare the length itself.
    map.Size = 7;  // the length is not checked against the size
    EXPECT_EQ(map.BiomeIndices().size(), 4u);
    // White space, missing padding, the URL-safe alphabet and stray characters all fail.
    for (const char* bad : {"AAE C", "AAEC\n", "AAE", "AA-_", "AA!C"}) {
        map.Biomes = bad;
        EXPECT_THROW(map.BiomeIndices(), Engine::FormatException) << bad;
    }
}

TEST(FoundCityChoice, NamesAnExistingPlanetOrTheSeedOfANewOne) {
    auto existing = ReadText<FoundingPlanet>(R"({"planetId": "p1", "seed": 5})");
    // A known planet is named by its id, and its seed of 5 is left out although it was read.
    EXPECT_EQ(WriteText(FoundCityChoice::For(existing, {3, 4})), R"({"planetId":"p1","center":{"x":3,"y":4}})");

    auto fresh = ReadText<FoundingPlanet>(R"({"planetId": null, "seed": 9007199254740993})");
    // With no planet id the seed takes its place, and it keeps all its digits beyond 2^53.
    EXPECT_EQ(WriteText(FoundCityChoice::For(fresh, {3, 4})), R"({"newPlanetSeed":9007199254740993,"center":{"x":3,"y":4}})");

    // An unset id and seed are left out, but an unset center is written as null.
    EXPECT_EQ(WriteText(FoundCityChoice{}), R"({"center":null})");
    const auto read = ReadText<FoundCityChoice>(R"({"newPlanetSeed": 9007199254740993, "center": {"x": 1, "y": 2}})");
    EXPECT_EQ(read.NewPlanetSeed, 9007199254740993);
    EXPECT_EQ(read.Center->Y, 2);
}

TEST(WorldRecords, ReadsPlanetVisitAndFoundingReplies) {
    const auto planet = ReadText<PlanetReply>(R"({"ok": true, "planetId": "p", "joinKey": "ABCD", "serverTime": 5,
        "cities": [{"cityId": "c1", "you": true, "route": {"distance": 3, "fee": 2500, "feePercentPermille": null}}, {}],
        "map": {"size": 2, "biomes": "AAECAw=="}})");
    // The JSON member is called "fee"; its number is taken over unscaled.
    EXPECT_EQ(planet.Cities[0].Route->FeeMilliCoins, 2500);
    EXPECT_FALSE(planet.Cities[0].Route->FeePercentPermille.has_value());
    // The second city is an empty object. Its center is a plain value that starts at zero, while
    // its route is optional and must be tested before use.
    EXPECT_EQ(planet.Cities[1].Center.X, 0);  // a new point
    EXPECT_FALSE(planet.Cities[1].Route.has_value());
    EXPECT_EQ(planet.Map->BiomeIndices().size(), 4u);

    const auto visit = ReadText<VisitReply>(R"({"ok": true, "snapshot": {"asOf": 3}, "terrain": {"ok": true, "gridSize": 8}})");
    EXPECT_EQ(visit.Snapshot->AsOf, 3);
    EXPECT_EQ(visit.Terrain->GridSize, 8);
    // A visit without terrain holds a null pointer, so callers test it before any tile lookup.
    EXPECT_EQ(ReadText<VisitReply>("{}").Terrain, nullptr);

    const auto founding = ReadText<FoundingReply>(R"({"ok": true, "citySize": 48,
        "planet": {"seed": -1, "centers": [{"x": 1, "y": 1}], "suggested": {"x": 2, "y": 3}}})");
    // The planet id is missing and the seed is negative; both are accepted, and the seed's sign
    // does not mark the planet as absent.
    EXPECT_FALSE(founding.Planet->PlanetId.has_value());
    EXPECT_EQ(founding.Planet->Suggested->Y, 3);
    EXPECT_FALSE(founding.Planet->Map.has_value());

    const auto site = ReadText<FoundingSiteReply>(R"({"ok": true, "valid": false, "reason": "too_close",
        "terrain": {"landTiles": 10, "biomes": [{"id": "g", "tiles": 10}], "resources": [{"resourceId": "wood", "nonzeroTiles": 4}]}})");
    // "ok" is true although the site is not valid: the refusal is in "valid" and "reason", and the
    // terrain summary comes along with it.
    EXPECT_EQ(site.Reason, "too_close");
    EXPECT_EQ(site.Terrain->Resources[0].NonzeroTiles, 4);
}

TEST(TradeRecords, TradeRepliesAreOfTheCityFamily) {
    const auto foreign = ReadText<ForeignTradeReply>(R"({"ok": true, "serverTime": 77, "snapshot": {"lastCommandSeq": 3},
        "foreignTrade": {"refreshesAt": 100, "coinsRemaining": 5000, "transport": {"shipments": 2},
                         "offers": [{"id": "o", "give": {"coins": 10, "wood": 5}, "maxLotsPerShipment": 4, "feePerLot": null}],
                         "shipments": [{"shipmentId": "s", "goods": {"fish": 1}}]}})");
    // The reference binds only because ForeignTradeReply derives from CityReply, so code written
    // for city replies can take the server time and snapshot from a trade reply too.
    const CityReply& asCity = foreign;
    EXPECT_EQ(asCity.ServerTime, 77);
    EXPECT_EQ(asCity.Snapshot->LastCommandSeq, 3);
    EXPECT_EQ(foreign.ForeignTrade->Transport->Shipments, 2);
    EXPECT_EQ(foreign.ForeignTrade->Offers[0].Give.begin()->first, "coins");
    // A total that was not sent stays empty and can be told apart from a total of 0.
    EXPECT_FALSE(foreign.ForeignTrade->CoinsUsed.has_value());

    const auto trade = ReadText<TradeReply>(R"({"ok": false, "reason": "busy", "trade": {"id": "t", "arrivesAt": null}})");
    // A refused reply still carries its trade, so the reader does not skip the rest when "ok" is
    // false.
    EXPECT_EQ(trade.Reason, "busy");
    EXPECT_TRUE(trade.Trade->Proposal.Give.empty());  // a new proposal
    EXPECT_FALSE(trade.Trade->ArrivesAt.has_value());

    const auto trades = ReadText<TradesReply>(R"({"ok": true, "cityId": "c",
        "trades": [{"id": "t", "cities": ["c", "d"], "status": "open", "proposal": {"by": "c", "want": {"fish": 2}, "fee": 300}}]})");
    // The fallback of 0 differs from the expected 2, so a want that was not read would fail here.
    EXPECT_EQ(trades.Trades[0].Proposal.Want.GetOr("fish", 0), 2);
    EXPECT_EQ(trades.Trades[0].Cities.size(), 2u);
}

}  // namespace
