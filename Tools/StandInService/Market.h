#pragma once
// The off-world market: every period (ForeignPeriodMs of the service clock) each offer template
// comes back with all its lots and the coin allowance starts again. Accepted lots travel as a
// "shipment" job and wait in the inbox when they land.
#include <optional>
#include <string>
#include <vector>

#include "Engine/Json/Json.h"
#include "Sdk/TradeRecords.h"
#include "Tools/StandInService/City.h"
#include "Tools/StandInService/GameData.h"

namespace Fernvale::StandIn::Market {

// The city's market at the city's time, its offers renewed when a new period has begun.
Sdk::ForeignTradeInfo Info(City& city, const GameData& data);

// Orders lots of an offer at the city's time: none when done, else the reason.
std::optional<std::string> Accept(City& city, const GameData& data, const std::optional<std::string>& offerId,
                                  int32_t lots, std::vector<Engine::Json::Value>& events);

}  // namespace Fernvale::StandIn::Market
