/*
 * Checks three rules that decide from snapshots handed in by pointer: whether local trade is open,
 * how many lots of a foreign offer can be taken at once, and whether something timed is still
 * pending. The caller passes the current time, so deadlines and stock growth are tested without a
 * clock. Missing data makes the two trade rules answer false or 0, while the pending rule can
 * still answer from the arrival time alone. The foreign trade cases each change one part of a
 * shared generous setup, so that a single limit decides the result.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Engine/Json/Json.h"
#include "Sdk/DevTimerRules.h"
#include "Sdk/TradeRules.h"

namespace {

using namespace Fernvale::Sdk;
using Engine::Json::ReadText;

constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

TEST(LocalTradeRules, OpensWithTheRequiredBuilding) {
    const auto catalog = ReadText<Catalog>(R"({"city": {"localTradeRequires": {"buildingId": "post", "level": 2}}})");
    // The hut comes first in each city, so the rule has to look past a placement that does not
    // match.
    const auto city = [](Placement p) { return CitySnapshot{.Placements = {Placement{.DefinitionId = "hut"}, p}}; };
    struct Case {
        const char* what;
        Placement placement;
        bool open;
    };
    // One placement has to meet all the conditions together: the right building, at least the
    // required level, active and not stashed. The last two rows have a high enough level, so only
    // the building id can close trade there.
    const Case cases[] = {
        {"at the level", {.DefinitionId = "post", .Level = 2, .Status = "active"}, true},
        {"above the level", {.DefinitionId = "post", .Level = 3, .Status = "active"}, true},
        {"below the level", {.DefinitionId = "post", .Level = 1, .Status = "active"}, false},
        {"still being built", {.DefinitionId = "post", .Level = 2, .Status = "constructing"}, false},
        {"stashed", {.DefinitionId = "post", .Level = 2, .Status = "active", .Stashed = true}, false},
        {"another building", {.DefinitionId = "market", .Level = 5, .Status = "active"}, false},
        {"no building id", {.Level = 5, .Status = "active"}, false},
    };
    for (const Case& c : cases) {
        const CitySnapshot snapshot = city(c.placement);
        EXPECT_EQ(LocalTradeRules::IsUnlocked(&catalog, &snapshot), c.open) << c.what;
    }

    // With no requirement even a city without buildings passes, yet a null catalog or city still
    // reads as closed.
    const Catalog open;  // no requirement: always open
    const CitySnapshot empty;
    EXPECT_TRUE(LocalTradeRules::IsUnlocked(&open, &empty));
    EXPECT_FALSE(LocalTradeRules::IsUnlocked(nullptr, &empty));
    EXPECT_FALSE(LocalTradeRules::IsUnlocked(&open, nullptr));
}

// A market with two shipment slots, one busy, renewing at t = 100000; an offer that gives one
// unit of wood and half a coin per lot, with a fee of 300 milli-coins, for 2 coins.
ForeignTradeInfo Market() {
    // CoinsRemaining is left unset, which means no quota; setting it to 0 means the quota is used
    // up.
    return {.RefreshesAt = 100'000, .Transport = ForeignTransport{.Shipments = 2}, .ActiveShipments = 1};
}
ForeignOffer Offer() {
    // Amounts are in thousandths, so 1000 wood is one unit. A lot costs 500 coins plus the fee of
    // 300, 800 in all. MaxLots is 1 while the base case expects 4, which shows that this field
    // does not limit the result.
    return {.Give = {{"wood", 1000}, {"coins", 500}}, .Receive = {{"coins", 2000}}, .MaxLots = 1,
            .RemainingLots = 10, .VolumePerLot = 1, .MaxLotsPerShipment = 4, .FeePerLot = 300};
}
// Plenty of everything at t = 0; wood grows by one unit an hour.
CitySnapshot Rich() {
    // Enough for 100 lots by wood and 125 by coins (100,000 / 800), so the 4 lots per shipment
    // stay the tightest limit until a case changes something. No cap is given, so wood can grow
    // freely.
    return {.Stocks = {{"wood", {.Amount = 100'000, .Rate = 1000}}, {"coins", {.Amount = 100'000}}}};
}

TEST(ForeignTradeRules, MaxLotsTakesTheTightestLimit) {
    struct Case {
        const char* what;
        // Edits a fresh copy of the setup in place. Find results are dereferenced unchecked, so a
        // case may only touch stocks and goods that the setup contains.
        std::function<void(ForeignTradeInfo&, ForeignOffer&, CitySnapshot&)> change;
        int64_t now;
        int32_t expected;
    };
    // Each limit is a floored quotient and the smallest one wins. A quota of 5999 at 2000 coins a
    // lot gives 2, and 2399 coins at 800 a lot also give 2. The deadline is exclusive: 99,999
    // still trades and 100,000 does not.
    const Case cases[] = {
        {"lots per shipment, not the offer's maximum", [](auto&, auto&, auto&) {}, 0, 4},
        {"remaining lots", [](auto&, ForeignOffer& o, auto&) { o.RemainingLots = 3; }, 0, 3},
        {"sold out", [](auto&, ForeignOffer& o, auto&) { o.RemainingLots = 0; }, 0, 0},
        {"negative remaining lots", [](auto&, ForeignOffer& o, auto&) { o.RemainingLots = -5; }, 0, 0},
        {"just before the refresh", [](auto&, auto&, auto&) {}, 99'999, 4},
        {"at the refresh", [](auto&, auto&, auto&) {}, 100'000, 0},
        {"after the refresh", [](auto&, auto&, auto&) {}, 200'000, 0},
        {"no refresh time sent: no deadline", [](ForeignTradeInfo& m, auto&, auto&) { m.RefreshesAt = 0; }, 200'000, 4},
        {"every slot busy", [](ForeignTradeInfo& m, auto&, auto&) { m.ActiveShipments = 2; }, 0, 0},
        {"no transport", [](ForeignTradeInfo& m, auto&, auto&) { m.Transport.reset(); }, 0, 0},
        {"no volume per lot", [](auto&, ForeignOffer& o, auto&) { o.VolumePerLot = 0; }, 0, 0},
        {"coin quota", [](ForeignTradeInfo& m, auto&, auto&) { m.CoinsRemaining = 5999; }, 0, 2},
        {"coin quota used up", [](ForeignTradeInfo& m, auto&, auto&) { m.CoinsRemaining = -10; }, 0, 0},
        {"no coin quota for an offer that pays no coins",
         [](ForeignTradeInfo& m, ForeignOffer& o, auto&) {
             // A quota of 0 would block the base offer; it is ignored here because the offer pays
             // out fish and no coins.
             m.CoinsRemaining = 0;
             o.Receive = {{"fish", 1}};
         },
         0, 4},
        {"wood at now", [](auto&, auto&, CitySnapshot& c) { c.Stocks.Find("wood")->Amount = 2500; }, 0, 2},
        {"wood short of a third lot by now",
         [](ForeignTradeInfo& m, auto&, CitySnapshot& c) {
             // The refresh has to move back first, or the deadline at 100,000 would already give 0
             // at this time. At 1,799,999 ms the wood has grown to 2999, one short of a third lot.
             m.RefreshesAt = 10'000'000;
             c.Stocks.Find("wood")->Amount = 2500;
         },
         1'799'999, 2},
        {"wood grown to a third lot by now",
         [](ForeignTradeInfo& m, auto&, CitySnapshot& c) {
             // At 1000 an hour the missing 500 take half an hour, so 1,800,000 ms is the first
             // moment with 3000 wood.
             m.RefreshesAt = 10'000'000;
             c.Stocks.Find("wood")->Amount = 2500;
         },
         1'800'000, 3},
        {"no wood stock", [](auto&, auto&, CitySnapshot& c) { c.Stocks.Remove("wood"); }, 0, 0},
        {"negative wood", [](auto&, auto&, CitySnapshot& c) { c.Stocks.Find("wood")->Amount = -1; }, 0, 0},
        {"fee and coins given", [](auto&, auto&, CitySnapshot& c) { c.Stocks.Find("coins")->Amount = 2399; }, 0, 2},
        {"fee without coins given",
         [](auto&, ForeignOffer& o, CitySnapshot& c) {
             // With no coins given, the fee alone is charged to the coin stock: 900 / 300 = 3
             // lots.
             o.Give.Remove("coins");
             c.Stocks.Find("coins")->Amount = 900;
         },
         0, 3},
        {"no fee and no coins given: coins do not limit",
         [](auto&, ForeignOffer& o, CitySnapshot& c) {
             o.Give.Remove("coins");
             o.FeePerLot.reset();
             c.Stocks.Remove("coins");
         },
         0, 4},
        {"a fee and coins given that cancel out do not limit",
         [](auto&, ForeignOffer& o, CitySnapshot& c) {
             // 500 coins given and a fee of -500 sum to 0 per lot. Coins then set no limit, even
             // with the coin stock gone, and nothing is divided by zero.
             o.FeePerLot = -500;
             c.Stocks.Remove("coins");
         },
         0, 4},
        {"a good given at 0 per lot", [](auto&, ForeignOffer& o, auto&) { o.Give.Add("fish", 0); }, 0, 0},
        {"coins given at 0 per lot", [](auto&, ForeignOffer& o, auto&) { *o.Give.Find("coins") = 0; }, 0, 0},
        {"a good given at less than 0", [](auto&, ForeignOffer& o, auto&) { *o.Give.Find("wood") = -1; }, 0, 0},
        {"at most the 32-bit range",
         [](auto&, ForeignOffer& o, CitySnapshot& c) {
             // Nothing is given, so the empty city sets no limit and the result is the largest
             // 32-bit value, unwrapped. A given good with an amount of 0 or less is different: the
             // rows above expect 0 lots for it.
             o = {.RemainingLots = Max32, .VolumePerLot = 1, .MaxLotsPerShipment = Max32};
             c = {};
         },
         0, Max32},
    };
    for (const Case& c : cases) {
        // Fresh copies for each row keep one case's edit from reaching the next.
        ForeignTradeInfo market = Market();
        ForeignOffer offer = Offer();
        CitySnapshot city = Rich();
        c.change(market, offer, city);
        EXPECT_EQ(ForeignTradeRules::MaxLots(&market, &offer, &city, c.now), c.expected) << c.what;
    }

    const ForeignTradeInfo market = Market();
    const ForeignOffer offer = Offer();
    const CitySnapshot city = Rich();
    EXPECT_EQ(ForeignTradeRules::MaxLots(nullptr, &offer, &city, 0), 0);
    EXPECT_EQ(ForeignTradeRules::MaxLots(&market, nullptr, &city, 0), 0);
    EXPECT_EQ(ForeignTradeRules::MaxLots(&market, &offer, nullptr, 0), 0);
}

TEST(DevTimerRules, PendingWhileAShipmentIsDueOrAJobRuns) {
    const CitySnapshot idle;
    // At 1999 the first job is over and the second is not, so the rule must look at all the jobs
    // and not stop at the first.
    const CitySnapshot busy{.Jobs = {Job{.EndsAt = 500}, Job{.EndsAt = 2000}}};
    struct Case {
        const char* what;
        const CitySnapshot* city;
        int64_t arrival, now;
        bool pending;
    };
    // Both kinds of timer are pending only while their time is strictly later than now, so an
    // arrival or end at exactly now no longer counts. An arrival of 0 lies in the past and stands
    // for no shipment here.
    const Case cases[] = {
        {"a shipment due, no jobs", &idle, 1001, 1000, true},
        {"a shipment due, no snapshot", nullptr, 1001, 1000, true},
        {"the shipment arrived, no snapshot", nullptr, 1000, 1000, false},
        {"nothing running", &idle, 0, 1000, false},
        {"a job running", &busy, 0, 1999, true},
        {"the last job ends now", &busy, 0, 2000, false},
    };
    for (const Case& c : cases) EXPECT_EQ(DevTimerRules::HasPending(c.city, c.arrival, c.now), c.pending) << c.what;
}

}  // namespace
