/*
 * Checks the hourly output forecast for a building at a chosen tile. Preview passes a fixed
 * catalog together with a city and terrain to ProductionPreview::ForPlacement, which picks the
 * production of the level or mode and scales it by terrain, productivity, modifiers and season, in
 * that order. A result holds the resource, its base amount, the scaled amount and the terrain
 * factor. OutputModifiers collects the modifier sums from a city, Add decides which stats count
 * towards them, and Scale is the integer step in thousandths; the last tests call these three
 * directly.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Engine/Json/Json.h"
#include "Sdk/ProductionPreview.h"

namespace Fernvale::Sdk {
// GoogleTest finds this printer through the namespace of HarvestOutput, so it has to stay in
// Fernvale::Sdk and not move to the unnamed namespace. Without it a failed comparison could show
// raw bytes.
void PrintTo(const HarvestOutput& o, std::ostream* out) {
    *out << o.Resource() << " " << o.BaseMilliPerHour() << " -> " << o.MilliPerHour() << " (terrain "
         << o.TerrainPermille() << ")";
}
}  // namespace Fernvale::Sdk

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;
using Outputs = std::vector<HarvestOutput>;

// The "giant" in the catalog below produces exactly this amount, so its base already sits at the
// upper bound.
constexpr int64_t Max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t Min64 = std::numeric_limits<int64_t>::min();

const Catalog& TestCatalog() {
    // Parsed on first use and then shared by the tests, which is harmless to their independence
    // because it is const. Of the two "summer" entries the first counts: the farm test expects the
    // factor 1200, not 5. The hut has no modes at level 1 and an empty set at level 2, to show
    // that both fall back to the level's own production.
    static const Catalog catalog = ReadText<Catalog>(R"({
        "map": {"yieldFloorPermille": 100},
        "seasons": {"cycle": [{"id": "spring"}, {"id": "summer", "outputPermille": {"grain": 1200}},
                              {"id": "summer", "outputPermille": {"grain": 5}}]},
        "buildings": {
            "lumber": {"size": {"w": 1, "h": 1}, "levels": [{"produces": {"wood": 2000}}, {"produces": {"wood": 4000}}]},
            "farm": {"size": {"w": 1, "h": 1}, "levels": [{"produces": {"grain": 333}}]},
            "longhouse": {"size": {"w": 2, "h": 1}, "levels": [{"produces": {"wood": 1000}}]},
            "workshop": {"size": {"w": 1, "h": 1}, "levels": [{"produces": {"plank": 10},
                "modes": {"saw": {"produces": {"plank": 100}}, "carve": {"produces": {"statue": 50, "chips": 5}},
                          "idle": {}}}]},
            "hut": {"size": {"w": 1, "h": 1}, "levels": [{"produces": {"plank": 10}}, {"produces": {"plank": 10}, "modes": {}}]},
            "shed": {"size": {"w": 1, "h": 1}, "levels": [{}, {"produces": {}}]},
            "giant": {"size": {"w": 1, "h": 1}, "levels": [{"produces": {"wood": 9223372036854775807}}]}
        },
        "techs": {
            "saws": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:wood", "permille": 150}}]},
            "blight": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:wood", "permille": -1000}}]},
            "doom": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:wood", "permille": -1500}}]},
            "double": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:wood", "permille": 1000}}]}
        }
    })");
    return catalog;
}

// A 3 × 3 grid: forest (wood 850) on the left column, fields (grain 777) at the top, rock elsewhere.
const TerrainReply& TestTerrain() {
    // The tiles run row by row: 0 1 1, then 0 2 2 twice. A resource that a biome does not list
    // yields 0 there, which is why wood on field or rock adds nothing to the mean.
    static const TerrainReply terrain = ReadText<TerrainReply>(R"({"gridSize": 3,
        "terrain": {"biomes": ["forest", "field", "rock"], "tiles": [0, 1, 1, 0, 2, 2, 0, 2, 2]},
        "biomes": [{"id": "forest", "yieldPermille": {"wood": 850}}, {"id": "field", "yieldPermille": {"grain": 777}},
                   {"id": "rock"}]})");
    return terrain;
}

// Productivity has no default because it is a factor in thousandths: 1000 leaves amounts as they
// are, and 0 would turn all of them into 0.
CitySnapshot City(int32_t productivity, std::vector<std::string> researched = {},
                  std::optional<std::string> season = std::nullopt) {
    CitySnapshot city{.ProductivityPermille = productivity, .Researched = std::move(researched)};
    if (season) city.Season = SeasonInfo{.Id = season};
    return city;
}

// City and terrain are pointers so that tests can leave either out. Levels count from 1, and a
// missing mode is different from an unknown one only in what the caller passes; both end at the
// first mode.
Outputs Preview(const CitySnapshot* city, const TerrainReply* terrain, std::optional<std::string_view> type,
                int32_t x, int32_t y, int32_t rotation = 0, int32_t level = 1,
                std::optional<std::string_view> mode = std::nullopt) {
    return ProductionPreview::ForPlacement(&TestCatalog(), city, terrain, type, x, y, rotation, level, mode);
}

// The order and the cut after a step both show in the result. At level 2 the lumber goes 4000 →
// 3400 → 3060 → 3519, where 1150 is 1000 plus the 150 of "saws".
TEST(ProductionPreview, ScalesInTheServicesOrder) {
    // 2000 × 850 → 1700, × 900 → 1530, × 1150 → 1759 (from 1759.5), no season → 1759.
    const CitySnapshot city = City(900, {"saws"});
    EXPECT_EQ(Preview(&city, &TestTerrain(), "lumber", 0, 0), (Outputs{{"wood", 2000, 1759, 850}}));
    // 333 × 777 → 258, × 1000 → 258, no modifier → 258, × 1200 → 309.
    const CitySnapshot summer = City(1000, {}, "summer");
    // Multiplying in one go would give 333 × 0.777 × 1.2 = 310.49 and so 310. The expected 309
    // needs the cut to 258 before the season is applied.
    EXPECT_EQ(Preview(&summer, &TestTerrain(), "farm", 1, 0), (Outputs{{"grain", 333, 309, 777}}));
    // A season without an entry for the resource, and an unknown season, leave it as it is.
    const CitySnapshot spring = City(1000, {}, "spring"), winter = City(1000, {}, "winter");
    EXPECT_EQ(Preview(&spring, &TestTerrain(), "farm", 1, 0), (Outputs{{"grain", 333, 258, 777}}));
    EXPECT_EQ(Preview(&winter, &TestTerrain(), "farm", 1, 0), (Outputs{{"grain", 333, 258, 777}}));
    // Level 2 uses the second level record.
    EXPECT_EQ(Preview(&city, &TestTerrain(), "lumber", 0, 0, 0, 2), (Outputs{{"wood", 4000, 3519, 850}}));
}

TEST(ProductionPreview, TerrainFollowsTheRotatedFootprint) {
    const CitySnapshot city = City(1000);
    // Rotation 0 covers forest and field (mean 425); rotation 1 covers two forest tiles.
    EXPECT_EQ(Preview(&city, &TestTerrain(), "longhouse", 0, 0, 0), (Outputs{{"wood", 1000, 425, 425}}));
    // The rotated 2x1 footprint covers (0, 0) and (0, 1). Unrotated it also took in the field at
    // (1, 0), which yields no wood: (850 + 0) / 2 = 425.
    EXPECT_EQ(Preview(&city, &TestTerrain(), "longhouse", 0, 0, 1), (Outputs{{"wood", 1000, 850, 850}}));
    // On rock the footprint yields nothing and is raised to the catalog's floor.
    EXPECT_EQ(Preview(&city, &TestTerrain(), "lumber", 2, 2), (Outputs{{"wood", 2000, 200, 100}}));
    // Without a terrain reply the terrain is neutral; without a city so are productivity and modifiers.
    EXPECT_EQ(Preview(&city, nullptr, "lumber", 2, 2), (Outputs{{"wood", 2000, 2000, 1000}}));
    // A missing city counts as productivity 1000, whereas a snapshot that lacks the value reads 0
    // and gives no output, as the next test shows.
    EXPECT_EQ(Preview(nullptr, &TestTerrain(), "lumber", 0, 0), (Outputs{{"wood", 2000, 1700, 850}}));
}

TEST(ProductionPreview, FactorsAreNeverNegative) {
    struct Case {
        const char* what;
        CitySnapshot city;
        int64_t expected;
    };
    // A modifier sum is added to 1000 before scaling: -1000 gives the factor 0, and -1500 would
    // give -500 and an output of -1000 if the factor were not held at 0.
    const Case cases[] = {
        {"a productivity of -50 counts as 0", City(-50), 0},
        {"a modifier sum of -1000", City(1000, {"blight"}), 0},
        {"a modifier sum below -1000", City(1000, {"doom"}), 0},
        {"a productivity of 0", City(0), 0},
        // The preview trusts the snapshot: one sent without "productivityPermille" reads 0.
        {"a snapshot without productivity", ReadText<CitySnapshot>("{}"), 0},
        {"an unknown tech adds nothing", City(1000, {"ghost"}), 2000},
    };
    for (const Case& c : cases) {
        const Outputs outputs = Preview(&c.city, nullptr, "lumber", 0, 0);
        // Stops the test before outputs[0] could read from an empty list. It also shows that a
        // resource scaled to 0 keeps its entry in the result.
        ASSERT_EQ(outputs.size(), 1u) << c.what;
        EXPECT_EQ(outputs[0].MilliPerHour(), c.expected) << c.what;
    }
    // A step beyond the 64-bit range holds at the bound.
    const CitySnapshot doubled = City(1000, {"double"});
    // Terrain brings Max64 down to 85 percent, productivity leaves it, and the factor 1000 + 1000
    // doubles it to about 1.7 times Max64, which is held at Max64. The base amount and the terrain
    // factor are reported unchanged.
    EXPECT_EQ(Preview(&doubled, &TestTerrain(), "giant", 0, 0), (Outputs{{"wood", Max64, Max64, 850}}));
}

TEST(ProductionPreview, ModesChooseTheProduction) {
    const CitySnapshot city = City(1000);
    // No terrain and a productivity of 1000 make the factors neutral, so the scaled amounts equal
    // the base and the choice of mode alone shows.
    const auto preview = [&](const char* type, std::optional<std::string_view> mode, int32_t level = 1) {
        return Preview(&city, nullptr, type, 0, 0, 0, level, mode);
    };
    // The mode replaces the level's own production of 10 planks and is not added to it. The
    // outputs come in the order in which the mode lists them.
    EXPECT_EQ(preview("workshop", "carve"), (Outputs{{"statue", 50, 50, 1000}, {"chips", 5, 5, 1000}}));
    EXPECT_EQ(preview("workshop", "saw"), (Outputs{{"plank", 100, 100, 1000}}));
    // The fallback is the first mode in the catalog's text, so the modes must keep that order;
    // sorted by name, "carve" would come first.
    EXPECT_EQ(preview("workshop", "lathe"), preview("workshop", "saw"));  // unknown: the first mode
    EXPECT_EQ(preview("workshop", std::nullopt), preview("workshop", "saw"));
    EXPECT_EQ(preview("workshop", "Carve"), preview("workshop", "saw"));  // names compare exactly
    // A known mode is final even if it produces nothing; there is no return to the level's 10
    // planks.
    EXPECT_TRUE(preview("workshop", "idle").empty());  // a mode without production
    EXPECT_EQ(preview("hut", "carve"), (Outputs{{"plank", 10, 10, 1000}}));  // no modes: mode ignored
    EXPECT_EQ(preview("hut", "carve", 2), (Outputs{{"plank", 10, 10, 1000}}));  // empty modes too
}

TEST(ProductionPreview, NothingForUnusableArguments) {
    const CitySnapshot city = City(1000);
    struct Case {
        const char* what;
        std::optional<std::string_view> type;
        int32_t rotation, level;
    };
    // Rotation is limited to 0 and 1 here, as it is for placing. "lumber" has two level records,
    // so level 3 is the first one past the end.
    const Case cases[] = {
        {"no type", std::nullopt, 0, 1},        {"an empty type", "", 0, 1},
        {"an unknown type", "castle", 0, 1},    {"level 0", "lumber", 0, 0},
        {"a level past the last", "lumber", 0, 3}, {"rotation 2", "lumber", 2, 1},
        {"rotation -1", "lumber", -1, 1},       {"a level that produces nothing", "shed", 0, 1},
        {"an empty production", "shed", 0, 2},
    };
    for (const Case& c : cases) EXPECT_TRUE(Preview(&city, nullptr, c.type, 0, 0, c.rotation, c.level).empty()) << c.what;
    // Called directly because Preview fills in the test catalog and cannot leave it out.
    EXPECT_TRUE(ProductionPreview::ForPlacement(nullptr, &city, nullptr, "lumber", 0, 0, 0, 1, std::nullopt).empty());
}

TEST(ProductionPreview, OutputModifiersGatherResearchBuildingsAndIndividuals) {
    // Of the four effects of "saws" the first alone counts: the second names a stat that is no
    // output, the third carries no modifier, and the fourth is of another kind, although it has a
    // modifier of 999 that would stand out in the sum.
    const auto catalog = ReadText<Catalog>(R"({
        "buildings": {
            "shrine": {"levels": [{"emits": [{"stat": "output:wood", "permille": 10}]},
                                  {"emits": [{"stat": "output:wood", "permille": 20}, {"stat": "output:stone", "permille": 5}]}]},
            "studio": {"houses": "artist", "levels": [{"emits": [{"stat": "output:art", "permille": 100}]}]}
        },
        "techs": {
            "saws": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:wood", "permille": 150}},
                                 {"kind": "modifier", "modifier": {"stat": "productivity", "permille": 30}},
                                 {"kind": "modifier"},
                                 {"kind": "unlockBuilding", "id": "x", "modifier": {"stat": "output:wood", "permille": 999}}]},
            "looms": {"effects": [{"kind": "modifier", "modifier": {"stat": "output:cloth", "permille": 40}}]}
        }})");
    // A building counts when it is active and not stashed, which rules out s2 and s3 and the
    // individuals in them. The record of its present level applies by itself: s1 gives 20, not 10
    // + 20. The last studio has no instance id and i4 has no slot, and these two absences must not
    // make the studio staffed. The traits need nothing from the catalog, since status and slot are
    // both in the snapshot.
    const auto city = ReadText<CitySnapshot>(R"({
        "researched": ["saws", "ghost"],
        "placements": [
            {"instanceId": "s1", "definitionId": "shrine", "level": 2, "status": "active"},
            {"instanceId": "s2", "definitionId": "shrine", "level": 1, "status": "constructing"},
            {"instanceId": "s3", "definitionId": "shrine", "level": 1, "status": "active", "stashed": true},
            {"instanceId": "s4", "definitionId": "shrine", "level": 3, "status": "active"},
            {"instanceId": "a1", "definitionId": "studio", "level": 1, "status": "active"},
            {"instanceId": "a2", "definitionId": "studio", "level": 1, "status": "active"},
            {"definitionId": "studio", "level": 1, "status": "active"}
        ],
        "individuals": [
            {"id": "i1", "slot": "a1", "traits": [{"stat": "output:wood", "permille": 7}, {"stat": "throughput:wood", "permille": 99}]},
            {"id": "i2", "slot": "s3", "traits": [{"stat": "output:wood", "permille": 1000}]},
            {"id": "i3", "slot": "s2", "traits": [{"stat": "output:wood", "permille": 1000}]},
            {"id": "i4", "traits": [{"stat": "output:wood", "permille": 500}]},
            {"id": "i5", "slot": "s4", "traits": [{"stat": "output:gold", "permille": 3}]}
        ]})");
    // saws 150 + shrine s1 20 + i1 7; s1's stone; the staffed studio's art; i5 works in s4, which is
    // active although its level emits nothing. The unstaffed studios and the rest add nothing.
    EXPECT_EQ(ProductionPreview::OutputModifiers(&catalog, &city),
              (ModifierSums{{"wood", 177}, {"stone", 5}, {"art", 100}, {"gold", 3}}));
    // Without a catalog only the individuals' traits are known.
    EXPECT_EQ(ProductionPreview::OutputModifiers(nullptr, &city), (ModifierSums{{"wood", 7}, {"gold", 3}}));
    EXPECT_TRUE(ProductionPreview::OutputModifiers(&catalog, nullptr).empty());
}

TEST(ProductionPreview, AddCountsOnlyOutputStats) {
    ModifierSums totals{{"wood", 10}, {"max", Max64}};
    ProductionPreview::Add(totals, "output:wood", 5);
    ProductionPreview::Add(totals, "output:stone", -3);
    ProductionPreview::Add(totals, "output:max", 1);  // holds at the bound
    // Another case, another prefix, a missing colon and no stat at all are dropped without a
    // trace. The 1000 would show up in the comparison below if any of them slipped through.
    for (std::optional<std::string_view> ignored :
         {std::optional<std::string_view>("Output:wood"), {"throughput:wood"}, {"productivity"}, {"output"}, {}})
        ProductionPreview::Add(totals, ignored, 1000);
    // The text after the colon becomes the key as it stands, even if nothing is left of it.
    ProductionPreview::Add(totals, "output:", 1);
    EXPECT_EQ(totals, (ModifierSums{{"wood", 15}, {"max", Max64}, {"stone", -3}, {"", 1}}));
}

TEST(ProductionPreview, ScaleTruncatesTowardZeroAndSaturates) {
    struct Case {
        int64_t amount, permille, expected;
    };
    // 1999 × 1 / 1000 is 1.999 and becomes 1; with -1999 the result is -1, where rounding down
    // would give -2. Max64 × -1000 leaves the 64-bit range before the division brings it back to
    // -Max64, so the product needs more than 64 bits and the bound may be applied only to the
    // quotient.
    const Case cases[] = {
        {2000, 850, 1700},   {1999, 1, 1},        {-1999, 1, -1},      {1999, -1, -1},
        {Max64, 2000, Max64}, {Min64, 2000, Min64}, {Max64, -1000, -Max64}, {Max64, Max64, Max64},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProductionPreview::Scale(c.amount, c.permille), c.expected) << c.amount << " x " << c.permille;
}

}  // namespace
