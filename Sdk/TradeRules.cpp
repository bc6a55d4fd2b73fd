/*
 * Judges trade on the records alone: a scan of the city's placements against the catalog's
 * requirement, and a lot count that starts from the offer's own limits, is only ever lowered by
 * each further bound, and is clamped at the end.
 */
#include "Sdk/TradeRules.h"

#include <algorithm>
#include <limits>

#include "Sdk/RuleSupport.h"

namespace Fernvale::Sdk {

using RuleSupport::Int128;

bool LocalTradeRules::IsUnlocked(const Catalog* catalog, const CitySnapshot* city) {
    if (!catalog || !city) return false;
    const auto& required = catalog->City.LocalTradeRequires;
    if (!required) return true;
    return std::ranges::any_of(city->Placements, [&](const Placement& p) {
        return RuleSupport::IdIs(p.DefinitionId, required->BuildingId) && p.Level >= required->Level &&
               p.Status == "active" && !p.Stashed;
    });
}

int32_t ForeignTradeRules::MaxLots(const ForeignTradeInfo* market, const ForeignOffer* offer, const CitySnapshot* city,
                                   int64_t now) {
    if (!market || !market->Transport || !offer || !city) return 0;
    if ((market->RefreshesAt > 0 && now >= market->RefreshesAt) ||
        market->ActiveShipments >= market->Transport->Shipments || offer->VolumePerLot <= 0)
        return 0;

    int64_t lots = std::min(offer->RemainingLots, offer->MaxLotsPerShipment);
    const int64_t coinsPerLot = offer->Receive.GetOr("coins", 0);
    // A market that gives no figure for its remaining coins sets no bound here, and a negative
    // figure counts as 0. With 2500 left and 1000 coins per lot, 2 lots fit.
    if (coinsPerLot > 0 && market->CoinsRemaining)
        lots = std::min(lots, std::max<int64_t>(*market->CoinsRemaining, 0) / coinsPerLot);

    const auto stockAt = [&](const std::string& resource) {
        return std::max<int64_t>(city->StockAt(resource, now).Amount, 0);
    };
    for (const auto& [resource, perLot] : offer->Give) {
        if (perLot <= 0) return 0;
        if (resource != "coins") lots = std::min(lots, stockAt(resource) / perLot);
    }
    // The fee and the coins given come out of one stock, so they are added before dividing: 10000
    // in stock at 500 + 2000 per lot allows 4. The sum of two 64-bit amounts may not fit 64 bits,
    // hence the wider type.
    const Int128 coinCost = Int128{offer->FeePerLot.value_or(0)} + offer->Give.GetOr("coins", 0);
    if (coinCost > 0) lots = std::min<int64_t>(lots, static_cast<int64_t>(stockAt("coins") / coinCost));

    return static_cast<int32_t>(std::clamp<int64_t>(lots, 0, std::numeric_limits<int32_t>::max()));
}

}  // namespace Fernvale::Sdk
