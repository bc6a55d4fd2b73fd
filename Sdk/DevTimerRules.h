#pragma once
// Whether the developer action that finishes every timer has anything to finish.
#include <cstdint>

#include "Sdk/CityRecords.h"

namespace Fernvale::Sdk::DevTimerRules {

// True while an off-world shipment is due (now before latestShipmentArrival, also without a
// snapshot) or some job of the snapshot ends after now.
bool HasPending(const CitySnapshot* snapshot, int64_t latestShipmentArrival, int64_t now);

}  // namespace Fernvale::Sdk::DevTimerRules
