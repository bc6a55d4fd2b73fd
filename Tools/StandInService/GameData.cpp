/*
 * Reads the game data from JSON and refuses it unless it keeps the rules that other code relies
 * on. Load reads a file into text and hands it to Parse, which converts the text and runs Check
 * before returning anything. An unreadable file, malformed JSON and a broken rule alike end in a
 * runtime_error whose text starts with "game data: ". The remaining methods answer questions about
 * the loaded catalog.
 */
#include "Tools/StandInService/GameData.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "Engine/Json/Json.h"

namespace Fernvale::StandIn {
namespace {

// The message is built before the call even when the condition holds, so anything it dereferences
// must have been checked by an earlier Require.
void Require(bool holds, const std::string& what) {
    if (!holds) throw std::runtime_error("game data: " + what);
}

// Two numbers, low then high, which may be equal: 3, 3 passes, while 5, 2 or a single number does
// not.
bool IsRange(const std::optional<std::vector<int32_t>>& range) {
    return range && range->size() == 2 && (*range)[0] <= (*range)[1];
}

// Stops at the first rule that fails, so one run reports one problem.
void Check(const GameData& data) {
    const Sdk::Catalog& catalog = data.Catalog;
    const ServiceRules& rules = data.Service;
    Require(catalog.Version >= 1, "the catalog version must be 1 or more");
    const int32_t grid = catalog.City.GridSize;
    // Foliage comes in 2 × 2 blocks that line up with the grid and with the ring around it.
    Require(grid > 0 && grid % 2 == 0, "the city grid size must be even and positive");
    Require(rules.SurroundingsMargin >= 0 && rules.SurroundingsMargin % 2 == 0, "the margin must be even");
    Require(catalog.Map.Size >= grid, "the planet must hold a city grid");
    Require(!catalog.Map.Biomes.empty() && catalog.Map.Biomes.size() <= 255, "the map needs 1 to 255 biomes");
    for (const Sdk::BiomeInfo& biome : catalog.Map.Biomes) {
        // Must stay ahead of the next check, whose message dereferences the id.
        Require(biome.Id.has_value(), "every biome needs an id");
        Require(IsRange(biome.Elevation) && IsRange(biome.Moisture), "biome " + *biome.Id + " needs its ranges");
        if (biome.Foliage)
            for (const auto& [kind, chance] : *biome.Foliage) {
                const Sdk::BuildingInfo* building = catalog.Buildings.Find(kind);
                Require(building && building->IsFoliage(), "biome " + *biome.Id + " names no foliage " + kind);
            }
    }
    for (const Sdk::StartingBuildingGrant& grant : catalog.City.StartingBuildings)
        Require(grant.Id && catalog.Buildings.Contains(*grant.Id), "a starting building is not in the catalog");
    for (const Sdk::StartingBuildingGrant& grant : rules.NeighbourBuildings)
        Require(grant.Id && catalog.Buildings.Contains(*grant.Id), "a neighbour building is not in the catalog");
    // The key in the catalog and the building's own id must agree. The level is needed because
    // placing a building reads its first level without looking whether there is one.
    for (const auto& [id, building] : catalog.Buildings)
        Require(!building.Levels.empty() && building.Id == id, "building " + id + " needs its id and a level");
    for (const OfferTemplate& offer : rules.Offers)
        Require(offer.Id && !offer.Give.empty() && !offer.Receive.empty() && offer.MaxLots > 0,
                "every offer needs an id, goods both ways and lots");
    Require(rules.ForeignPeriodMs > 0, "the market period must be positive");
    Require(rules.BaseStorage > 0 && rules.CurrencyCap > 0, "every stock needs a cap");
}

}  // namespace

GameData GameData::Parse(std::string_view text) {
    GameData data;
    try {
        // A parser error is rethrown as the same exception type that Check uses, so callers have
        // one kind to catch.
        data = Engine::Json::ReadText<GameData>(text);
    } catch (const Engine::Json::JsonException& e) {
        throw std::runtime_error(std::string("game data: ") + e.what());
    }
    Check(data);
    return data;
}

GameData GameData::Load(const std::filesystem::path& path) {
    // Binary mode keeps the bytes as they are, with no translation of line ends.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("game data: cannot read " + path.string());
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str());
}

// A resource the catalog doesn't know counts as no currency.
bool GameData::IsCurrency(std::string_view resource) const {
    const Sdk::ResourceInfo* info = Catalog.FindResource(resource);
    return info && info->Origin == "currency";
}

// The ids come in the catalog's own order, and the list is empty if it has no foliage.
std::vector<std::string> GameData::FoliageKinds() const {
    std::vector<std::string> kinds;
    for (const auto& [id, building] : Catalog.Buildings)
        if (building.IsFoliage()) kinds.push_back(id);
    return kinds;
}

}  // namespace Fernvale::StandIn
