/*
 * Checks which technologies a city qualifies for and can pay, and what its finished research
 * opens. The catalog describes the techs, ages and starting capabilities, while the CitySnapshot
 * tells what has been researched, built and stocked; ResearchRules combines the two without
 * changing either. Requirement, cost and capability questions answer false when the catalog or
 * city they need is missing, but the building unlock questions answer true. The name queries read
 * the catalog alone, and Current finds the running research among the city's jobs.
 */
#include <gtest/gtest.h>

#include "Engine/Json/Json.h"
#include "Sdk/ResearchRules.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;
using Names = std::vector<std::string>;

const Catalog& TestCatalog() {
    // The order of the techs matters, because the name queries list them in it. "quarry" is
    // unlocked by two techs, and "Quarry" in "roads" is a different id that must not be mixed up
    // with it. No tech mentions "farm", and "tools" has no name on purpose.
    static const Catalog catalog = ReadText<Catalog>(R"({
        "ages": ["stone", "bronze", "iron"],
        "city": {"startingCapabilities": ["build"]},
        "techs": {
            "masonry": {"name": "Masonry", "cost": {"science": 5000},
                        "effects": [{"kind": "unlockBuilding", "id": "quarry"}, {"kind": "unlockBuilding", "id": "quarry"},
                                    {"kind": "unlockCapability", "id": "trade"}]},
            "tools": {"effects": [{"kind": "unlockBuilding", "id": "quarry"},
                                  {"kind": "unlockBuildingLevel", "id": "quarry", "level": 3},
                                  {"kind": "unlockBuildingLevel", "id": "hut", "level": 2}]},
            "roads": {"name": "Roads", "effects": [{"kind": "unlockBuildingLevel", "id": "quarry", "level": 2},
                                                   {"kind": "unlockBuilding", "id": "Quarry"}]},
            "sails": {"name": "Sails", "effects": [{"kind": "unlockBuildingLevel", "id": "hut", "level": 2},
                                                   {"kind": "unlockCapability", "id": "sail"}]}
        }})");
    return catalog;
}

// Bronze is the middle one of the three ages, so by default a city has one age behind it and one
// ahead. Pass std::nullopt for a city without an age.
CitySnapshot City(std::vector<std::string> researched, std::optional<std::string> age = "bronze") {
    return CitySnapshot{.Age = std::move(age), .Researched = std::move(researched)};
}

// Returns by value while MeetsRequirement takes a pointer, so callers keep the result in a
// variable first.
TechRequirement Requirement(const char* json) { return ReadText<TechRequirement>(json); }

