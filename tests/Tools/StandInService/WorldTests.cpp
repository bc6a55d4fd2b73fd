/*
 * Exercises a World through its own calls, with no server and with every moment passed in as a
 * millisecond number, so waiting, travel and arrival can be checked to the exact tick. The fixture
 * registers two players, and its helpers found cities, add trading posts and send proposals
 * through that one shared world. Each test then follows a path from founding through reading the
 * planet to proposing, answering and delivering trades. TradesOf takes no time, so a test first
 * calls CityOf with a later time to bring the trades up to that moment.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <limits>

#include "Sdk/GridRules.h"
#include "TestGame.h"
#include "Tools/StandInService/World.h"

namespace {

using namespace Fernvale;
using namespace Fernvale::StandIn;
using Testing::TestGame;

constexpr int32_t Ada = 1, Bo = 2;

// Amounts are in thousandths: a fee in milli-coins is subtracted from them directly, so 100'000
// here means 100 coins. The result of Find is dereferenced unchecked, so the city must already
// hold an entry for the resource.
int64_t Stock(const Sdk::CitySnapshot& city, const std::string& resource) { return city.Stocks.Find(resource)->Amount; }

// GoogleTest builds a new fixture for each test, so cities, trades and planet ids start over every
// time. The world member is initialised before the constructor body runs, which is why the players
// can be added there.
class WorldTest : public ::testing::Test {
protected:
    WorldTest() {
        world.AddPlayer(Ada, "ada@example.com");
        world.AddPlayer(Bo, "bo@example.com");
    }

    // Founds at time 0 and hands back the world's own city, not a copy, so a test keeping the
    // reference sees stock and inbox change as later calls advance the world. Without a choice the
    // city lands on the planet and site the player was offered. The check is an EXPECT because the
    // ASSERT macros return void and cannot be used here.
    City& Found(int32_t account, const std::optional<Sdk::FoundCityChoice>& choice = std::nullopt) {
        const Outcome<Sdk::CityReply> founded = world.Found(account, choice, 0);
        EXPECT_TRUE(founded.Reply.Ok) << founded.Reply.Error.value_or("");
        return *world.CityOf(account, 0);
    }

    // Ada's city with a trading post, and Bo's on the same planet.
    City& AdaTrading() {
        City& ada = Found(Ada);
        AddPost(ada);
        return ada;
    }
    // Ada's city must exist first, since the join key is read from her planet. Passing false for
    // post leaves Bo without a station, which the partner check needs.
    City& BoNextTo(const City& ada, bool post) {
        const Sdk::FoundingReply planet = world.PlanetByKey(Bo, *world.ReadPlanet(ada, 0).JoinKey, 0).Reply;
        City& bo = Found(Bo, Sdk::FoundCityChoice{.PlanetId = planet.Planet->PlanetId, .Center = planet.Planet->Suggested});
        if (post) AddPost(bo);
        return bo;
    }

    // A trading post where there is room, ready at once.
    static void AddPost(City& city) {
        // Tries tiles row by row and takes the first that the placement rules allow on this city's
        // ground with its present buildings, so no coordinates are tied to the terrain.
        const int32_t grid = TestGame().Catalog.City.GridSize;
        for (int32_t y = 0; y < grid; ++y)
            for (int32_t x = 0; x < grid; ++x)
                if (Sdk::GridRules::CanPlace(city.State.Placements, TestGame().Catalog.Shapes(), city.Ground, "post", x,
                                             y, 0, std::nullopt)
                        .IsOk()) {
                    // The placement goes straight into the state without passing through the
                    // world, hence the Refresh right after it. The id is fixed, so call this once
                    // per city.
                    city.State.Placements.push_back(Testing::Built("post1", "post", x, y));
                    Economy::Refresh(city, TestGame());
                    return;
                }
        // FAIL returns from this helper alone; the calling test is marked failed but keeps
        // running.
        FAIL() << "no room for a post";
    }

    std::string ElmOf(const City& city) {
        for (const Sdk::PlanetCity& other : world.ReadPlanet(city, 0).Cities)
            if (other.Name == "Elm") return *other.CityId;
        return {};
    }
    // The computer-run city as a visitor sees it at the time.
    Sdk::CitySnapshot Elm(const City& from, int64_t now) {
        // Returns a copy, so a snapshot taken before a trade can be compared with one taken after
        // it.
        return *world.Visit(from, ElmOf(from), now).Reply.Snapshot;
    }

    // The caller picks the trade id, which lets a test send the same proposal twice. Give and Want
    // are seen from the sending city.
    Outcome<Sdk::TradeReply> Propose(City& from, const std::string& id, const std::string& to, Amounts give,
                                     Amounts want, int64_t now = 0) {
        return world.Propose(from, {.TradeId = id, .ToCityId = to, .Give = std::move(give), .Want = std::move(want)}, now);
    }

    World world{TestGame(), 1};
};

TEST_F(WorldTest, ANewPlayerIsOfferedAPlanetAndFoundsOnIt) {
    const Outcome<Sdk::FoundingReply> offer = world.OfferPlanet(Ada, 0);
    ASSERT_TRUE(offer.Reply.Ok);
    const Sdk::FoundingPlanet& planet = *offer.Reply.Planet;
    // The offered planet has no id yet; after founding, the same planet is known as p1.
    EXPECT_FALSE(planet.PlanetId);
    EXPECT_EQ(offer.Reply.CitySize, 10);
    EXPECT_EQ(offer.Reply.CityGap, 2);
    ASSERT_EQ(planet.Cities.size(), 1u);
    EXPECT_EQ(planet.Cities[0].Name, "Elm");
    ASSERT_FALSE(planet.Centers.empty());
    EXPECT_EQ(planet.Suggested->X, planet.Centers[0].X);
    // One biome index per tile of a 40 by 40 map, 1600 in all.
    EXPECT_EQ(planet.Map->BiomeIndices().size(), 40u * 40u);
    EXPECT_EQ(world.OfferPlanet(Ada, 0).Reply.Planet->Seed, planet.Seed);  // the same offer again

    City& city = Found(Ada);
    EXPECT_EQ(city.Center.X, planet.Suggested->X);
    EXPECT_EQ(city.Center.Y, planet.Suggested->Y);
    const Sdk::CitySnapshot& state = city.State;
    ASSERT_TRUE(state.FindPlacement("b1"));
    EXPECT_EQ(state.FindPlacement("b1")->DefinitionId, "hall");
    EXPECT_EQ(Stock(state, "coins"), 100'000);
    EXPECT_EQ(state.Population->Residents, 2);
    // The display name is the part of the registered e-mail before the @ sign.
    EXPECT_EQ(world.NameOf(Ada), "ada");

    const Sdk::PlanetReply home = world.ReadPlanet(city, 0);
    EXPECT_EQ(home.PlanetId, "p1");
    EXPECT_EQ(home.CityId, city.Id);
    ASSERT_EQ(home.JoinKey->size(), 4u);
    // The cast matters because isupper is undefined for negative char values.
    EXPECT_TRUE(std::ranges::all_of(*home.JoinKey, [](char c) { return std::isupper(static_cast<unsigned char>(c)); }));
    ASSERT_EQ(home.Cities.size(), 2u);
    for (const Sdk::PlanetCity& other : home.Cities) {
        // Exactly one entry is the reader's own city, and that entry has no route because there is
        // nothing to travel.
        EXPECT_EQ(other.You, other.CityId == city.Id);
        EXPECT_EQ(other.Route.has_value(), !other.You);
    }
    const Sdk::PlanetCity& elm = home.Cities[0];
    EXPECT_TRUE(elm.HasStation);
    // Time and fee both grow linearly with distance: at distance 7 the trip takes 7000 ms and
    // costs 700 milli-coins, or 0.7 coins.
    EXPECT_EQ(elm.Route->TravelMs, elm.Route->Distance * 1000);
    EXPECT_EQ(elm.Route->FeeMilliCoins, elm.Route->Distance * 100);

    // Elm greets the newcomer.
    const Sdk::TradesReply trades = world.TradesOf(city);
    ASSERT_EQ(trades.Trades.size(), 1u);
    const Sdk::TradeInfo& welcome = trades.Trades[0];
    EXPECT_EQ(welcome.Status, "open");
    EXPECT_EQ(welcome.WaitingOn, city.Id);
    EXPECT_EQ(welcome.Proposal.By, elm.CityId);
    // The fee stored in the proposal matches the route between the two cities, whichever of them
    // proposes.
    EXPECT_EQ(welcome.Proposal.Fee, elm.Route->FeeMilliCoins);

    EXPECT_EQ(world.Found(Ada, std::nullopt, 0).Status, 409);
    EXPECT_EQ(world.OfferPlanet(Ada, 0).Reply.Error, "city_exists");
}

TEST_F(WorldTest, AFriendFoundsOnThePlanetByItsKey) {
    const City& ada = Found(Ada);
    std::string key = *world.ReadPlanet(ada, 0).JoinKey;
    // Lower-casing the key shows that the lookup ignores case, as a player may type it either way.
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const Outcome<Sdk::FoundingReply> byKey = world.PlanetByKey(Bo, key, 0);
    ASSERT_TRUE(byKey.Reply.Ok);
    const Sdk::FoundingPlanet& planet = *byKey.Reply.Planet;
    EXPECT_EQ(planet.PlanetId, "p1");
    EXPECT_EQ(planet.Cities.size(), 2u);
    EXPECT_EQ(world.PlanetByKey(Bo, "ZZZZ", 0).Status, 404);

    // Every offered site is free; ada's own is not.
    for (const Sdk::PlanetPoint& site : planet.Centers) {
        const auto check = world.CheckSite(Bo, {.PlanetId = "p1", .Center = site}, 0).Reply;
        EXPECT_TRUE(check.Valid) << site.X << "," << site.Y;
    }
    const auto taken = world.CheckSite(Bo, {.PlanetId = "p1", .Center = ada.Center}, 0).Reply;
    EXPECT_FALSE(taken.Valid);
    EXPECT_EQ(taken.Reason, "too_close");
    // A site refused for being too close still reports its terrain, 10 by 10 tiles, while one out
    // of bounds has none to report.
    EXPECT_EQ(taken.Terrain->TotalTiles, 100);
    // A city 10 tiles wide centred on 2 would begin near -3, outside the map.
    const auto edge = world.CheckSite(Bo, {.PlanetId = "p1", .Center = Sdk::PlanetPoint{2, 2}}, 0).Reply;
    EXPECT_EQ(edge.Reason, "out_of_bounds");
    EXPECT_FALSE(edge.Terrain);
    // Extreme coordinates would overflow 32-bit arithmetic if half a city were added or subtracted
    // before the range was checked.
    const Sdk::PlanetPoint far{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    EXPECT_EQ(world.CheckSite(Bo, {.PlanetId = "p1", .Center = far}, 0).Reply.Reason, "out_of_bounds");
    EXPECT_EQ(world.CheckSite(Bo, {.PlanetId = "p9", .Center = ada.Center}, 0).Status, 404);
    // Founding applies the same site rules as CheckSite, so skipping the check does not get a city
    // onto a taken site.
    EXPECT_EQ(world.Found(Bo, Sdk::FoundCityChoice{.PlanetId = "p1", .Center = ada.Center}, 0).Reply.Error, "too_close");

    const City& bo = Found(Bo, Sdk::FoundCityChoice{.PlanetId = "p1", .Center = planet.Suggested});
    EXPECT_EQ(bo.PlanetId, "p1");
    EXPECT_EQ(world.ReadPlanet(bo, 0).Cities.size(), 3u);
}

TEST_F(WorldTest, AComputerRunCityAnswersAfterAWhile) {
    City& ada = AdaTrading();
    const std::string elm = ElmOf(ada);
    const Sdk::PlanetRoute route = *world.ReadPlanet(ada, 0).Cities[0].Route;
    ASSERT_TRUE(Propose(ada, "fair", elm, {{"wood", 5000}}, {{"food", 4000}}).Reply.Ok);
    // A proposal counts against the sender's shipment limit while it is still open, before any
    // goods move. The welcome trade, proposed by Elm, does not count against Ada.
    EXPECT_EQ(Propose(ada, "unfair", elm, {{"wood", 1000}}, {{"food", 4000}}).Reply.Reason, "too_many_shipments");

    // Called for its effect of advancing the world. The neighbour answers 10'000 ms after the
    // proposal, so 9999 is the last moment the trade is still open. Index 1 is used because the
    // welcome trade sits at 0.
    world.CityOf(Ada, 9999);
    EXPECT_EQ(world.TradesOf(ada).Trades[1].Status, "open");
    world.CityOf(Ada, 10'000);
    const Sdk::TradeInfo accepted = world.TradesOf(ada).Trades[1];
    EXPECT_EQ(accepted.Status, "accepted");
    EXPECT_EQ(accepted.ArrivesAt, 10'000 + route.TravelMs);
    // Goods and fee leave the proposer at acceptance: wood drops from 40'000 to 35'000, and coins
    // by the route's fee.
    EXPECT_EQ(Stock(ada.State, "wood"), 40'000 - 5000);
    EXPECT_EQ(Stock(ada.State, "coins"), 100'000 - route.FeeMilliCoins);
    EXPECT_EQ(Propose(ada, "second", elm, {{"wood", 1000}}, {{"food", 1000}}, 10'000).Reply.Reason, "too_many_shipments");

    // Delivery happens at the arrival time itself, not one tick later. Each side then finds what
    // the other gave in its inbox.
    world.CityOf(Ada, *accepted.ArrivesAt);
    ASSERT_EQ(ada.State.Inbox.size(), 1u);
    EXPECT_EQ(ada.State.Inbox[0].TradeId, "fair");
    EXPECT_EQ(ada.State.Inbox[0].Goods, (Amounts{{"food", 4000}}));
    const Sdk::CitySnapshot elmCity = Elm(ada, *accepted.ArrivesAt);
    ASSERT_EQ(elmCity.Inbox.size(), 1u);
    EXPECT_EQ(elmCity.Inbox[0].Goods, (Amounts{{"wood", 5000}}));

    // A trade that gives the neighbour less than it asks for is declined.
    const int64_t later = *accepted.ArrivesAt;
    // The first shipment has landed, so the limit is free again. The id can be reused because the
    // earlier refusal opened no trade under it.
    ASSERT_TRUE(Propose(ada, "unfair", elm, {{"wood", 1000}}, {{"food", 4000}}, later).Reply.Ok);
    world.CityOf(Ada, later + 10'000);
    EXPECT_EQ(world.TradesOf(ada).Trades.back().Status, "declined");
}

TEST_F(WorldTest, ProposalsAreCheckedBeforeTheyOpen) {
    City& ada = Found(Ada);
    const std::string elm = ElmOf(ada);
    EXPECT_EQ(Propose(ada, "t", elm, {{"wood", 1000}}, {}).Reply.Reason, "no_station");
    AddPost(ada);
    City& bo = BoNextTo(ada, false);
    struct Case {
        const char* what;
        std::string to;
        Amounts give, want;
        const char* reason;
    };
    // Limits are tested one past the edge: a shipment holds 50'000 and Ada has 40'000 wood. The
    // 50'001 row breaks both rules, so it also fixes that capacity is tested before stock. An
    // empty trade reports coins_only because neither side names anything but coins.
    const Case cases[] = {
        {"coins both ways", elm, {{"coins", 1000}}, {{"coins", 2000}}, "coins_only"},
        {"nothing", elm, {}, {}, "coins_only"},
        {"a zero amount", elm, {{"wood", 0}}, {{"food", 1}}, "invalid_terms"},
        {"an unknown good", elm, {{"gold", 10}}, {{"food", 1}}, "invalid_terms"},
        {"more than a shipment holds", elm, {{"wood", 50'001}}, {}, "over_capacity"},
        {"more than it holds", elm, {{"wood", 40'001}}, {}, "insufficient_resources"},
        {"a partner without a post", bo.Id, {{"wood", 1000}}, {}, "partner_no_station"},
        {"an unknown city", "c404", {{"wood", 1000}}, {}, "unknown_city"},
        {"itself", ada.Id, {{"wood", 1000}}, {}, "unknown_city"},
    };
    for (const Case& c : cases) {
        const Outcome<Sdk::TradeReply> reply = Propose(ada, "t", c.to, c.give, c.want);
        EXPECT_EQ(reply.Reply.Reason, c.reason) << c.what;
        EXPECT_FALSE(reply.Reply.Ok) << c.what;
        // A refusal still carries the city's snapshot.
        ASSERT_TRUE(reply.Reply.Snapshot) << c.what;
    }
    EXPECT_EQ(world.TradesOf(ada).Trades.size(), 1u);  // only the welcome
    EXPECT_EQ(Propose(ada, "", elm, {{"wood", 1000}}, {}).Status, 400);

    // Posting the same proposal again answers the trade it opened.
    ASSERT_TRUE(Propose(ada, "t", elm, {{"wood", 1000}}, {{"food", 500}}).Reply.Ok);
    // The repeat is recognised by its id before the shipment limit applies; a new proposal at this
    // point would get too_many_shipments. The count stays at two, the welcome and this one.
    const Outcome<Sdk::TradeReply> again = Propose(ada, "t", elm, {{"wood", 1000}}, {{"food", 500}});
    EXPECT_TRUE(again.Reply.Ok);
    EXPECT_EQ(again.Reply.Trade->Id, "t");
    EXPECT_EQ(world.TradesOf(ada).Trades.size(), 2u);
    EXPECT_EQ(Stock(ada.State, "wood"), 40'000);  // nothing is paid before acceptance
}

TEST_F(WorldTest, ThePlayerAnswersTheNeighboursProposal) {
    City& ada = Found(Ada);
    const std::string welcome = *world.TradesOf(ada).Trades[0].Id;
    // Cancelling belongs to the side that made the current proposal, here Elm. Ada may accept or
    // decline, but accepting needs a post of her own.
    EXPECT_EQ(world.Answer(ada, welcome, "cancel", std::nullopt, 0).Reply.Reason, "not_your_turn");
    EXPECT_EQ(world.Answer(ada, welcome, "accept", std::nullopt, 0).Reply.Reason, "no_station");
    AddPost(ada);
    const Sdk::CitySnapshot elmBefore = Elm(ada, 0);
    const Outcome<Sdk::TradeReply> accepted = world.Answer(ada, welcome, "accept", std::nullopt, 0);
    ASSERT_TRUE(accepted.Reply.Ok) << accepted.Reply.Reason.value_or("");
    EXPECT_EQ(accepted.Reply.Trade->Status, "accepted");
    EXPECT_FALSE(accepted.Reply.Trade->WaitingOn);
    EXPECT_EQ(Stock(*accepted.Reply.Snapshot, "food"), 20'000 - 4000);
    const Sdk::CitySnapshot elmAfter = Elm(ada, 0);
    // The proposer pays its goods and the fee, even though Ada is the one who accepts.
    EXPECT_EQ(Stock(elmAfter, "wood"), Stock(elmBefore, "wood") - 5000);
    EXPECT_EQ(Stock(elmAfter, "coins"), Stock(elmBefore, "coins") - accepted.Reply.Trade->Proposal.Fee);
    EXPECT_EQ(world.Answer(ada, welcome, "decline", std::nullopt, 0).Reply.Reason, "trade_closed");

    // The developer's skip lands the goods at once, on both sides.
    world.DeliverNow(ada, 1);
    ASSERT_EQ(ada.State.Inbox.size(), 1u);
    EXPECT_EQ(ada.State.Inbox[0].Goods, (Amounts{{"wood", 5000}}));
    EXPECT_EQ(Elm(ada, 1).Inbox.size(), 1u);
    // The arrival time is rewritten to the moment of the skip, so the trade agrees with the
    // inboxes.
    EXPECT_EQ(world.TradesOf(ada).Trades[0].ArrivesAt, 1);

    EXPECT_EQ(world.Answer(ada, "nope", "accept", std::nullopt, 0).Status, 404);
    // The trade is closed by now, yet the answer is 404 and not trade_closed, so an unknown action
    // is rejected before the status is looked at.
    EXPECT_EQ(world.Answer(ada, welcome, "haggle", std::nullopt, 0).Status, 404);
}

TEST_F(WorldTest, ACounterProposalWaitsOnTheOtherSide) {
    City& ada = AdaTrading();
    const std::string welcome = *world.TradesOf(ada).Trades[0].Id;
    EXPECT_EQ(world.Answer(ada, welcome, "edit", std::nullopt, 0).Status, 400);
    // Terms are written from the editor's side, so Ada now gives 3000 food for the 5000 wood,
    // where the welcome asked her for 4000.
    const Sdk::TradeTerms counter{.Give = {{"food", 3000}}, .Want = {{"wood", 5000}}};
    const Outcome<Sdk::TradeReply> edited = world.Answer(ada, welcome, "edit", counter, 0);
    ASSERT_TRUE(edited.Reply.Ok) << edited.Reply.Reason.value_or("");
    const Sdk::TradeInfo& trade = *edited.Reply.Trade;
    // An edit swaps the roles: Ada becomes the proposer and Elm must answer, which is why her own
    // accept is refused below.
    EXPECT_EQ(trade.Proposal.By, ada.Id);
    EXPECT_EQ(trade.WaitingOn, ElmOf(ada));
    EXPECT_EQ(trade.Revision, 2);
    EXPECT_EQ(world.Answer(ada, welcome, "accept", std::nullopt, 0).Reply.Reason, "not_your_turn");
    world.CityOf(Ada, 10'000);  // 3000 for 5000 is not enough for the neighbour
    EXPECT_EQ(world.TradesOf(ada).Trades[0].Status, "declined");
}

TEST_F(WorldTest, TwoPlayersTradeWithEachOther) {
    City& ada = AdaTrading();
    City& bo = BoNextTo(ada, true);
    ASSERT_TRUE(Propose(ada, "deal", bo.Id, {{"wood", 2000}}, {{"food", 1000}}).Reply.Ok);
    // The proposer cannot accept their own terms, and the receiver can decline but not cancel.
    EXPECT_EQ(world.Answer(ada, "deal", "accept", std::nullopt, 0).Reply.Reason, "not_your_turn");
    EXPECT_EQ(world.Answer(bo, "deal", "cancel", std::nullopt, 0).Reply.Reason, "not_your_turn");
    world.CityOf(Ada, 50'000);  // a person answers when they like
    EXPECT_EQ(world.TradesOf(bo).Trades.back().Status, "open");
    ASSERT_TRUE(world.Answer(bo, "deal", "accept", std::nullopt, 50'000).Reply.Ok);
    EXPECT_EQ(world.TradesOf(ada).Trades.back().Status, "accepted");

    // Bo did not propose the deal, but accepting it put his goods on the road too, so he is at his
    // limit until they land.
    EXPECT_EQ(Propose(bo, "other", ada.Id, {{"wood", 1000}}, {}, 50'000).Reply.Reason, "too_many_shipments");
    const int64_t landed = *world.TradesOf(bo).Trades.back().ArrivesAt;
    // Asking for nothing in return is allowed, so a gift is a valid proposal. It can be cancelled
    // by its sender while it is still open.
    ASSERT_TRUE(Propose(bo, "other", ada.Id, {{"wood", 1000}}, {}, landed).Reply.Ok);
    ASSERT_TRUE(world.Answer(bo, "other", "cancel", std::nullopt, landed).Reply.Ok);
    EXPECT_EQ(world.TradesOf(ada).Trades.back().Status, "cancelled");
}

TEST_F(WorldTest, VisitsShowOtherCitiesOfThePlanetOnly) {
    const City& ada = Found(Ada);
    const Outcome<Sdk::VisitReply> visit = world.Visit(ada, ElmOf(ada), 0);
    ASSERT_TRUE(visit.Reply.Ok);
    EXPECT_TRUE(visit.Reply.Terrain->Ok);
    EXPECT_FALSE(visit.Reply.Snapshot->Placements.empty());
    EXPECT_EQ(world.Visit(ada, "c404", 0).Status, 404);

    // A city on another planet is out of reach.
    const City& bo = Found(Bo);
    // Founding without a choice gave Bo a planet of his own. This must hold for the next check to
    // mean anything, since his city does exist and is refused purely for being elsewhere.
    EXPECT_NE(bo.PlanetId, ada.PlanetId);
    EXPECT_EQ(world.Visit(ada, bo.Id, 0).Status, 404);
}

}  // namespace
