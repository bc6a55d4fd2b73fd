/*
 * Checks which ids, building records and placements count as foliage, with and without a catalog
 * to look them up in.
 */
#include <gtest/gtest.h>

#include "Client/World/Foliage.h"

namespace {

using namespace Fernvale;
using Client::World::Foliage::Is;

TEST(Foliage, TheCatalogDecidesAndTheFixedIdsCoverWhatItLacks) {
    Sdk::Catalog catalog;
    Sdk::BuildingInfo rock;
    rock.Id = "rock";  // known, but without a foliage record
    catalog.Buildings.Set("rock", rock);
    Sdk::BuildingInfo oak;
    oak.Id = "oak";
    oak.Foliage = Sdk::FoliageInfo{};
    catalog.Buildings.Set("oak", oak);

    struct Case {
        std::string_view id;
        bool withCatalog, foliage;
    };
    // rock is foliage only without the catalog: a record found there settles the matter, and one
    // lacking foliage data says no. pine has no record here, so the fixed ids still answer for it.
    const Case cases[] = {
        {"pine", true, true}, {"rock", true, false}, {"oak", true, true},    {"house", true, false},
        {"bush", false, true}, {"rock", false, true}, {"house", false, false}, {"", true, false},
    };
    for (const auto& c : cases) EXPECT_EQ(Is(c.id, c.withCatalog ? &catalog : nullptr), c.foliage) << c.id << " " << c.withCatalog;

    EXPECT_TRUE(Is(catalog.Buildings.Find("oak")));
    EXPECT_FALSE(Is(catalog.Buildings.Find("rock")));
    // The cast names the overload under test; a missing record is simply not foliage.
    EXPECT_FALSE(Is(static_cast<const Sdk::BuildingInfo*>(nullptr)));

    Sdk::Placement placement;
    EXPECT_FALSE(Is(&placement, &catalog));  // no definition
    placement.DefinitionId = "tree";
    EXPECT_TRUE(Is(&placement, &catalog));
    EXPECT_FALSE(Is(static_cast<const Sdk::Placement*>(nullptr), &catalog));
}

}  // namespace
