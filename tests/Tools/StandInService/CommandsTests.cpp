/*
 * Applies player commands straight to an in-memory city, with no service or network between, and
 * checks the refusal reason, the events and the city state left behind. Town or Trader builds the
 * city, Apply runs one command on it in place, and Economy::Advance then moves its time forward so
 * that jobs come due. Refusals sit in one table, while the commands that succeed have tests that
 * follow stocks, jobs and placements through to completion. Amounts are traced from the stocks
 * that Town sets, so changing those or the test game's costs shifts the expected numbers.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Json/Json.h"
#include "Sdk/TradeRules.h"
#include "TestGame.h"
#include "Tools/StandInService/Commands.h"
#include "Tools/StandInService/Market.h"

namespace {

using namespace Fernvale;
using namespace Fernvale::StandIn;
using Testing::Built;
using Testing::NeutralCity;
using Testing::TestGame;

// A hall at (0, 0), a hut at (4, 0) and a tree at (6, 6) on a 10 × 10 grid.
City Town() {
    // The starting stocks are the base of the sums below: a hut takes 10'000 wood, so placing one
    // leaves 30'000 of the 40'000.
    City city = NeutralCity(TestGame(), {{"coins", 100'000}, {"wood", 40'000}, {"food", 50'000}}, 2);
    // The order matters, because tests reach the hut as Placements[1]. Putting a building in front
    // of it would make them change the wrong one.
    city.State.Placements = {Built("hall1", "hall", 0, 0), Built("h1", "hut", 4, 0), Built("t1", "tree", 6, 6)};
    Economy::Refresh(city, TestGame());
    return city;
}

// An empty Reason means the command was applied. A refused command leaves Events empty.
struct Applied {
    std::optional<std::string> Reason;
    std::vector<Engine::Json::Value> Events;
};

Applied Apply(City& city, const Sdk::PlayerCommand& command) {
    Applied applied;
    applied.Reason = Commands::Apply(city, TestGame(), command, applied.Events);
    return applied;
}

// Find is dereferenced unchecked, so the resource must already be among the city's stocks. Just
// the amount changes, with no refresh afterwards.
void SetStock(City& city, const std::string& resource, int64_t amount) {
    city.State.Stocks.Find(resource)->Amount = amount;
}

// A city that may trade off-world: the capability researched and a trading post built.
City Trader() {
    // The post goes in last, which the refusal case without a post relies on when it removes it
    // with pop_back. The placements are changed by hand, so Refresh has to run again after Town's
    // own call.
    City city = Town();
    city.State.Researched = {"labs"};
    city.State.Placements.push_back(Built("post1", "post", 8, 0));
    Economy::Refresh(city, TestGame());
    return city;
}

TEST(Commands, RefusalsGiveTheirReasonAndChangeNothing) {
    using Setup = std::function<void(City&)>;
    const Setup none = [](City&) {};
    // Time does not move in the refusal test, so a job that ends at 9 is still running when the
    // command arrives.
    const Setup hutBusy = [](City& c) { c.State.Jobs.push_back({.Kind = "upgrade", .InstanceId = "h1", .EndsAt = 9}); };
    struct Case {
        const char* what;
        // Runs on a fresh city after its market has been read, and before the state to compare
        // against is written down.
        Setup setup;
        Sdk::PlayerCommand command;
        const char* reason;
        // Picks Trader over Town. The off-world cases need it, since otherwise the missing
        // research or post would be refused before the rule under test.
        bool trader = false;
    };
    // Several cases sit one unit below a price: 9999 wood for a hut of 10'000, 4999 coins for an
    // upgrade or tech of 5000, 1999 for a tree of 2000, and 19'999 wood for two lots of 10'000.
    // Four lots would need 40'000 wood, which Trader has, and five are on offer, so there the
    // shipment's size is what refuses. With 26'000 of the 30'000 coin allowance used, 4000 remain,
    // less than the 5000 one lot pays.
    const Case cases[] = {
        {"an unknown type", none, Sdk::PlaceBuilding{.DefinitionId = "castle"}, "unknown_building"},
        {"a half turn", none, Sdk::PlaceBuilding{.DefinitionId = "hut", .X = 8, .Rotation = 2}, "invalid_position"},
        {"off the grid", none, Sdk::PlaceBuilding{.DefinitionId = "hut", .X = 10}, "out_of_bounds"},
        {"on the hall", none, Sdk::PlaceBuilding{.DefinitionId = "hut", .X = 1, .Y = 1}, "overlap"},
        {"planting foliage", none, Sdk::PlaceBuilding{.DefinitionId = "tree", .X = 8, .Y = 8}, "not_buildable"},
        {"before its research", none, Sdk::PlaceBuilding{.DefinitionId = "lab", .X = 8, .Y = 8}, "locked"},
        {"without the wood", [](City& c) { SetStock(c, "wood", 9999); },
         Sdk::PlaceBuilding{.DefinitionId = "hut", .X = 8, .Y = 8}, "insufficient_resources"},
        {"moving nothing", none, Sdk::MoveBuilding{.InstanceId = "x"}, "unknown_instance"},
        {"moving a tree", none, Sdk::MoveBuilding{.InstanceId = "t1", .X = 2, .Y = 6}, "not_movable"},
        {"moving onto the hall", none, Sdk::MoveBuilding{.InstanceId = "h1", .X = 1}, "overlap"},
        {"stashing twice", [](City& c) { c.State.Placements[1].Stashed = true; }, Sdk::StashBuilding{.InstanceId = "h1"},
         "already_stashed"},
        {"stashing while at work", hutBusy, Sdk::StashBuilding{.InstanceId = "h1"}, "busy"},
        {"stashing full storage", [](City& c) { SetStock(c, "wood", 140'000); }, Sdk::StashBuilding{.InstanceId = "hall1"},
         "storage_in_use"},
        {"deleting the only hall", none, Sdk::DeleteBuilding{.InstanceId = "hall1"}, "core_building"},
        {"deleting while at work", hutBusy, Sdk::DeleteBuilding{.InstanceId = "h1"}, "busy"},
        {"deleting full storage",
         [](City& c) {
             // The shed is added behind the commands' back, so the city is refreshed before the
             // wood is raised to an amount that needs the shed's room.
             c.State.Placements.push_back(Built("s1", "shed", 8, 8));
             Economy::Refresh(c, TestGame());
             SetStock(c, "wood", 200'000);
         },
         Sdk::DeleteBuilding{.InstanceId = "s1"}, "storage_in_use"},
        {"deleting a tree", none, Sdk::DeleteBuilding{.InstanceId = "t1"}, "not_deletable"},
        {"a layout of nothing", none, Sdk::ApplyLayout{.Changes = {{.InstanceId = "x", .X = 1}}}, "unknown_instance"},
        {"a layout off the grid", none,
         Sdk::ApplyLayout{.Changes = {{.InstanceId = "h1", .Y = 2}, {.InstanceId = "h1", .X = 12}}}, "out_of_bounds"},
        {"upgrading a building site", [](City& c) { c.State.Placements[1].Status = "constructing"; },
         Sdk::UpgradeBuilding{.InstanceId = "h1"}, "not_active"},
        {"upgrading while at work", hutBusy, Sdk::UpgradeBuilding{.InstanceId = "h1"}, "busy"},
        {"upgrading the top level", none, Sdk::UpgradeBuilding{.InstanceId = "hall1"}, "max_level"},
        {"upgrading before its research", none, Sdk::UpgradeBuilding{.InstanceId = "h1"}, "locked"},
        {"upgrading without the coins",
         [](City& c) {
             // Both techs are set so that the research check passes. Wood is ample at 40'000
             // against 20'000, which leaves the coins as the one thing lacking.
             c.State.Researched = {"labs", "huts"};
             SetStock(c, "coins", 4999);
         },
         Sdk::UpgradeBuilding{.InstanceId = "h1"}, "insufficient_resources"},
        {"an unknown tech", none, Sdk::StartResearch{.TechId = "magic"}, "unknown_tech"},
        {"a tech before its requirement", none, Sdk::StartResearch{.TechId = "huts"}, "requirements_not_met"},
        {"a tech without the coins", [](City& c) { SetStock(c, "coins", 4999); }, Sdk::StartResearch{.TechId = "labs"},
         "insufficient_resources"},
        {"a tech again", [](City& c) { c.State.Researched = {"labs"}; }, Sdk::StartResearch{.TechId = "labs"},
         "already_researched"},
        {"a second tech at once", [](City& c) { c.State.Jobs.push_back({.Kind = "research", .TechId = "x", .EndsAt = 9}); },
         Sdk::StartResearch{.TechId = "labs"}, "research_in_progress"},
        {"claiming nothing", none, Sdk::ClaimShipment{.DeliveryId = "d9"}, "unknown_delivery"},
        {"clearing a hut", none, Sdk::ClearFoliage{.InstanceIds = {"h1"}}, "not_foliage"},
        {"clearing no foliage", none, Sdk::ClearFoliage{}, "nothing_to_clear"},
        {"clearing one tree twice", none, Sdk::ClearFoliage{.InstanceIds = {"t1", "t1"}}, "busy"},
        {"clearing without the coins", [](City& c) { SetStock(c, "coins", 1999); },
         Sdk::ClearFoliage{.InstanceIds = {"t1"}}, "insufficient_resources"},
        {"an unknown offer", none, Sdk::AcceptForeignOffer{.OfferId = "x", .Lots = 1}, "unknown_offer", true},
        {"an offer before its research", [](City& c) { c.State.Researched.clear(); },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 1}, "locked", true},
        {"an offer without a post", [](City& c) { c.State.Placements.pop_back(); },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 1}, "no_station", true},
        {"no lots", none, Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 0}, "invalid_lots", true},
        {"more lots than a shipment holds", none, Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 4},
         "over_capacity", true},
        {"more lots than are left", [](City& c) { c.Market.Offers[0].RemainingLots = 1; },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 2}, "offer_exhausted", true},
        {"every slot busy", [](City& c) { c.State.Jobs.push_back({.Kind = "shipment", .EndsAt = 9}); },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 1}, "too_many_shipments", true},
        {"the coin allowance spent", [](City& c) { c.Market.CoinsUsed = 26'000; },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 1}, "foreign_coin_exhausted", true},
        {"without the goods", [](City& c) { SetStock(c, "wood", 19'999); },
         Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = 2}, "insufficient_resources", true},
        {"training", none, Sdk::TrainIndividual{.InstanceId = "h1"}, "unsupported"},
        {"moving people", none, Sdk::MoveIndividual{.IndividualId = "i"}, "unsupported"},
        {"configuring", none, Sdk::ConfigureBuilding{.InstanceId = "h1", .Mode = "m"}, "unsupported"},
    };
    for (const Case& c : cases) {
        // A new city for each case keeps one setup from leaking into the next.
        City city = c.trader ? Trader() : Town();
        // Has to come before the setup, because one case edits Market.Offers[0] and another the
        // coins used.
        Market::Info(city, TestGame());
        c.setup(city);
        // Taken after the setup, so the comparison sees what the command did and not what the
        // setup did. It covers State alone, not the city's Market.
        const std::string before = Engine::Json::WriteText(city.State);
        const Applied applied = Apply(city, c.command);
        EXPECT_EQ(applied.Reason, c.reason) << c.what;
        EXPECT_TRUE(applied.Events.empty()) << c.what;
        EXPECT_EQ(Engine::Json::WriteText(city.State), before) << c.what;
    }
}

TEST(Commands, PlacingPaysAndBuildsOverTime) {
    City city = Town();
    const Applied placed = Apply(city, Sdk::PlaceBuilding{.DefinitionId = "hut", .X = 8, .Y = 8, .Rotation = 1});
    ASSERT_FALSE(placed.Reason);
    ASSERT_EQ(placed.Events.size(), 1u);
    EXPECT_EQ(placed.Events[0]["type"], "BuildingPlaced");
    // The service makes up the id of a new building, so the event is where a caller learns it.
    const std::string id = placed.Events[0]["instanceId"];
    const Sdk::Placement& hut = *city.State.FindPlacement(id);
    EXPECT_EQ(hut.Status, "constructing");
    EXPECT_EQ(hut.Rotation, 1);
    // The full price is taken when the order is placed, not when the building is finished.
    EXPECT_EQ(city.State.Stocks.Find("wood")->Amount, 30'000);
    ASSERT_EQ(city.State.Jobs.size(), 1u);
    EXPECT_EQ(city.State.Jobs[0].Kind, "construction");
    EXPECT_EQ(city.State.Jobs[0].EndsAt, 60'000);

    Economy::Advance(city, TestGame(), 60'000);
    // Looked up again by id, since the earlier reference is only good while the placements stay as
    // they were.
    EXPECT_EQ(city.State.FindPlacement(id)->Status, "active");
    // The hall gives 4 and each of the two huts 2. The new hut counts now that it is active.
    EXPECT_EQ(city.State.Population->Capacity, 4 + 2 + 2);

    // A building without a build time stands at once.
    ASSERT_FALSE(Apply(city, Sdk::PlaceBuilding{.DefinitionId = "road", .X = 3, .Y = 3}).Reason);
    // New placements are appended, so the road is the last one. The hut's job went when it
    // finished, and the road added none.
    EXPECT_EQ(city.State.Placements.back().Status, "active");
    EXPECT_TRUE(city.State.Jobs.empty());
}

TEST(Commands, StashingAndMovingBack) {
    City city = Town();
    ASSERT_FALSE(Apply(city, Sdk::StashBuilding{.InstanceId = "h1"}).Reason);
    EXPECT_TRUE(city.State.FindPlacement("h1")->Stashed);
    // The stashed hut's 2 places are gone and the hall's 4 remain.
    EXPECT_EQ(city.State.Population->Capacity, 4);
    // The spot it left is free; moving it back puts it on the grid again.
    ASSERT_FALSE(Apply(city, Sdk::PlaceBuilding{.DefinitionId = "road", .X = 4, .Y = 0}).Reason);
    // The road now holds (4, 0), so the hut needs another spot. A move is also what takes a
    // building out of the stash.
    ASSERT_FALSE(Apply(city, Sdk::MoveBuilding{.InstanceId = "h1", .X = 5, .Y = 0}).Reason);
    const Sdk::Placement& hut = *city.State.FindPlacement("h1");
    EXPECT_FALSE(hut.Stashed);
    EXPECT_EQ(hut.X, 5);
}

TEST(Commands, DeletingRecoversHalfTheLastLevelsCost) {
    City city = Town();
    // Set directly, without paying, so the stocks are still Town's when the hut is deleted.
    city.State.Placements[1].Level = 2;  // level 2 cost wood 20000 plus coins 5000
    const Applied deleted = Apply(city, Sdk::DeleteBuilding{.InstanceId = "h1"});
    ASSERT_FALSE(deleted.Reason);
    EXPECT_FALSE(city.State.FindPlacement("h1"));
    // Half of 20'000 wood is 10'000, on top of 40'000. Half of 5000 coins is 2500, on top of
    // 100'000. What level 1 cost is not given back.
    EXPECT_EQ(city.State.Stocks.Find("wood")->Amount, 50'000);
    EXPECT_EQ(city.State.Stocks.Find("coins")->Amount, 102'500);

    // The same events go through the Sdk's reply type, which shows that a client can read the
    // recovered amounts out of them.
    Sdk::CommandReply reply;
    reply.Ok = true;
    reply.Events = deleted.Events;
    EXPECT_TRUE(reply.HasDeletionResult("h1"));
    EXPECT_EQ(reply.RecoveredFromDeletion("h1"), (Sdk::Amounts{{"wood", 10'000}, {"coins", 2500}}));
}

TEST(Commands, ALayoutIsJudgedWhole) {
    City city = Town();
    city.State.Placements.push_back(Built("h2", "hut", 5, 0));
    // Either move alone would land on the other hut.
    const Sdk::ApplyLayout swap{.Changes = {{.InstanceId = "h1", .X = 5}, {.InstanceId = "h2", .X = 4}}};
    ASSERT_FALSE(Apply(city, swap).Reason);
    EXPECT_EQ(city.State.FindPlacement("h1")->X, 5);
    EXPECT_EQ(city.State.FindPlacement("h2")->X, 4);

    // After the swap h2 stands at 4, and stashing it frees that spot for h1 within the same
    // layout.
    const Sdk::ApplyLayout stash{.Changes = {{.InstanceId = "h2", .Stash = true}, {.InstanceId = "h1", .X = 4}}};
    ASSERT_FALSE(Apply(city, stash).Reason);
    EXPECT_TRUE(city.State.FindPlacement("h2")->Stashed);
    EXPECT_EQ(city.State.FindPlacement("h1")->X, 4);
}

TEST(Commands, UpgradesAndResearchRunAsJobs) {
    City city = Town();
    ASSERT_FALSE(Apply(city, Sdk::StartResearch{.TechId = "labs"}).Reason);
    EXPECT_EQ(city.State.Stocks.Find("coins")->Amount, 95'000);
    Economy::Advance(city, TestGame(), 30'000);
    EXPECT_EQ(city.State.Researched, std::vector<std::string>{"labs"});
    // The lab was locked until this research finished, as the refusal table shows.
    ASSERT_FALSE(Apply(city, Sdk::PlaceBuilding{.DefinitionId = "lab", .X = 8, .Y = 8}).Reason);

    ASSERT_FALSE(Apply(city, Sdk::StartResearch{.TechId = "huts"}).Reason);
    // The times given to Advance are points on the city's clock, not durations: research ends by
    // 30'000, the next by 31'000, and the upgrade started then by 91'000.
    Economy::Advance(city, TestGame(), 31'000);
    ASSERT_FALSE(Apply(city, Sdk::UpgradeBuilding{.InstanceId = "h1"}).Reason);
    EXPECT_EQ(city.State.FindPlacement("h1")->Level, 1);  // still working at level 1 meanwhile
    // The target level waits in the job and reaches the placement when the job ends. The newest
    // job is at the back, whatever else is still running.
    EXPECT_EQ(city.State.Jobs.back().ToLevel, 2);
    Economy::Advance(city, TestGame(), 91'000);
    EXPECT_EQ(city.State.FindPlacement("h1")->Level, 2);
}

TEST(Commands, ClearingFoliageTakesItsTime) {
    City city = Town();
    ASSERT_FALSE(Apply(city, Sdk::ClearFoliage{.InstanceIds = {"t1"}}).Reason);
    // The 2000 coins are paid at the start, while the tree stands until the job ends.
    EXPECT_EQ(city.State.Stocks.Find("coins")->Amount, 98'000);
    // One tick before the end and then the end itself, which pins the job to exactly 10'000.
    Economy::Advance(city, TestGame(), 9999);
    EXPECT_TRUE(city.State.FindPlacement("t1"));
    Economy::Advance(city, TestGame(), 10'000);
    EXPECT_FALSE(city.State.FindPlacement("t1"));
}

TEST(Commands, TheWorkforcePriorityIsKept) {
    City city = Town();
    ASSERT_FALSE(Apply(city, Sdk::SetWorkforcePriority{.InstanceId = "h1", .Prioritized = true}).Reason);
    EXPECT_TRUE(city.State.FindPlacement("h1")->WorkforcePriority);
}

TEST(Commands, AnOffWorldOrderTakesWhatTheClientsLimitAllows) {
    City city = Trader();
    const Sdk::ForeignTradeInfo market = Market::Info(city, TestGame());
    ASSERT_EQ(market.Offers.size(), 1u);
    // Refers into the local copy of the market, so its numbers stay as they were before the order.
    const Sdk::ForeignOffer& offer = market.Offers[0];
    EXPECT_EQ(offer.VolumePerLot, 10'000);
    EXPECT_EQ(offer.FeePerLot, 1000);
    EXPECT_EQ(market.RefreshesAt, 100'000);
    EXPECT_EQ(market.CoinsRemaining, 30'000);

    // 25'000 holds two whole lots of 10'000 with 5000 over, which makes wood the limit and not the
    // shipment's size.
    SetStock(city, "wood", 25'000);  // two lots' worth
    const int32_t limit = Sdk::ForeignTradeRules::MaxLots(&market, &offer, &city.State, city.State.AsOf);
    ASSERT_EQ(limit, 2);
    // A third lot fits a shipment but lacks the wood. The refusal takes nothing, so the next order
    // starts from the same stocks.
    EXPECT_EQ(Apply(city, Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = limit + 1}).Reason, "insufficient_resources");
    const Applied ordered = Apply(city, Sdk::AcceptForeignOffer{.OfferId = "buyers", .Lots = limit});
    ASSERT_FALSE(ordered.Reason);
    EXPECT_EQ(ordered.Events[0]["type"], "ShipmentOrdered");
    EXPECT_EQ(city.State.Stocks.Find("wood")->Amount, 5000);
    EXPECT_EQ(city.State.Stocks.Find("coins")->Amount, 98'000);  // the fee of two lots

    const Sdk::ForeignTradeInfo after = Market::Info(city, TestGame());
    EXPECT_EQ(after.ActiveShipments, 1);
    // Two of five lots are taken, and their 10'000 coins count against the allowance of 30'000 at
    // once, before the shipment lands.
    EXPECT_EQ(after.Offers[0].RemainingLots, 3);
    EXPECT_EQ(after.CoinsRemaining, 20'000);
    ASSERT_EQ(after.Shipments.size(), 1u);
    EXPECT_EQ(after.Shipments[0].EndsAt, 5000);

    Economy::Advance(city, TestGame(), 5000);
    ASSERT_EQ(city.State.Inbox.size(), 1u);
    // Copied, because claiming removes the entry from the inbox.
    const Sdk::InboxEntry delivery = city.State.Inbox[0];
    EXPECT_EQ(delivery.TradeId, "foreign:buyers");
    EXPECT_EQ(delivery.Goods, (Sdk::Amounts{{"coins", 10'000}}));
    ASSERT_FALSE(Apply(city, Sdk::ClaimShipment{.DeliveryId = delivery.Id}).Reason);
    EXPECT_TRUE(city.State.Inbox.empty());
    // The payment arrives with the claim, not with the landing: 98'000 after the fee plus 10'000.
    EXPECT_EQ(city.State.Stocks.Find("coins")->Amount, 108'000);

    // A new period brings every lot back.
    Economy::Advance(city, TestGame(), 100'000);
    // 100'000 is the RefreshesAt the market gave at the start, so reaching it is enough to restore
    // the 5 lots.
    EXPECT_EQ(Market::Info(city, TestGame()).Offers[0].RemainingLots, 5);
}

}  // namespace