TEST(ResearchRules, MeetsRequirementByKind) {
    const auto city = ReadText<CitySnapshot>(R"({"age": "bronze", "researched": ["masonry"], "placements": [
        {"definitionId": "farm", "status": "active"},
        {"definitionId": "farm", "status": "active", "stashed": true},
        {"definitionId": "mill", "status": "active"},
        {"definitionId": "mill", "status": "constructing"},
        {"definitionId": "well", "status": "active"}, {"definitionId": "well", "status": "active"}]})");
    struct Case {
        const char* json;
        bool met;
    };
    // Ages compare by their place in the catalog's list, not by name: bronze meets stone and
    // bronze but not iron, and "gold" is not in the list. A building requirement without a count
    // needs one, so the single active farm meets it. Without an id it fails even for a count of 0.
    // "any" needs at least one member that holds, so an empty list fails, and an unknown kind
    // counts as not met.
    const Case cases[] = {
        {R"({"kind": "age", "atLeast": "stone"})", true},
        {R"({"kind": "age", "atLeast": "bronze"})", true},
        {R"({"kind": "age", "atLeast": "iron"})", false},
        {R"({"kind": "age", "atLeast": "gold"})", false},
        {R"({"kind": "age"})", false},
        {R"({"kind": "tech", "id": "masonry"})", true},
        {R"({"kind": "tech", "id": "tools"})", false},
        {R"({"kind": "tech"})", false},
        {R"({"kind": "building", "id": "farm"})", true},
        {R"({"kind": "building", "id": "farm", "count": 2})", false},  // one active plus one stashed
        {R"({"kind": "building", "id": "mill", "count": 2})", false},  // one still being built
        {R"({"kind": "building", "id": "well", "count": 2})", true},
        {R"({"kind": "building", "id": "tower"})", false},
        {R"({"kind": "building", "count": 0})", false},
        {R"({"kind": "any", "requirements": []})", false},
        {R"({"kind": "any"})", false},
        {R"({"kind": "any", "requirements": [{"kind": "tech", "id": "tools"}, {"kind": "age", "atLeast": "stone"}]})", true},
        {R"({"kind": "any", "requirements": [{"kind": "any", "requirements": [{"kind": "tech", "id": "masonry"}]}]})", true},
        {R"({"kind": "any", "requirements": [{"kind": "tech", "id": "tools"}, {"kind": "weird"}]})", false},
        {R"({"kind": "Tech", "id": "masonry"})", false},
        {R"({"id": "masonry"})", false},
    };
    for (const Case& c : cases) {
        const TechRequirement requirement = Requirement(c.json);
        EXPECT_EQ(ResearchRules::MeetsRequirement(&TestCatalog(), &city, &requirement), c.met) << c.json;
    }

    // A city whose age the catalog does not list meets no age requirement.
    const CitySnapshot lost = City({}, "gold"), ageless = City({}, std::nullopt);
    const TechRequirement first = Requirement(R"({"kind": "age", "atLeast": "stone"})");
    // Stone is the first age, which any listed age would satisfy, so the false here comes from the
    // city's own age not being found.
    EXPECT_FALSE(ResearchRules::MeetsRequirement(&TestCatalog(), &lost, &first));
    EXPECT_FALSE(ResearchRules::MeetsRequirement(&TestCatalog(), &ageless, &first));
    // Any one of the three arguments being null gives false and no exception.
    EXPECT_FALSE(ResearchRules::MeetsRequirement(nullptr, &city, &first));
    EXPECT_FALSE(ResearchRules::MeetsRequirement(&TestCatalog(), nullptr, &first));
    EXPECT_FALSE(ResearchRules::MeetsRequirement(&TestCatalog(), &city, nullptr));
}

TEST(ResearchRules, MeetsRequirementsNeedsEveryOne) {
    const CitySnapshot city = City({"masonry"});
    const auto tech = [](const char* json) { return ReadText<TechInfo>(json); };
    const TechInfo none = tech("{}");
    const TechInfo both = tech(R"({"requires": [{"kind": "tech", "id": "masonry"}, {"kind": "age", "atLeast": "bronze"}]})");
    const TechInfo oneShort = tech(R"({"requires": [{"kind": "tech", "id": "masonry"}, {"kind": "age", "atLeast": "iron"}]})");
    // All of zero requirements hold, so the tech is open. This is the opposite of an empty "any"
    // requirement, which is not met.
    EXPECT_TRUE(ResearchRules::MeetsRequirements(&TestCatalog(), &city, &none));
    EXPECT_TRUE(ResearchRules::MeetsRequirements(&TestCatalog(), &city, &both));
    EXPECT_FALSE(ResearchRules::MeetsRequirements(&TestCatalog(), &city, &oneShort));
    EXPECT_FALSE(ResearchRules::MeetsRequirements(&TestCatalog(), &city, nullptr));
    // The missing catalog is noticed even though there is no requirement to look up in it.
    EXPECT_FALSE(ResearchRules::MeetsRequirements(nullptr, &city, &none));
    EXPECT_FALSE(ResearchRules::MeetsRequirements(&TestCatalog(), nullptr, &none));
}

