#pragma once
// The game the stand-in service plays: the catalog it publishes and the service's own rules,
// read from one data file. The catalog's carried biome members drive the planet generator:
// "elevation" and "moisture" are [low, high) permille ranges, "foliage" the chance per 2 × 2
// block, in permille, of each foliage building.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sdk/CatalogRecords.h"
#include "Sdk/ServiceRecords.h"
#include "Sdk/Wire.h"

namespace Fernvale::StandIn {

using Sdk::Amounts;

// An off-world buyer or seller; each market period offers every template afresh.
struct OfferTemplate {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    Amounts Give{};     // per lot, what the city gives
    Amounts Receive{};  // per lot, what the city receives
    int32_t MaxLots = 0;
    int32_t MaxLotsPerShipment = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("give", self.Give);
        io("receive", self.Receive);
        io("maxLots", self.MaxLots);
        io("maxLotsPerShipment", self.MaxLotsPerShipment);
    }
};

struct ServiceRules {
    Amounts StartingStocks{};
    int32_t StartingResidents = 0;
    int64_t BaseStorage = 0;   // cap of every good before storage buildings
    int64_t CurrencyCap = 0;   // cap of every currency
    std::optional<std::string> FoodResource{};  // what residents eat; growth stops while it is out
    int64_t FoodPerResidentPerHour = 0;
    std::optional<std::string> AgeBuilding{};  // its highest active level is the city's age
    std::optional<std::string> ForeignTradeCapability{};  // needed to accept off-world offers
    int32_t RecoveredPermille = 0;  // of a deleted building's last level cost
    int32_t CityGap = 0;            // free tiles between two city grids
    int32_t SurroundingsMargin = 0;  // tiles of planet shown around a city grid
    int32_t MinLandPermille = 0;     // a site needs this much land
    int64_t RouteMsPerTile = 0;
    int64_t RouteFeePerTile = 0;  // milli-coins
    int64_t NeighbourReplyMs = 0;  // how long a computer-run city takes to answer a trade
    std::vector<std::string> Neighbours{};  // the names of the computer-run cities of a new planet
    std::vector<Sdk::StartingBuildingGrant> NeighbourBuildings{};
    Amounts NeighbourStocks{};
    Sdk::TradeTerms NeighbourOpening{};  // what the first of them proposes to every newcomer
    int64_t ForeignPeriodMs = 0;
    std::vector<OfferTemplate> Offers{};
    std::optional<std::string> UpdateUrl{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("startingStocks", self.StartingStocks);
        io("startingResidents", self.StartingResidents);
        io("baseStorage", self.BaseStorage);
        io("currencyCap", self.CurrencyCap);
        io("foodResource", self.FoodResource);
        io("foodPerResidentPerHour", self.FoodPerResidentPerHour);
        io("ageBuilding", self.AgeBuilding);
        io("foreignTradeCapability", self.ForeignTradeCapability);
        io("recoveredPermille", self.RecoveredPermille);
        io("cityGap", self.CityGap);
        io("surroundingsMargin", self.SurroundingsMargin);
        io("minLandPermille", self.MinLandPermille);
        io("routeMsPerTile", self.RouteMsPerTile);
        io("routeFeePerTile", self.RouteFeePerTile);
        io("neighbourReplyMs", self.NeighbourReplyMs);
        io("neighbours", self.Neighbours);
        io("neighbourBuildings", self.NeighbourBuildings);
        io("neighbourStocks", self.NeighbourStocks);
        io("neighbourOpening", self.NeighbourOpening);
        io("foreignPeriodMs", self.ForeignPeriodMs);
        io("offers", self.Offers);
        io("updateUrl", self.UpdateUrl);
    }
};

struct GameData {
    Sdk::Catalog Catalog{};
    ServiceRules Service{};

    // Reads and checks a data file. Fails with std::runtime_error naming what is wrong.
    static GameData Parse(std::string_view text);
    static GameData Load(const std::filesystem::path& path);

    // Whether the resource is a currency: stored without storage buildings, up to CurrencyCap.
    bool IsCurrency(std::string_view resource) const;
    // The foliage buildings in catalog order; the terrain's foliage kinds.
    std::vector<std::string> FoliageKinds() const;

    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("catalog", self.Catalog);
        io("service", self.Service);
    }
};

}  // namespace Fernvale::StandIn
