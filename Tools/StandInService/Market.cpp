/*
 * Gives a city its off-world offers for the current market period and turns an accepted one into a
 * shipment job. Info renews the stored market when the period has changed, then builds its reply
 * from a copy of the stored offers; Accept judges a request against that reply and takes payment
 * only once its checks have passed. Both go by the city's own time, State.AsOf, and not by a
 * clock, so their answers are as current as the city is.
 */
#include "Tools/StandInService/Market.h"

#include <algorithm>

#include "Sdk/ResearchRules.h"
#include "Sdk/RuleSupport.h"
#include "Sdk/StockMath.h"
#include "Sdk/TradeRules.h"

namespace Fernvale::StandIn::Market {
namespace {

using Sdk::RuleSupport::SaturatingAdd;

// Coins take no room in a shipment; those received count against the period's allowance instead.
constexpr const char* Coins = "coins";

int64_t GoodsIn(const Amounts& amounts) {
    int64_t total = 0;
    for (const auto& [resource, amount] : amounts)
        if (resource != Coins) total = SaturatingAdd(total, amount);
    return total;
}

Amounts Times(const Amounts& perLot, int64_t lots) {
    Amounts total;
    for (const auto& [resource, amount] : perLot) total.Add(resource, amount * lots);
    return total;
}

void Renew(City& city, const GameData& data) {
    const int64_t period = Sdk::StockMath::FloorDiv(city.State.AsOf, data.Service.ForeignPeriodMs);
    if (city.Market.Period == period) return;
    // Replaces the whole market, so the coins used and the lots left over from the old period go
    // with it. With a period of 1000 ms, a city at 2500 is in period 2, which lasts until 3000.
    city.Market = {.Period = period};
    for (const OfferTemplate& offer : data.Service.Offers)
        city.Market.Offers.push_back({.Id = offer.Id, .Name = offer.Name, .Give = offer.Give, .Receive = offer.Receive,
                                      .MaxLots = offer.MaxLots, .RemainingLots = offer.MaxLots,
                                      // A lot takes the room of the goods on its bigger side.
                                      .VolumePerLot = std::max(GoodsIn(offer.Give), GoodsIn(offer.Receive)),
                                      .MaxLotsPerShipment = offer.MaxLotsPerShipment});
}

}  // namespace

Sdk::ForeignTradeInfo Info(City& city, const GameData& data) {
    Renew(city, data);
    const int64_t periodMs = data.Service.ForeignPeriodMs;
    Sdk::ForeignTradeInfo info{.Period = city.Market.Period, .RefreshesAt = (city.Market.Period + 1) * periodMs,
                               .Transport = Economy::ForeignTransportOf(city, data), .Offers = city.Market.Offers};
    if (info.Transport) {
        info.CoinsUsed = city.Market.CoinsUsed;
        // Without a limit CoinsRemaining stays unset, which Accept takes as no limit at all.
        if (info.Transport->CoinLimitPerPeriod)
            info.CoinsRemaining = std::max<int64_t>(*info.Transport->CoinLimitPerPeriod - city.Market.CoinsUsed, 0);
        for (Sdk::ForeignOffer& offer : info.Offers)
            offer.FeePerLot = Sdk::RuleSupport::ScalePermille(offer.VolumePerLot, info.Transport->FeePerUnitPermille.value_or(0));
    }
    for (const Sdk::Job& job : city.State.Jobs) {
        if (job.Kind != "shipment") continue;
        ++info.ActiveShipments;
        info.Shipments.push_back({.ShipmentId = job.ShipmentId, .OfferId = job.OfferId, .Goods = job.Goods,
                                  .StartedAt = job.StartedAt, .EndsAt = job.EndsAt});
    }
    return info;
}

std::optional<std::string> Accept(City& city, const GameData& data, const std::optional<std::string>& offerId,
                                  int32_t lots, std::vector<Engine::Json::Value>& events) {
    const Sdk::ForeignTradeInfo info = Info(city, data);
    const auto offer = std::ranges::find(info.Offers, offerId, &Sdk::ForeignOffer::Id);
    if (!offerId || offer == info.Offers.end()) return "unknown_offer";
    if (data.Service.ForeignTradeCapability &&
        !Sdk::ResearchRules::HasCapability(&data.Catalog, &city.State, *data.Service.ForeignTradeCapability))
        return "locked";
    if (!info.Transport) return "no_station";
    if (lots < 1) return "invalid_lots";
    if (lots > offer->RemainingLots) return "offer_exhausted";
    // An offer that gives 30 goods and receives 50 takes 50 of room per lot, so a capacity of 200
    // carries 4 lots.
    if (lots > offer->MaxLotsPerShipment || offer->VolumePerLot * lots > info.Transport->Capacity) return "over_capacity";
    if (info.ActiveShipments >= info.Transport->Shipments) return "too_many_shipments";
    const int64_t coinsReceived = offer->Receive.GetOr(Coins, 0) * lots;
    if (info.CoinsRemaining && coinsReceived > *info.CoinsRemaining) return "foreign_coin_exhausted";
    Amounts cost = Times(offer->Give, lots);
    // The fee comes on top of the coins the offer itself asks: 100 coins and a fee of 5 per lot
    // make 315 for 3 lots.
    cost.Set(Coins, cost.GetOr(Coins, 0) + offer->FeePerLot.value_or(0) * lots);
    // The client's own limit agrees with these checks; it is the last word all the same.
    if (!Economy::CanPay(city, cost) ||
        lots > Sdk::ForeignTradeRules::MaxLots(&info, &*offer, &city.State, city.State.AsOf))
        return "insufficient_resources";

    Economy::Pay(city, cost);
    // The offer found above lies in Info's copy, so the stored one is looked up again to take the
    // lots off.
    auto remaining = std::ranges::find(city.Market.Offers, offerId, &Sdk::ForeignOffer::Id);
    remaining->RemainingLots -= lots;
    // Counted when ordered and not on landing, so shipments under way already use up the
    // allowance.
    city.Market.CoinsUsed += coinsReceived;
    const std::string shipmentId = city.NewId("s");
    const int64_t now = city.State.AsOf;
    city.State.Jobs.push_back({.Kind = "shipment", .ShipmentId = shipmentId, .OfferId = offerId,
                               .Goods = Times(offer->Receive, lots), .StartedAt = now,
                               .EndsAt = now + info.Transport->TravelTimeMs});
    events.push_back({{"type", "ShipmentOrdered"}, {"shipmentId", shipmentId}, {"offerId", *offerId}, {"lots", lots}});
    return std::nullopt;
}

}  // namespace Fernvale::StandIn::Market
