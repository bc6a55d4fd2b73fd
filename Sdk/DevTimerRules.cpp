/*
 * Counts a shipment or job as pending only while its time is strictly later than now, not equal.
 */
#include "Sdk/DevTimerRules.h"

#include <algorithm>

namespace Fernvale::Sdk {

bool DevTimerRules::HasPending(const CitySnapshot* snapshot, int64_t latestShipmentArrival, int64_t now) {
    if (now < latestShipmentArrival) return true;
    return snapshot && std::ranges::any_of(snapshot->Jobs, [now](const Job& job) { return now < job.EndsAt; });
}

}  // namespace Fernvale::Sdk
