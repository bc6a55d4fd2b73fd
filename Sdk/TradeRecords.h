#pragma once
// Off-world (foreign) and city-to-city (local) trade. Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sdk/CatalogRecords.h"
#include "Sdk/CommandRecords.h"
#include "Sdk/Wire.h"

namespace Fernvale::Sdk {

struct ForeignOffer {
    std::optional<std::string> Id{};
    std::optional<std::string> Name{};
    Amounts Give{};  // per lot: what the city gives
    Amounts Receive{};  // per lot: what the city receives
    int32_t MaxLots = 0;
    int32_t RemainingLots = 0;
    int64_t VolumePerLot = 0;
    int32_t MaxLotsPerShipment = 0;
    std::optional<int64_t> FeePerLot{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("name", self.Name);
        io("give", self.Give);
        io("receive", self.Receive);
        io("maxLots", self.MaxLots);
        io("remainingLots", self.RemainingLots);
        io("volumePerLot", self.VolumePerLot);
        io("maxLotsPerShipment", self.MaxLotsPerShipment);
        io("feePerLot", self.FeePerLot);
    }
};

struct ForeignShipment {
    std::optional<std::string> ShipmentId{};
    std::optional<std::string> OfferId{};
    Amounts Goods{};
    int64_t StartedAt = 0;
    int64_t EndsAt = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("shipmentId", self.ShipmentId);
        io("offerId", self.OfferId);
        io("goods", self.Goods);
        io("startedAt", self.StartedAt);
        io("endsAt", self.EndsAt);
    }
};

// The off-world market of one period.
struct ForeignTradeInfo {
    int64_t Period = 0;
    int64_t RefreshesAt = 0;  // Unix ms when the offers renew
    std::optional<ForeignTransport> Transport{};
    std::optional<int64_t> CoinsUsed{};  // coin allowance of the period
    std::optional<int64_t> CoinsRemaining{};
    int32_t ActiveShipments = 0;
    std::vector<ForeignOffer> Offers{};
    std::vector<ForeignShipment> Shipments{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("period", self.Period);
        io("refreshesAt", self.RefreshesAt);
        io("transport", self.Transport);
        io("coinsUsed", self.CoinsUsed);
        io("coinsRemaining", self.CoinsRemaining);
        io("activeShipments", self.ActiveShipments);
        io("offers", self.Offers);
        io("shipments", self.Shipments);
    }
};

struct ForeignTradeReply : CityReply {
    std::optional<ForeignTradeInfo> ForeignTrade{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        CityReply::JsonFields(io, self);
        io("foreignTrade", self.ForeignTrade);
    }
};

struct TradeProposal {
    std::optional<std::string> By{};  // the proposing city
    Amounts Give{};
    Amounts Want{};
    int64_t Fee = 0;  // milli-units of coins
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("by", self.By);
        io("give", self.Give);
        io("want", self.Want);
        io("fee", self.Fee);
    }
};

struct TradeInfo {
    std::optional<std::string> Id{};
    std::vector<std::string> Cities{};  // city ids
    std::optional<std::string> Status{};  // "open", "accepted", "declined"; anything else counts as cancelled
    TradeProposal Proposal{};
    int32_t Revision = 0;
    std::optional<std::string> WaitingOn{};  // the city whose answer is awaited
    std::optional<int64_t> ArrivesAt{};  // Unix ms when accepted goods arrive
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("cities", self.Cities);
        io("status", self.Status);
        io("proposal", self.Proposal);
        io("revision", self.Revision);
        io("waitingOn", self.WaitingOn);
        io("arrivesAt", self.ArrivesAt);
    }
};

// The answer of "v1/trades". Not of the city family.
struct TradesReply {
    bool Ok = false;
    std::optional<std::string> Error{};
    std::optional<std::string> CityId{};  // the player's city
    std::vector<TradeInfo> Trades{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("cityId", self.CityId);
        io("trades", self.Trades);
    }
};

struct TradeReply : CityReply {
    std::optional<std::string> Reason{};  // why a proposal or answer was refused
    std::optional<TradeInfo> Trade{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        CityReply::JsonFields(io, self);
        io("reason", self.Reason);
        io("trade", self.Trade);
    }
};

}  // namespace Fernvale::Sdk
