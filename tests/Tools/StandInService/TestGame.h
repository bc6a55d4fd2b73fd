/*
 * Provides a small game as JSON text, the parsed form of it, and helpers that build a city and its
 * placements directly, without a planet or the HTTP service. Rates work out to whole numbers: the
 * mill's 3600 wood an hour is 1 milli-unit a second. The two biomes meet at elevation 400 and
 * together cover 0 to 1000. The tests of broken data cut exact fragments out of the text, such as
 * "gridSize": 10 with its single space, so a change of value or spacing there has to be made in
 * those tests too.
 */
#pragma once
// A small game with round numbers for the service's logic tests, and a city on neutral ground
// (every tile land, every yield 1000) to play it in.
#include <memory>
#include <string>

#include "Tools/StandInService/City.h"
#include "Tools/StandInService/GameData.h"

namespace Fernvale::StandIn::Testing {

// Amounts are milli-units: 1000 is one unit; rates are per hour.
inline constexpr const char* TestGameJson = R"({
  "catalog": {
    "version": 3,
    "city": {"gridSize": 10, "population": {"msPerResident": 60000},
             "startingBuildings": [{"id": "hall", "level": 1, "count": 1}],
             "localTradeRequires": {"buildingId": "post", "level": 1},
             "happiness": {"baseline": 10, "productivityPermillePerPoint": 0}},
    "map": {"size": 40, "yieldFloorPermille": 0, "biomes": [
      {"id": "sea", "water": true, "elevation": [0, 400], "moisture": [0, 1000], "yieldPermille": {}},
      {"id": "field", "elevation": [400, 1000], "moisture": [0, 1000],
       "yieldPermille": {"wood": 1000, "food": 1000, "coins": 1000}, "foliage": {"tree": 500}}]},
    "seasons": {"lengthMs": 0, "cycle": []},
    "buildings": {
      "hall": {"id": "hall", "size": {"w": 2, "h": 2},
               "levels": [{"cost": {}, "housing": 4, "storage": {"wood": 50000}}]},
      "road": {"id": "road", "size": {"w": 1, "h": 1}, "levels": [{"cost": {"wood": 1000}}]},
      "hut": {"id": "hut", "size": {"w": 1, "h": 1},
              "levels": [{"cost": {"wood": 10000}, "buildTimeMs": 60000, "housing": 2},
                         {"cost": {"wood": 20000}, "installationCost": {"coins": 5000}, "buildTimeMs": 60000, "housing": 4}]},
      "mill": {"id": "mill", "size": {"w": 2, "h": 1},
               "levels": [{"cost": {"coins": 10000}, "buildTimeMs": 1000, "workers": 2, "produces": {"wood": 3600}}]},
      "saw": {"id": "saw", "size": {"w": 1, "h": 1},
              "levels": [{"cost": {"coins": 1000}, "recipe": {"inputs": {"wood": 36000}, "outputs": {"planks": 3600}}}]},
      "shed": {"id": "shed", "size": {"w": 1, "h": 1}, "levels": [{"cost": {"coins": 1000}, "storage": {"wood": 100000}}]},
      "post": {"id": "post", "size": {"w": 1, "h": 1},
               "levels": [{"cost": {"coins": 1000},
                           "transport": {"capacity": 50000, "shipments": 1},
                           "foreignTrade": {"capacity": 40000, "shipments": 1, "travelTimeMs": 5000,
                                            "coinLimitPerPeriod": 30000, "feePerUnitPermille": 100}}]},
      "lab": {"id": "lab", "size": {"w": 1, "h": 1}, "levels": [{"cost": {"coins": 1000}}]},
      "tree": {"id": "tree", "size": {"w": 2, "h": 2}, "levels": [{"cost": {}}],
               "foliage": {"clearCost": {"coins": 2000}, "clearTimeMs": 10000}}
    },
    "resources": [
      {"id": "coins", "origin": "currency"}, {"id": "wood"}, {"id": "planks"}, {"id": "food"}],
    "ages": ["camp", "town"],
    "capabilities": [{"id": "overseas"}],
    "techs": {
      "labs": {"name": "Labs", "cost": {"coins": 5000}, "researchTimeMs": 30000,
               "effects": [{"kind": "unlockBuilding", "id": "lab"}, {"kind": "unlockCapability", "id": "overseas"}]},
      "huts": {"requires": [{"kind": "tech", "id": "labs"}], "cost": {"coins": 1000}, "researchTimeMs": 1000,
               "effects": [{"kind": "unlockBuildingLevel", "id": "hut", "level": 2},
                           {"kind": "modifier", "modifier": {"stat": "storage", "permille": 500}}]}
    }
  },
  "service": {
    "startingStocks": {"coins": 100000, "wood": 40000, "food": 20000},
    "startingResidents": 2,
    "baseStorage": 100000,
    "currencyCap": 1000000000,
    "foodResource": "food",
    "foodPerResidentPerHour": 3600,
    "ageBuilding": "hall",
    "foreignTradeCapability": "overseas",
    "recoveredPermille": 500,
    "cityGap": 2,
    "surroundingsMargin": 4,
    "minLandPermille": 500,
    "routeMsPerTile": 1000,
    "routeFeePerTile": 100,
    "neighbourReplyMs": 10000,
    "neighbours": ["Elm"],
    "neighbourBuildings": [{"id": "hall", "level": 1, "count": 1}, {"id": "post", "level": 1, "count": 1}],
    "neighbourStocks": {"coins": 500000, "wood": 90000, "food": 90000},
    "neighbourOpening": {"give": {"wood": 5000}, "want": {"food": 4000}},
    "foreignPeriodMs": 100000,
    "offers": [{"id": "buyers", "name": "Wood buyers", "give": {"wood": 10000}, "receive": {"coins": 5000},
                "maxLots": 5, "maxLotsPerShipment": 3}]
  }
})";