TEST(ResearchRules, CanAffordAtTheStocksOfNow) {
    // Science grows by 1000 an hour from 4000 at t = 0; masonry costs 5000.
    const auto city = ReadText<CitySnapshot>(R"({"stocks": {"science": {"amount": 4000, "rate": 1000}}})");
    // Find gives a pointer that is dereferenced unchecked, so "masonry" must stay in the test
    // catalog. The reference remains valid because that catalog is static.
    const TechInfo& masonry = *TestCatalog().Techs.Find("masonry");
    EXPECT_FALSE(ResearchRules::CanAfford(&city, &masonry, 0));
    // One millisecond short of an hour the stock is about 4999.9997. It must not be rounded up to
    // the price of 5000.
    EXPECT_FALSE(ResearchRules::CanAfford(&city, &masonry, 3'600'000 - 1));
    // A full hour brings the stock to exactly 5000; being equal to the cost is enough.
    EXPECT_TRUE(ResearchRules::CanAfford(&city, &masonry, 3'600'000));

    // A tech without a cost can be paid from any city, but the city must exist, as the check with
    // a null city shows.
    const TechInfo free;
    // The science is covered, so the false comes from the stone alone: all resources in the cost
    // have to be there.
    const TechInfo stone = ReadText<TechInfo>(R"({"cost": {"science": 1, "stone": 1}})");
    EXPECT_TRUE(ResearchRules::CanAfford(&city, &free, 0));
    EXPECT_FALSE(ResearchRules::CanAfford(&city, &stone, 0));  // no stone stock at all
    EXPECT_FALSE(ResearchRules::CanAfford(nullptr, &free, 0));
    EXPECT_FALSE(ResearchRules::CanAfford(&city, nullptr, 0));
}

TEST(ResearchRules, BuildingUnlocks) {
    struct Case {
        const char* what;
        std::vector<std::string> researched;
        const char* building;
        int32_t level;
        bool open;
    };
    // Level 1 and the levels above follow opposite defaults. Level 1 is open unless a tech unlocks
    // the building, and then one researched tech out of several is enough. A higher level is
    // closed unless a researched tech names exactly that level. The levels are judged separately:
    // "roads" opens quarry level 2 while level 1 stays closed, because its other effect names
    // "Quarry".
    const Case cases[] = {
        {"gated by two techs, neither researched", {}, "quarry", 1, false},
        {"gated by two techs, one researched", {"tools"}, "quarry", 1, true},
        {"ids compare exactly", {"roads"}, "quarry", 1, false},
        {"a type no tech names is open at level 1", {}, "farm", 1, true},
        {"and closed above it", {"masonry", "tools", "roads", "sails"}, "farm", 2, false},
        {"a level opens with a tech for exactly that level, level 1 still gated", {"roads"}, "quarry", 2, true},
        {"but not the level above", {"roads"}, "quarry", 3, false},
        {"a level named by an unresearched tech", {"masonry"}, "quarry", 3, false},
        {"level 0", {"masonry", "tools", "roads", "sails"}, "quarry", 0, false},
        {"a negative level", {}, "farm", -1, false},
    };
    for (const Case& c : cases) {
        const CitySnapshot city = City(c.researched);
        EXPECT_EQ(ResearchRules::IsBuildingLevelUnlocked(&TestCatalog(), &city, c.building, c.level), c.open) << c.what;
        // For level 1 both questions must give the same answer, so those cases are asked twice.
        if (c.level == 1) {
            EXPECT_EQ(ResearchRules::IsBuildingUnlocked(&TestCatalog(), &city, c.building), c.open) << c.what;
        }
    }
}

TEST(ResearchRules, UnlocksAreOpenWhenTheCatalogOrCityIsMissing) {
    // The service decides then. Only a level below 1 stays closed.
    const CitySnapshot city = City({});
    EXPECT_TRUE(ResearchRules::IsBuildingUnlocked(nullptr, &city, "quarry"));
    EXPECT_TRUE(ResearchRules::IsBuildingUnlocked(&TestCatalog(), nullptr, "quarry"));
    EXPECT_TRUE(ResearchRules::IsBuildingLevelUnlocked(&TestCatalog(), nullptr, "quarry", 1));
    // With a city present level 3 would need "tools"; without one there is no research to judge
    // by.
    EXPECT_TRUE(ResearchRules::IsBuildingLevelUnlocked(&TestCatalog(), nullptr, "quarry", 3));
    EXPECT_TRUE(ResearchRules::IsBuildingLevelUnlocked(nullptr, &city, "farm", 2));
    // The level is tested before the missing arguments, otherwise this would be open like the line
    // above.
    EXPECT_FALSE(ResearchRules::IsBuildingLevelUnlocked(nullptr, nullptr, "farm", 0));
    // Without a building id no tech can be found that gates it, so it counts as open.
    EXPECT_TRUE(ResearchRules::IsBuildingUnlocked(&TestCatalog(), &city, std::nullopt));
}

