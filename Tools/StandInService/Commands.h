#pragma once
// The player's commands, judged with the client's own rule classes so that what the client
// predicts is what the service does. A refused command changes nothing.
#include <optional>
#include <string>
#include <vector>

#include "Engine/Json/Json.h"
#include "Sdk/CommandRecords.h"
#include "Tools/StandInService/City.h"
#include "Tools/StandInService/GameData.h"

namespace Fernvale::StandIn::Commands {

// Applies one command at the city's time (settle the city first): none when applied, else the
// reason code. What it caused is appended to events.
std::optional<std::string> Apply(City& city, const GameData& data, const Sdk::PlayerCommand& command,
                                 std::vector<Engine::Json::Value>& events);

}  // namespace Fernvale::StandIn::Commands
