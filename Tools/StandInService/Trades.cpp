// Local trades between the cities of a planet: a proposal waits on the other city, which accepts,
// declines or edits it (an edit is a counter-proposal that waits on the first city again), and
// the proposer may cancel it while it is open. On acceptance each side pays what it gives (the
// proposer also the route fee), and the goods travel the route to the other's inbox.
#include <algorithm>

#include "Sdk/RuleSupport.h"
#include "Sdk/TradeRules.h"
#include "Tools/StandInService/World.h"

namespace Fernvale::StandIn {
namespace {

constexpr const char* Coins = "coins";
constexpr size_t MaxTradeIdLength = 64;

// Saturating, because the amounts come from requests: a huge sum stays at the limit instead of
// wrapping round to one that passes the capacity check. 500 coins and 20 of another resource give
// 20.
int64_t GoodsIn(const Amounts& amounts) {
    int64_t total = 0;
    for (const auto& [resource, amount] : amounts)
        if (resource != Coins) total = Sdk::RuleSupport::SaturatingAdd(total, amount);
    return total;
}

int64_t TotalOf(const Amounts& amounts) {
    int64_t total = 0;
    for (const auto& [resource, amount] : amounts) total = Sdk::RuleSupport::SaturatingAdd(total, amount);
    return total;
}

// Works on its own copy, so the stored terms keep the offer without the fee and the other city
// never receives it. A Give of 100 coins with a fee of 30 becomes 130; with no coins in it, the
// entry is the fee alone.
Amounts WithFee(Amounts give, int64_t fee) {
    give.Set(Coins, Sdk::RuleSupport::SaturatingAdd(give.GetOr(Coins, 0), fee));
    return give;
}

bool Involves(const Sdk::TradeInfo& trade, const std::string& cityId) {
    return std::ranges::find(trade.Cities, cityId) != trade.Cities.end();
}

// Call it only for a city that Involves accepts: any other id gets Cities[0] back. The reference
// points into the trade.
const std::string& OtherOf(const Sdk::TradeInfo& trade, const std::string& cityId) {
    return trade.Cities[0] == cityId ? trade.Cities[1] : trade.Cities[0];
}

Outcome<Sdk::TradeReply> Failure(int status, std::string error, int64_t now) {
    Outcome<Sdk::TradeReply> outcome{.Status = status};
    outcome.Reply.Error = std::move(error);
    outcome.Reply.ServerTime = now;
    return outcome;
}

}  // namespace

World::LocalTrade* World::FindTrade(std::string_view id) {
    const auto found = std::ranges::find(trades_, id, [](const LocalTrade& t) { return std::string_view(*t.Info.Id); });
    return found != trades_.end() ? &*found : nullptr;
}

Sdk::TradesReply World::TradesOf(const City& city) const {
    Sdk::TradesReply reply{.Ok = true, .CityId = city.Id};
    for (const LocalTrade& trade : trades_)
        if (Involves(trade.Info, city.Id)) reply.Trades.push_back(trade.Info);
    return reply;
}

// A trading post's shipment slots hold its city's open proposals and every accepted trade whose
// goods are still on their way. Computer-run cities trade with everyone at once.
bool World::HasFreeSlot(const City& city, const LocalTrade* replacing, const Sdk::TransportInfo& transport,
                        int64_t now) const {
    if (city.IsComputerRun()) return true;
    // With 2 shipments, one open proposal of its own and one accepted trade still travelling make
    // busy 2, and the city is full. Goods that arrive exactly at now no longer count.
    const auto busy = std::ranges::count_if(trades_, [&](const LocalTrade& t) {
        if (&t == replacing || !Involves(t.Info, city.Id)) return false;
        // An open proposal takes a slot from its proposer only; the city it waits on needs one
        // when it accepts.
        if (t.Info.Status == "open") return t.Info.Proposal.By == city.Id;
        return t.Info.Status == "accepted" && t.Info.ArrivesAt.value_or(0) > now;
    });
    return busy < transport.Shipments;
}

// Answers the first rule the proposal breaks, or nothing when it may stand. Only the proposer's
// cargo, slots and stock are tested; Accept tests the other side's, which may have changed by the
// time it answers.
std::optional<std::string> World::TermsProblem(const City& by, const City& to, const Amounts& give,
                                               const Amounts& want, int64_t fee, const LocalTrade* replacing,
                                               int64_t now) const {
    // The sums below rely on each amount being above zero: a negative one would lower the cargo
    // total and the payment.
    for (const Amounts* side : {&give, &want})
        for (const auto& [resource, amount] : *side)
            if (amount <= 0 || !data_.Catalog.FindResource(resource)) return "invalid_terms";
    if (GoodsIn(give) == 0 && GoodsIn(want) == 0) return "coins_only";
    const auto transport = Economy::TransportOf(by, data_);
    if (!transport) return "no_station";
    if (!Economy::TransportOf(to, data_)) return "partner_no_station";
    if (!Sdk::LocalTradeRules::IsUnlocked(&data_.Catalog, &by.State) ||
        !Sdk::LocalTradeRules::IsUnlocked(&data_.Catalog, &to.State))
        return "locked";
    if (GoodsIn(give) > transport->Capacity) return "over_capacity";
    if (!HasFreeSlot(by, replacing, *transport, now)) return "too_many_shipments";
    // Nothing is set aside here, so one stock can back several open proposals; Accept tests it
    // again before paying.
    if (!Economy::CanPay(by, WithFee(give, fee))) return "insufficient_resources";
    return std::nullopt;
}

// Checks neither the terms nor whether the id is taken; Propose does both first, while Found opens
// its greeting straight from the game data. Cities keeps this order, first proposer first, through
// later edits, and Propose recognises a retry by it.
void World::Open(City& by, City& to, std::string id, const Sdk::TradeTerms& terms, int64_t now) {
    LocalTrade trade{.Info = {.Id = std::move(id), .Cities = {by.Id, to.Id}, .Status = "open",
                              .Proposal = {.By = by.Id, .Give = terms.Give, .Want = terms.Want,
                                           .Fee = RouteBetween(by, to).FeeMilliCoins},
                              .Revision = 1, .WaitingOn = to.Id}};
    if (to.IsComputerRun()) trade.DecideAt = now + data_.Service.NeighbourReplyMs;
    trades_.push_back(std::move(trade));
}

// Expects an open trade that waits on the acceptor. Every check comes before the first payment, so
// a returned reason means that neither side has paid and the trade is still open.
std::optional<std::string> World::Accept(LocalTrade& trade, City& acceptor, int64_t now) {
    City& proposer = *FindCity(*trade.Info.Proposal.By);
    Economy::Advance(proposer, data_, now);
    Economy::Advance(acceptor, data_, now);
    const Sdk::TradeProposal& terms = trade.Info.Proposal;
    const auto transport = Economy::TransportOf(acceptor, data_);
    if (!transport) return "no_station";
    if (!Economy::TransportOf(proposer, data_)) return "partner_no_station";
    if (!Sdk::LocalTradeRules::IsUnlocked(&data_.Catalog, &acceptor.State)) return "locked";
    if (GoodsIn(terms.Want) > transport->Capacity) return "over_capacity";
    if (!HasFreeSlot(acceptor, &trade, *transport, now)) return "too_many_shipments";
    if (!Economy::CanPay(acceptor, terms.Want)) return "insufficient_resources";
    const Amounts proposerPays = WithFee(terms.Give, terms.Fee);
    if (!Economy::CanPay(proposer, proposerPays)) return "partner_insufficient_resources";

    Economy::Pay(proposer, proposerPays);
    Economy::Pay(acceptor, terms.Want);
    const int64_t arrivesAt = now + RouteBetween(proposer, acceptor).TravelMs;
    // An empty side, as in a gift, sends no delivery, but the city may have just paid and is
    // refreshed all the same.
    const auto ship = [&](City& to, const Amounts& goods) {
        if (!goods.empty()) to.Incoming.push_back({to.NewId("d"), *trade.Info.Id, goods, arrivesAt});
        Economy::Refresh(to, data_);
    };
    // The goods cross over: each city receives what the other gave, and the acceptor gets Give
    // without the fee.
    ship(proposer, terms.Want);
    ship(acceptor, terms.Give);
    trade.Info.Status = "accepted";
    trade.Info.WaitingOn.reset();
    trade.Info.ArrivesAt = arrivesAt;
    return std::nullopt;
}

// No timer drives the computer-run cities: their decisions fall here, when something reads the
// planet. A late read settles the trade late, and its goods travel from now, not from DecideAt.
void World::SettleTrades(const std::string& planetId, int64_t now) {
    for (LocalTrade& trade : trades_) {
        if (trade.Info.Status != "open" || trade.DecideAt <= 0 || trade.DecideAt > now) continue;
        City* decider = FindCity(*trade.Info.WaitingOn);
        if (!decider || decider->PlanetId != planetId || !decider->IsComputerRun()) continue;
        // A computer-run city takes a trade that brings it at least as much as it gives.
        const bool fair = TotalOf(trade.Info.Proposal.Give) >= TotalOf(trade.Info.Proposal.Want);
        // Accept runs only for a fair trade, and any reason it returns, such as too little stock,
        // becomes a decline. Give 120 for Want 100 is tried; Give 90 for Want 100 is declined at
        // once.
        if (!fair || Accept(trade, *decider, now)) {
            trade.Info.Status = "declined";
            trade.Info.WaitingOn.reset();
        }
    }
}

Outcome<Sdk::TradeReply> World::TradeReplyFor(const City& city, const LocalTrade* trade,
                                              std::optional<std::string> reason, int64_t now) const {
    Sdk::TradeReply reply;
    // ReplyFor sets Ok to true, so the real value has to be written after this copy, and before
    // reason is moved away.
    static_cast<Sdk::CityReply&>(reply) = ReplyFor(city, now);
    reply.Ok = !reason;
    reply.Reason = std::move(reason);
    if (trade) reply.Trade = trade->Info;
    return {.Reply = std::move(reply)};
}

Outcome<Sdk::TradeReply> World::Propose(City& city, const Sdk::ProposeTradeRequest& body, int64_t now) {
    if (!body.TradeId || body.TradeId->empty() || body.TradeId->size() > MaxTradeIdLength)
        return Failure(400, "invalid_trade_id", now);
    // Looked up before the terms are checked: the first post may have taken the city's last slot,
    // and a retry would then be refused.
    if (const LocalTrade* existing = FindTrade(*body.TradeId)) {
        // The same proposal posted again (a retry) answers the trade it made.
        if (existing->Info.Cities[0] == city.Id && existing->Info.Cities[1] == body.ToCityId)
            return TradeReplyFor(city, existing, std::nullopt, now);
        return TradeReplyFor(city, nullptr, "trade_exists", now);
    }
    City* partner = body.ToCityId ? FindCity(*body.ToCityId) : nullptr;
    if (!partner || partner == &city || partner->PlanetId != city.PlanetId)
        return TradeReplyFor(city, nullptr, "unknown_city", now);
    Economy::Advance(*partner, data_, now);
    const int64_t fee = RouteBetween(city, *partner).FeeMilliCoins;
    if (auto problem = TermsProblem(city, *partner, body.Give, body.Want, fee, nullptr, now))
        return TradeReplyFor(city, nullptr, std::move(problem), now);
    Open(city, *partner, *body.TradeId, {.Give = body.Give, .Want = body.Want}, now);
    return TradeReplyFor(city, &trades_.back(), std::nullopt, now);
}

// Accept and decline belong to the city the trade waits on, cancel to the proposer, and edit to
// either city.
Outcome<Sdk::TradeReply> World::Answer(City& city, std::string_view tradeId, std::string_view action,
                                       const std::optional<Sdk::TradeTerms>& terms, int64_t now) {
    LocalTrade* trade = FindTrade(tradeId);
    if (!trade || !Involves(trade->Info, city.Id))
        return Failure(404, "unknown_trade", now);
    // Has to precede the branches below, whose last one takes whatever is left to be an edit.
    if (action != "accept" && action != "decline" && action != "cancel" && action != "edit")
        return Failure(404, "unknown_action", now);
    const auto refuse = [&](std::string reason) { return TradeReplyFor(city, trade, std::move(reason), now); };
    if (trade->Info.Status != "open") return refuse("trade_closed");
    Sdk::TradeInfo& info = trade->Info;
    const bool theirTurn = info.WaitingOn != city.Id;

    if (action == "accept") {
        if (theirTurn) return refuse("not_your_turn");
        if (auto problem = Accept(*trade, city, now)) return refuse(std::move(*problem));
    } else if (action == "decline" || action == "cancel") {
        if (action == "decline" ? theirTurn : info.Proposal.By != city.Id) return refuse("not_your_turn");
        info.Status = action == "decline" ? "declined" : "cancelled";
        info.WaitingOn.reset();
    } else {
        if (!terms) return Failure(400, "missing_terms", now);
        City& other = *FindCity(OtherOf(info, city.Id));
        Economy::Advance(other, data_, now);
        const int64_t fee = RouteBetween(city, other).FeeMilliCoins;
        // Passing the trade leaves out the slot it holds: with 1 shipment, a city can still edit
        // its own open proposal.
        if (auto problem = TermsProblem(city, other, terms->Give, terms->Want, fee, trade, now))
            return refuse(std::move(*problem));
        // Give and Want are now seen from the editing city, which also takes over the fee. No
        // refund is due, as an open proposal has taken nothing.
        info.Proposal = {.By = city.Id, .Give = terms->Give, .Want = terms->Want, .Fee = fee};
        ++info.Revision;
        info.WaitingOn = other.Id;
        // A computer-run city gets a fresh delay for the new terms; 0 makes SettleTrades pass the
        // trade over.
        trade->DecideAt = other.IsComputerRun() ? now + data_.Service.NeighbourReplyMs : 0;
    }
    return TradeReplyFor(city, trade, std::nullopt, now);
}

// Cuts short the journey of this city's accepted trades, at both ends; open proposals and goods
// that have already arrived are left alone.
void World::DeliverNow(City& city, int64_t now) {
    for (LocalTrade& trade : trades_) {
        if (!Involves(trade.Info, city.Id) || trade.Info.Status != "accepted" || trade.Info.ArrivesAt.value_or(0) <= now)
            continue;
        // The trade and its deliveries each keep an arrival time, so both are moved: this one
        // frees the shipment slots, those below are in the inboxes.
        trade.Info.ArrivesAt = now;
        for (const std::string& id : trade.Info.Cities) {
            City& end = *FindCity(id);
            for (Delivery& delivery : end.Incoming)
                if (delivery.TradeId == *trade.Info.Id) delivery.ArrivesAt = now;
            Economy::Advance(end, data_, now);
        }
    }
}

}  // namespace Fernvale::StandIn