TEST(ResearchRules, ResearchNamesInCatalogOrder) {
    const Catalog* catalog = &TestCatalog();
    // Masonry unlocks the quarry twice and is named once; tools has no name and is listed by its id.
    EXPECT_EQ(ResearchRules::BuildingResearchNames(catalog, "quarry"), (Names{"Masonry", "tools"}));
    // Exact comparison works in both directions: the capital letter finds "Roads" and leaves out
    // the two techs for "quarry".
    EXPECT_EQ(ResearchRules::BuildingResearchNames(catalog, "Quarry"), (Names{"Roads"}));
    EXPECT_TRUE(ResearchRules::BuildingResearchNames(catalog, "farm").empty());
    EXPECT_TRUE(ResearchRules::BuildingResearchNames(nullptr, "quarry").empty());

    // "tools" comes first because the catalog lists it first, and its id again stands in for the
    // missing name.
    EXPECT_EQ(ResearchRules::BuildingLevelResearchNames(catalog, "hut", 2), (Names{"tools", "Sails"}));
    EXPECT_EQ(ResearchRules::BuildingLevelResearchNames(catalog, "quarry", 3), (Names{"tools"}));
    EXPECT_TRUE(ResearchRules::BuildingLevelResearchNames(catalog, "quarry", 4).empty());
    // Techs that unlock the building itself are not reported for level 1 here; this query reads
    // the level effects alone.
    EXPECT_TRUE(ResearchRules::BuildingLevelResearchNames(catalog, "quarry", 1).empty());
    EXPECT_TRUE(ResearchRules::BuildingLevelResearchNames(nullptr, "hut", 2).empty());
}

TEST(ResearchRules, Capabilities) {
    // "ghost" is no tech of the catalog. It is passed over and does not disturb the lookup of the
    // others.
    const CitySnapshot city = City({"masonry", "ghost"});
    EXPECT_TRUE(ResearchRules::HasCapability(&TestCatalog(), &city, "build"));  // from the start
    EXPECT_TRUE(ResearchRules::HasCapability(&TestCatalog(), &city, "trade"));
    EXPECT_FALSE(ResearchRules::HasCapability(&TestCatalog(), &city, "sail"));  // sails not researched
    EXPECT_FALSE(ResearchRules::HasCapability(&TestCatalog(), &city, ""));
    EXPECT_FALSE(ResearchRules::HasCapability(&TestCatalog(), &city, std::nullopt));
    // Even a starting capability is denied without a catalog or a city, unlike the building
    // unlocks, which are open then.
    EXPECT_FALSE(ResearchRules::HasCapability(nullptr, &city, "build"));
    EXPECT_FALSE(ResearchRules::HasCapability(&TestCatalog(), nullptr, "build"));
}

TEST(ResearchRules, CurrentIsTheFirstResearchJob) {
    const CitySnapshot city{.Jobs = {Job{.Kind = "upgrade"}, Job{.Kind = "research", .TechId = "tools"},
                                     Job{.Kind = "research", .TechId = "roads"}}};
    // Compares addresses: the result points into the city's own Jobs, so it is valid only while
    // that list lives and is not changed. The upgrade at index 0 is skipped, and the second
    // research job at index 2 is not reached.
    ASSERT_EQ(ResearchRules::Current(&city), &city.Jobs[1]);
    EXPECT_EQ(ResearchRules::Current(nullptr), nullptr);
    // The kind compares exactly, so the capital letter makes this a job of another kind and the
    // city counts as idle.
    const CitySnapshot idle{.Jobs = {Job{.Kind = "Research"}}};
    EXPECT_EQ(ResearchRules::Current(&idle), nullptr);
}

}  // namespace