// Parses the text at the first call and returns the same object afterwards, so references into it
// stay valid for the rest of the run. It is const and shared by the tests. One that needs
// different data should parse its own edited copy of the text, as the broken-data cases do.
inline const GameData& TestGame() {
    static const GameData data = GameData::Parse(TestGameJson);
    return data;
}

// A city at time 0 on neutral ground of the test grid with the given stocks and nothing built.
inline City NeutralCity(const GameData& data, const Amounts& stocks, int32_t residents = 0) {
    // The reply has a grid size but is given no biomes or tiles, and that is what makes the ground
    // neutral. A test about water or poor soil needs a terrain cut from a planet instead.
    Sdk::TerrainReply terrain;
    terrain.Ok = true;
    terrain.GridSize = data.Catalog.City.GridSize;
    City city("c1", "p1", {5, 5}, std::move(terrain));
    city.Owner = 1;
    // Runs before the stocks are credited, so the credit meets a city already worked out for this
    // game's data, not one fresh from its constructor.
    Economy::Refresh(city, data);
    Economy::Credit(city, stocks);
    // Population is dereferenced without a check, so it must have been set by the steps above. The
    // count is written directly, not grown over time, which is why Refresh follows once more to
    // take the residents and stocks into account.
    city.State.Population->Residents = residents;
    Economy::Refresh(city, data);
    return city;
}

// A working placement of the type at (x, y).
inline Sdk::Placement Built(std::string id, std::string type, int32_t x, int32_t y, int32_t level = 1) {
    // Starts out active, with no construction job and no cost taken. Nothing is checked here
    // either: the caller picks an id, a spot that does not overlap and a level the type has, and
    // adds the placement to the city itself. The mill, for instance, has one level, and the hut
    // has two.
    return {.InstanceId = std::move(id), .DefinitionId = std::move(type), .X = x, .Y = y, .Level = level,
            .Status = "active"};
}

}  // namespace Fernvale::StandIn::Testing
