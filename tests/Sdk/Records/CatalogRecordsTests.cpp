/*
 * Checks how catalog JSON turns into records, which input is refused, and what the records' helper
 * methods conclude from the result. Tests hand a JSON literal to ReadText and then compare fields,
 * call a helper such as IsRoad or TotalCost, or expect a JsonException. Two local helpers serve
 * the failure and nesting tests: one turns a refused read into the path of the bad value, the
 * other builds requirements nested to a chosen depth. The tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "Engine/Json/Json.h"
#include "Sdk/CatalogRecords.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::JsonException;
using Engine::Json::ReadText;

// Reads only for the exception; the catalog itself is dropped. When the read succeeds, the marker
// text comes back, which matches no expected path, so the comparison fails with a readable
// message. Exceptions of other types pass through to the test.
std::string PathOfFailure(std::string_view json) {
    try {
        ReadText<Catalog>(json);
    } catch (const JsonException& e) {
        return e.Path();
    }
    return "(no failure)";
}

// Pins the rule for absent keys: plain numbers become 0, lists and maps become empty, and optional
// parts have no value. Reading "{}" must not throw, so no key is required at this level.
TEST(CatalogRecords, EmptyObjectReadsAsNewCatalog) {
    const auto c = ReadText<Catalog>("{}");
    EXPECT_EQ(c.Version, 0);
    EXPECT_EQ(c.City.GridSize, 0);
    EXPECT_EQ(c.City.Population.MsPerResident, 0);
    EXPECT_TRUE(c.City.StartingBuildings.empty());
    EXPECT_TRUE(c.City.StartingCapabilities.empty());
    EXPECT_FALSE(c.City.LocalTradeRequires.has_value());
    EXPECT_FALSE(c.City.Happiness.has_value());
    EXPECT_FALSE(c.City.Workforce.has_value());
    EXPECT_EQ(c.Map.Size, 0);
    EXPECT_TRUE(c.Map.Biomes.empty());
    EXPECT_TRUE(c.Seasons.Cycle.empty());
    EXPECT_TRUE(c.Buildings.empty());
    EXPECT_TRUE(c.Resources.empty());
    EXPECT_TRUE(c.Ages.empty());
    EXPECT_TRUE(c.ResearchThemes.empty());
    EXPECT_TRUE(c.Capabilities.empty());
    EXPECT_TRUE(c.Techs.empty());

    const auto b = ReadText<BuildingInfo>("{}");
    EXPECT_EQ(b.Size.W, 0);
    EXPECT_EQ(b.Size.H, 0);
    EXPECT_FALSE(b.PlaceOn.has_value());
    EXPECT_FALSE(b.Id.has_value());
    EXPECT_TRUE(b.Levels.empty());
    EXPECT_FALSE(b.IsFoliage());

    const auto level = ReadText<BuildingLevelInfo>("{}");
    EXPECT_TRUE(level.Cost.empty());
    // These test presence, not content. A read that filled Workers with 0 instead of leaving it
    // without a value would fail here, although 0 looks like the same default.
    EXPECT_FALSE(level.InstallationCost || level.Produces || level.Storage || level.Recipe || level.Transport ||
                 level.ForeignTrade || level.Emits || level.Modes);
    EXPECT_FALSE(level.Workers || level.Housing || level.Happiness);
}

// Fills the sections of a catalog in one document, so that nested records are read in their real
// places and not only alone as in the other tests.
TEST(CatalogRecords, ReadsEveryPartOfACatalog) {
    const auto c = ReadText<Catalog>(R"({
        "version": 12,
        "city": {"gridSize": 48, "population": {"msPerResident": 90000},
                 "startingBuildings": [{"id": "hall", "level": 1, "count": 1}],
                 "startingCapabilities": ["build"], "localTradeRequires": {"buildingId": "dock", "level": 2},
                 "workforce": {"defaultWorkers": 4}},
        "map": {"size": 256, "yieldFloorPermille": 250,
                "biomes": [{"id": "sea", "water": true, "elevation": [0, 1], "yieldPermille": {"fish": 1200}}]},
        "seasons": {"lengthMs": 3600000, "cycle": [{"id": "spring", "outputPermille": {"grain": 1100}}]},
        "buildings": {
            "zeta": {"id": "zeta", "size": {"w": 2, "h": 3}, "placeOn": ["water", "land"], "coastal": true,
                     "levels": [{"cost": {"coins": 5000}, "buildTimeMs": 60000, "workers": 3,
                                 "modes": {"fast": {"name": "Fast", "produces": {"planks": 900},
                                                    "requires": [{"kind": "tech", "id": "saws"}]}},
                                 "emits": [{"stat": "output:planks", "permille": 150}],
                                 "foreignTrade": {"capacity": 10000, "shipments": 2, "coinLimitPerPeriod": 70000}}]},
            "alpha": {"id": "alpha", "foliage": {"clearCost": {"coins": 100}, "clearTimeMs": 5000}}
        },
        "resources": [{"id": "coins", "name": "Coins", "category": "money", "origin": "currency"}],
        "ages": ["stone", "bronze", "iron"],
        "techs": {"saws": {"name": "Saws", "cost": {"coins": 1}, "researchTimeMs": 1000,
                           "requires": [{"kind": "any", "requirements": [{"kind": "age", "atLeast": "bronze"},
                                                                         {"kind": "building", "id": "zeta", "count": 2}]}],
                           "effects": [{"kind": "unlockBuildingLevel", "id": "zeta", "level": 2},
                                       {"kind": "modifier", "modifier": {"stat": "productivity", "permille": -50}}]},
                  "axes": {}}
    })");
    EXPECT_EQ(c.Version, 12);
    EXPECT_EQ(c.City.Population.MsPerResident, 90000);
    // ASSERT rather than EXPECT: the next line indexes the list and must not run if it is empty.
    ASSERT_EQ(c.City.StartingBuildings.size(), 1u);
    EXPECT_EQ(c.City.StartingBuildings[0].Count, 1);
    EXPECT_EQ(c.City.LocalTradeRequires->Level, 2);
    EXPECT_EQ(c.City.Workforce->DefaultWorkers, 4);
    EXPECT_TRUE(c.Map.Biomes[0].Water);
    EXPECT_EQ(c.Map.Biomes[0].YieldPermille.GetOr("fish", 0), 1200);
    EXPECT_EQ(c.Seasons.Cycle[0].OutputPermille.GetOr("grain", 0), 1100);

    // The service's order of buildings and techs survives.
    ASSERT_EQ(c.Buildings.size(), 2u);
    // The JSON names zeta before alpha and saws before axes, the reverse of alphabetical order, so
    // a map that sorts its keys would fail here.
    EXPECT_EQ(c.Buildings.begin()->first, "zeta");
    EXPECT_EQ((c.Buildings.begin() + 1)->first, "alpha");
    EXPECT_EQ(c.Techs.begin()->first, "saws");

    const BuildingInfo& zeta = *c.Buildings.Find("zeta");
    // Width is 2 and height is 3, so a read that swapped them would show.
    EXPECT_EQ(zeta.Size.H, 3);
    EXPECT_EQ(zeta.PlaceOn, (std::vector<std::string>{"water", "land"}));
    const BuildingLevelInfo& level = zeta.Levels[0];
    EXPECT_EQ(level.Workers, 3);
    EXPECT_EQ(level.Modes->Find("fast")->Produces->GetOr("planks", 0), 900);
    EXPECT_EQ(level.Modes->Find("fast")->Requires->at(0).Id, "saws");
    EXPECT_EQ((*level.Emits)[0].Permille, 150);
    EXPECT_EQ(level.ForeignTrade->CoinLimitPerPeriod, 70000);
    // The JSON gives this trade no fee, and that must stay different from a fee of 0.
    EXPECT_FALSE(level.ForeignTrade->FeePerUnitPermille.has_value());
    EXPECT_TRUE(c.Buildings.Find("alpha")->IsFoliage());

    const TechInfo& saws = *c.Techs.Find("saws");
    ASSERT_EQ(saws.Requires[0].Requirements.size(), 2u);
    // The second alternative has a count of 2. The first is an age requirement without one, and so
    // must report no value instead of 0.
    EXPECT_EQ(saws.Requires[0].Requirements[1].Count, 2);
    EXPECT_FALSE(saws.Requires[0].Requirements[0].Count.has_value());
    // A negative permille keeps its sign: -50 is a cut of 5 percent.
    EXPECT_EQ(saws.Effects[1].Modifier->Permille, -50);
}

// Two conditions must both hold. The name must fit, by an id of "road" or a model that starts with
// "road", and no level may add a function of its own. A cost alone does not count against it.
TEST(CatalogRecords, IsRoadWhenNamedSoAndNoLevelDoesMore) {
    struct Case {
        const char* building;
        bool road;
    };
    // What counts as doing more differs by field. Recipe, transport and foreignTrade disqualify by
    // being present, even as "{}", while a housing of 0, an empty storage and empty modes do not.
    // The case with two levels has its mode in the second, so checking only the first level would
    // fail. Null levels read as none.
    const Case cases[] = {
        {R"({"id": "road", "levels": [{"cost": {"coins": 100}}]})", true},
        {R"({"id": "road", "levels": [{"cost": {"coins": 100}, "housing": 2}]})", false},
        {R"({"id": "road", "levels": [{"housing": 0}]})", true},
        {R"({"model": "roadStone", "levels": null})", true},
        {R"({"id": "road", "levels": [{"storage": {}}]})", true},
        {R"({"id": "road", "levels": [{"storage": {"wood": 1}}]})", false},
        {R"({"id": "road", "levels": [{"produces": {"wood": 1}}]})", false},
        {R"({"id": "road", "levels": [{"recipe": {}}]})", false},
        {R"({"id": "road", "levels": [{"transport": {}}]})", false},
        {R"({"id": "road", "levels": [{"foreignTrade": {}}]})", false},
        {R"({"id": "road", "levels": [{"modes": {}}]})", true},
        {R"({"id": "road", "levels": [{}, {"modes": {"m": {}}}]})", false},
        {R"({"id": "Road"})", false},  // ordinal
        {R"({"id": "hut", "model": "house"})", false},
        {R"({"id": "hut", "model": "roadside"})", true},
    };
    // Streams the JSON of the case, since the line number is the same for the whole table.
    for (const auto& c : cases) EXPECT_EQ(ReadText<BuildingInfo>(c.building).IsRoad(), c.road) << c.building;
}

TEST(CatalogRecords, TotalCostAddsInstallationCostsPerResource) {
    auto level = ReadText<BuildingLevelInfo>(R"({"cost": {"a": 5000}, "installationCost": {"b": 2000, "a": 1000}})");
    // Resource a is in both maps, so 5000 + 1000 gives 6000; b is only in the installation cost
    // and is carried over as 2000.
    EXPECT_EQ(level.TotalCost(), (Amounts{{"a", 6000}, {"b", 2000}}));
    EXPECT_EQ(level.Cost, (Amounts{{"a", 5000}}));  // a new map; the cost is left alone

    // A null cost acts as an empty map, so the total is the installation cost alone. The next line
    // is the reverse, with no installation cost at all.
    EXPECT_EQ(ReadText<BuildingLevelInfo>(R"({"cost": null, "installationCost": {"b": 2}})").TotalCost(), (Amounts{{"b", 2}}));
    EXPECT_EQ(ReadText<BuildingLevelInfo>(R"({"cost": {"a": 1}})").TotalCost(), (Amounts{{"a", 1}}));

    // A sum past the 64-bit range holds at the largest amount instead of wrapping to a price below zero.
    level = ReadText<BuildingLevelInfo>(R"({"cost": {"a": 9223372036854775807}, "installationCost": {"a": 1}})");
    EXPECT_EQ(level.TotalCost().GetOr("a", 0), std::numeric_limits<int64_t>::max());
    level = ReadText<BuildingLevelInfo>(R"({"cost": {"a": -9223372036854775807}, "installationCost": {"a": -2}})");
    // The cost is one above the smallest 64-bit value, so adding -2 would pass the limit by one.
    // The sum holds at the minimum, as it holds at the maximum in the case before.
    EXPECT_EQ(level.TotalCost().GetOr("a", 0), std::numeric_limits<int64_t>::min());
}

TEST(CatalogRecords, FindResourceTakesTheFirstMatch) {
    const auto c = ReadText<Catalog>(R"({"resources": [{"id": "wood", "name": "first"}, {"id": "wood", "name": "second"}, {}]})");
    ASSERT_NE(c.FindResource("wood"), nullptr);
    // Duplicate ids are not refused or merged by the read; the lookup settles them by list order.
    EXPECT_EQ(c.FindResource("wood")->Name, "first");
    EXPECT_EQ(c.FindResource("stone"), nullptr);
    // The third resource was given no id, and searching for an empty one must not find it.
    EXPECT_EQ(c.FindResource(""), nullptr);
}

// Absent and null both read as no value, and only "[]" gives a list that is present and empty.
// Code that uses PlaceOn must therefore check has_value before it looks at the contents.
TEST(CatalogRecords, PlaceOnKeepsAbsentNullAndEmptyApart) {
    EXPECT_FALSE(ReadText<BuildingInfo>("{}").PlaceOn.has_value());
    EXPECT_FALSE(ReadText<BuildingInfo>(R"({"placeOn": null})").PlaceOn.has_value());
    const auto empty = ReadText<BuildingInfo>(R"({"placeOn": []})");
    ASSERT_TRUE(empty.PlaceOn.has_value());
    EXPECT_TRUE(empty.PlaceOn->empty());
}

// Nothing is converted to fit. The text "3" and true are refused as numbers, and so is 1e2,
// although it equals the whole number 100. A map needs an object, so "[]" fails for buildings.
// Malformed text raises the same exception type as a wrong type does.
TEST(CatalogRecords, ValuesOfTheWrongTypeFailTheRead) {
    // Null for a number that is not optional fails like any other wrong type.
    for (const char* bad : {R"({"version": "3"})", R"({"version": 1.5})", R"({"version": true})", R"({"version": null})",
                            R"({"city": {"gridSize": 1e2}})", R"({"ages": "stone"})", R"({"ages": [1]})",
                            R"({"buildings": []})", R"({"buildings": {"hut": {"coastal": 0}}})",
                            R"({"buildings": {"hut": {"levels": [{"workers": 2.5}]}}})", "[]", "not json"})
        EXPECT_THROW(ReadText<Catalog>(bad), JsonException) << bad;
    // Optional numbers take null as no value.
    EXPECT_FALSE(ReadText<BuildingLevelInfo>(R"({"workers": null})").Workers.has_value());
}

// Fixes the path notation: member names are joined by dots, list elements appear as [index], and
// map entries as {index}. Both indexes count from 0, and a map entry is named by position, not by
// key, so the null under "mill", the second building, is at buildings{1}.
TEST(CatalogRecords, NullElementsFailTheReadWithTheirPosition) {
    EXPECT_EQ(PathOfFailure(R"({"buildings": {"hut": {}, "mill": null}})"), "buildings{1}");
    EXPECT_EQ(PathOfFailure(R"({"buildings": {"hut": {"levels": [{}, null]}}})"), "buildings{0}.levels[1]");
    EXPECT_EQ(PathOfFailure(R"({"resources": [null]})"), "resources[0]");
    EXPECT_EQ(PathOfFailure(R"({"techs": {"t": {"requires": [{"kind": "any", "requirements": [null]}]}}})"),
              "techs{0}.requires[0].requirements[0]");
    EXPECT_EQ(PathOfFailure(R"({"ages": ["stone", null]})"), "ages[1]");
}

// Wraps one age requirement in the given number of "any" groups: depth 2 gives any, any, age.
// Depth 0 leaves the age requirement bare. Each group opened by the first loop is closed by the
// second, and the final brackets close the requires list, the tech, the techs map and the
// document.
std::string NestedRequirements(int depth) {
    std::string json = R"({"techs": {"t": {"requires": [)";
    for (int i = 0; i < depth; ++i) json += R"({"kind": "any", "requirements": [)";
    json += R"({"kind": "age", "atLeast": "stone"})";
    for (int i = 0; i < depth; ++i) json += "]}";
    return json + "]}}}";
}

TEST(CatalogRecords, RequirementNestingIsBounded) {
    const auto c = ReadText<Catalog>(NestedRequirements(40));
    const TechRequirement* node = &c.Techs.Find("t")->Requires[0];
    int depth = 0;
    // Follows the first child down. Only the innermost age requirement has no children, so the
    // loop counts the groups and stops at the leaf.
    while (!node->Requirements.empty()) {
        node = &node->Requirements[0];
        ++depth;
    }
    EXPECT_EQ(depth, 40);
    EXPECT_EQ(node->AtLeast, "stone");

    // Deeper than any catalog needs: refused before anything recurses over it.
    try {
        ReadText<Catalog>(NestedRequirements(100000));
        // Reached only if the read succeeds. It records the failure and returns from the test, so
        // the handler below does not come into play.
        FAIL();
    } catch (const JsonException& e) {
        // The message is checked because a syntax error in the built text would throw the same
        // type, and the test would then pass for the wrong reason.
        EXPECT_NE(std::string(e.what()).find("nests deeper"), std::string::npos) << e.what();
    }
}

}  // namespace
