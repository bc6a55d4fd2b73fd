/*
 * Reads a snapshot's own lists: a front-to-back search by id, and a sum of stored amounts.
 */
#include "Sdk/CityRecords.h"

namespace Fernvale::Sdk {

const Placement* CitySnapshot::FindPlacement(std::optional<std::string_view> instanceId) const {
    if (!instanceId) return nullptr;
    // A placement without an id matches nothing, not even an empty id.
    for (const Placement& placement : Placements)
        if (placement.InstanceId == *instanceId) return &placement;
    return nullptr;
}

Amounts CitySnapshot::StockAmounts() const {
    Amounts amounts;
    for (const auto& [resource, stock] : Stocks) amounts.Add(resource, stock.Amount);
    return amounts;
}

}  // namespace Fernvale::Sdk
