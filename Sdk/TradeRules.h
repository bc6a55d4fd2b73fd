#pragma once
// Whether trade is open and how much of an off-world offer the city can take, judged on the
// device before the service is asked. Amounts are milli-units; times are the service's Unix ms.
#include <cstdint>

#include "Sdk/CatalogRecords.h"
#include "Sdk/CityRecords.h"
#include "Sdk/TradeRecords.h"

namespace Fernvale::Sdk {

namespace LocalTradeRules {

// Whether trade with the other cities of the planet is open: always when the catalog asks for no
// building, else once an active placement that is not stashed has the required building at the
// required level or above. False without catalog or city.
bool IsUnlocked(const Catalog* catalog, const CitySnapshot* city);

}  // namespace LocalTradeRules

namespace ForeignTradeRules {

// How many lots of an off-world offer the city can accept at service time now, within 0 and
// 2147483647: at most the offer's remaining lots and its lots per shipment, bounded by the
// market's remaining coins, the city's stocks at now of every good given, and its coins for the
// fee and the coins given. 0 without a market, transport, offer or city, once the market's
// refresh time has come, while every shipment slot is busy, for a volume per lot of 0 or less,
// or when the offer gives 0 or less of anything per lot. A market without a refresh time (0 or
// less) has no deadline: a reply that leaves it out must not disable every offer.
int32_t MaxLots(const ForeignTradeInfo* market, const ForeignOffer* offer, const CitySnapshot* city, int64_t now);

}  // namespace ForeignTradeRules
}  // namespace Fernvale::Sdk
