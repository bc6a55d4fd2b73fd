#pragma once
// One city as the service keeps it, and the economy that moves it through time.
//
// The state is a city snapshot valid at its AsOf. Advance settles it up to a later time one event
// at a time (a job ending, a resident arriving, a season turning, a stock running out): between
// two events every rate is constant, so each stock integrates exactly as the client projects it
// (Sdk StockMath), and after each event the rates are worked out again (Refresh).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Json/Json.h"
#include "Sdk/CityRecords.h"
#include "Sdk/GridRules.h"
#include "Sdk/TradeRecords.h"
#include "Sdk/WorldRecords.h"
#include "Tools/StandInService/GameData.h"

namespace Fernvale::StandIn {

// Goods on their way to the city's trading post; they wait in the inbox once they arrive.
struct Delivery {
    std::string Id{};
    std::string TradeId{};
    Amounts Goods{};
    int64_t ArrivesAt = 0;
};

// What the last judged command answered, so that a repost of its envelope answers the same.
struct CommandOutcome {
    int64_t Seq = 0;
    std::optional<std::string> Reason{};  // none: applied
    std::vector<Engine::Json::Value> Events{};
};

// The off-world market of the current period.
struct ForeignMarket {
    int64_t Period = -1;
    std::vector<Sdk::ForeignOffer> Offers{};
    int64_t CoinsUsed = 0;
};

struct City {
    City(std::string id, std::string planetId, Sdk::PlanetPoint center, Sdk::TerrainReply terrain);

    std::string Id;
    std::string PlanetId;
    int32_t Owner = 0;  // the account playing it; 0 for a computer-run city
    std::string Name;   // of a computer-run city; a player's city goes by the player's name
    Sdk::PlanetPoint Center;
    std::shared_ptr<const Sdk::TerrainReply> Terrain;
    std::string TerrainTag;  // the entity tag of the terrain reply
    Sdk::GroundMap Ground;
    Sdk::CitySnapshot State;
    CommandOutcome Last;
    ForeignMarket Market;
    std::vector<Delivery> Incoming;

    bool IsComputerRun() const { return Owner == 0; }
    // A new id, unique within the city: prefix followed by a counter.
    std::string NewId(std::string_view prefix) { return std::string(prefix) + std::to_string(nextId_++); }

private:
    int64_t nextId_ = 1;
};

namespace Economy {

// Settles the city up to now. A time at or before the city's AsOf moves nothing.
void Advance(City& city, const GameData& data, int64_t now);
// Works out everything that follows from the city's placements, researched techs, residents and
// time: caps, rates with their sources, stalls, age, season, population, workforce, happiness and
// productivity. Call after every change.
void Refresh(City& city, const GameData& data);

// The cap of every stock of the state, from its working placements and researched techs.
Amounts Caps(const GameData& data, const Sdk::CitySnapshot& state);
// Whether every stock of the state fits its caps; a layout that would not fit is refused.
bool StocksFit(const GameData& data, const Sdk::CitySnapshot& state);

bool CanPay(const City& city, const Amounts& cost);
// Takes the cost from the stocks (CanPay first), and adds goods up to each stock's cap.
void Pay(City& city, const Amounts& cost);
void Credit(City& city, const Amounts& goods);

// The level record of a placement, or null for an unknown type or a level it lacks.
const Sdk::BuildingLevelInfo* LevelOf(const GameData& data, const Sdk::Placement& placement);
// Active and not stashed: what produces, stores, houses and counts for requirements.
bool IsWorking(const Sdk::Placement& placement);
// The best off-world transport of the city's working placements, or none.
std::optional<Sdk::ForeignTransport> ForeignTransportOf(const City& city, const GameData& data);
// The best local transport of the city's working placements, or none.
std::optional<Sdk::TransportInfo> TransportOf(const City& city, const GameData& data);

}  // namespace Economy
}  // namespace Fernvale::StandIn
