// Exclusive calls (trades, developer skips), the market and trades reads, the planet and visits.
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "SessionFixture.h"

namespace Fernvale::Testing {
namespace {

using Client::CitySession;
using Client::SnapshotPtr;
using Engine::LogLevel;
using Engine::Task;

// These texts are compared whole, so rewording a refusal in the session means changing it here
// too.
constexpr const char* Wait = "Please wait for the city to finish updating.";
constexpr const char* TimerSkip = "Timer skipping is available only on localhost while your city is ready.";
constexpr const char* ResearchSkip = "Research skipping is available only on localhost while your city is ready.";
constexpr const char* NotForTrading = "The city isn't ready for trading.";

// The message of the task's failure, or "(none)".
template <class T>
std::string FailureOf(const Task<T>& task) {
    if (!task.IsFaulted()) return "(none)";
    try {
        std::rethrow_exception(task.Exception());
    } catch (const std::exception& e) {
        return e.what();
    }
}

// The same, for a refusal that must be an invalid-operation failure.
template <class T>
std::string RefusalOf(const Task<T>& task) {
    EXPECT_TRUE(task.IsFaulted());
    // EXPECT_TRUE records the failure but does not leave the function, and rethrowing needs a
    // stored exception, so the check is repeated as a return.
    if (!task.IsFaulted()) return "(none)";
    // Handlers are tried in order, so the narrower one stands first. Any other failure comes back
    // with a prefix and so cannot equal an expected text.
    try {
        std::rethrow_exception(task.Exception());
    } catch (const Engine::InvalidOperationException& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("(another failure) ") + e.what();
    }
}

// A null snapshot makes a reply that brings no city. The ok flag and the snapshot are independent,
// so a refused trade can still carry a newer city.
Sdk::TradeReply TradeWith(bool ok, std::shared_ptr<const Sdk::CitySnapshot> snapshot) {
    Sdk::TradeReply reply;
    reply.Ok = ok;
    reply.Reason = ok ? std::optional<std::string>() : "not_enough";
    reply.Snapshot = std::move(snapshot);
    return reply;
}

Sdk::TradeInfo Trade(std::string status, std::optional<int64_t> arrivesAt) {
    Sdk::TradeInfo trade;
    trade.Status = std::move(status);
    trade.ArrivesAt = arrivesAt;
    return trade;
}

Sdk::TradesReply Trades(std::vector<Sdk::TradeInfo> trades) {
    Sdk::TradesReply reply;
    reply.Ok = true;
    reply.Trades = std::move(trades);
    return reply;
}

Sdk::PlanetCity Target(std::string id, std::optional<std::string> name = "Bo") {
    Sdk::PlanetCity target;
    target.CityId = std::move(id);
    target.Name = std::move(name);
    return target;
}

// Builds a readable city with a chosen grid size and number of placements, which lets a test tell
// which city is on show. Every call makes a new terrain object, so changing one reply does not
// touch another.
Sdk::VisitReply Visited(int32_t gridSize, int32_t placements) {
    Sdk::VisitReply reply;
    reply.Ok = true;
    reply.Snapshot = City(5000, placements);
    reply.Terrain = std::make_shared<Sdk::TerrainReply>(Terrain(gridSize));
    return reply;
}

class CallTest : public SessionTest {
protected:
    // The call proposes a trade and counts how often it was made.
    CitySession::TradeCall Propose() {
        return [this](Sdk::FernvaleClient& client) {
            // Counted when the session runs the call, so a refusal that came first leaves the
            // number as it was.
            ++calls;
            return client.ProposeTradeAsync("t1", "c2", {}, {});
        };
    }
    int calls = 0;
};

TEST_F(CallTest, ATradeWaitsUntilNothingElseTouchesTheCity) {
    MakeSession();
    EXPECT_EQ(RefusalOf(session->TradeAsync(Propose())), Wait);  // not loaded
    Load();

    // Holding the reply keeps the command under way, which is the state that must block the
    // exclusive calls.
    service->Hold("POST v1/city/commands");
    Task<std::optional<std::string>> queued = session->Send(PlaceHut(1));
    EXPECT_EQ(RefusalOf(session->TradeAsync(Propose())), Wait);
    EXPECT_EQ(RefusalOf(session->FinishTimersAsync(std::nullopt)), TimerSkip);
    EXPECT_EQ(RefusalOf(session->FinishResearchAsync("labs")), ResearchSkip);
    EXPECT_EQ(RefusalOf(session->VisitCityAsync(Target("c2"))), Wait);
    ASSERT_TRUE(service->Respond("POST v1/city/commands", Reply(CommandOk(City(1000)))));
    Drain();

    // Now the trade itself is the call under way: it makes the session read-only and blocks
    // further trades, market reads and visits.
    service->Hold("POST v1/trades");
    Task<Sdk::Reply<Sdk::TradeReply>> trade = session->TradeAsync(Propose());
    EXPECT_TRUE(session->ReadOnly());
    EXPECT_EQ(RefusalOf(session->TradeAsync(Propose())), Wait);
    EXPECT_EQ(RefusalOf(session->GetForeignTradeAsync()), NotForTrading);
    EXPECT_EQ(RefusalOf(session->VisitCityAsync(Target("c2"))), Wait);
    Task<std::optional<std::string>> refused = session->Send(PlaceHut(2));
    Drain();
    // A command does not fault like the exclusive calls; its task completes with the reason as its
    // result.
    EXPECT_EQ(refused.Result(), "read_only");
    Frame(200);  // long due, but no refresh during the call
    EXPECT_EQ(service->Count("GET v1/city"), 1u);
    // Only the accepted trade ran its call; the three refused ones never got that far.
    EXPECT_EQ(calls, 1);
    // The reply brings no city, yet it must still end the read-only state.
    ASSERT_TRUE(service->Respond("POST v1/trades", Reply(TradeWith(true, nullptr))));
    Drain();
    EXPECT_TRUE(trade.IsCompletedSuccessfully());
    EXPECT_FALSE(session->ReadOnly());
}

TEST_F(CallTest, ATradeAdoptsTheCityOfItsReplyEvenWhenRefused) {
    Load();
    Task<Sdk::Reply<Sdk::TradeReply>> trade = session->TradeAsync(Propose());
    EXPECT_EQ(service->Count("POST v1/trades"), 1u);
    // The clock moves on while the trade is open, which shows where the wait for the next refresh
    // is counted from: 105, when the reply comes, plus 10 gives 115.
    Frame(105);
    ASSERT_TRUE(service->Respond("POST v1/trades", Reply(TradeWith(false, City(3000, 4)))));
    Drain();
    ASSERT_TRUE(trade.IsCompletedSuccessfully());
    EXPECT_EQ(trade.Result()->Reason, "not_enough");
    // The city counts even though the trade was refused, and one object serves as confirmed city,
    // snapshot and shown city.
    EXPECT_EQ(session->Confirmed()->AsOf, 3000);
    EXPECT_EQ(session->Snapshot(), session->Confirmed());
    EXPECT_EQ(session->Shown(), session->Confirmed());
    EXPECT_EQ(city.synced, session->Shown().get());
    EXPECT_FALSE(session->ReadOnly());
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 115);
}

TEST_F(CallTest, AFailedExclusiveCallStillEndsItsMark) {
    Load();
    service->Script("POST v1/trades", Answer::Status(500));
    // The failed call ends at 107, so the next refresh is due at 117, the same 10 later as after
    // an answered trade.
    Frame(107);
    Task<Sdk::Reply<Sdk::TradeReply>> trade = session->TradeAsync(Propose());
    Drain();
    EXPECT_EQ(FailureOf(trade), "The server answered with HTTP status 500.");
    EXPECT_FALSE(session->ReadOnly());
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 117);
    EXPECT_EQ(session->Confirmed()->AsOf, 1000);
}

TEST_F(CallTest, ARefreshBegunBeforeAnExclusiveCallIsNotAdopted) {
    Load();
    service->Hold("GET v1/city");
    // At 110 a refresh is due and its request goes out, but the reply is held until the trade is
    // over. A refresh under way does not block a trade.
    Frame(110);
    ASSERT_EQ(service->Waiting("GET v1/city"), 1u);
    service->Hold("POST v1/trades");
    Task<Sdk::Reply<Sdk::TradeReply>> trade = session->TradeAsync(Propose());
    ASSERT_TRUE(service->Respond("POST v1/trades", Reply(TradeWith(true, City(2000)))));
    Drain();
    // Adopting this late reply would set the city back from 2000 to 1500.
    ASSERT_TRUE(service->Respond("GET v1/city", Reply(CityOk(City(1500, 3)))));
    Drain();
    EXPECT_EQ(session->Confirmed()->AsOf, 2000);
}

TEST_F(CallTest, DeveloperSkipsAskForADevelopmentService) {
    // The city is loaded and idle in this test, so the refusals can come only from the address.
    MakeSession(ProductionAddress);
    Load();
    EXPECT_FALSE(session->CanSkipUpgradeTimers());
    EXPECT_FALSE(session->CanSkipResearchTimers());
    EXPECT_EQ(RefusalOf(session->FinishTimersAsync(std::nullopt)), TimerSkip);
    EXPECT_EQ(RefusalOf(session->FinishResearchAsync("labs")), ResearchSkip);
    EXPECT_EQ(service->Count("GET v1/trades"), 0u);  // no skip, so no shipments to watch
}

TEST_F(CallTest, FinishingEveryTimerForgetsTheShipmentsAndOneBuildingsDoesNot) {
    MakeSession();
    ScriptLoad(City(1000));
    // The session reads the trades by itself while it loads. The arrival is set far ahead so that
    // the shipment counts as a timer that can still be skipped.
    service->Script("GET v1/trades", Reply(Trades({Trade("accepted", 900'000'000'000'000)})));
    Start();
    Drain();
    ASSERT_TRUE(session->Ready());
    EXPECT_TRUE(session->CanSkipUpgradeTimers());
    EXPECT_EQ(session->LatestShipmentArrival(), 900'000'000'000'000);
    EXPECT_TRUE(session->HasSkippableTimers());

    service->Script("POST v1/dev/city/timers/finish", Reply(CityOk(City(2000))));
    // Naming a building limits the skip to it, so the shipment's arrival must stay.
    Task<Sdk::Reply<Sdk::CityReply>> one = session->FinishTimersAsync("h0");
    Drain();
    ASSERT_TRUE(one.IsCompletedSuccessfully());
    EXPECT_EQ(session->LatestShipmentArrival(), 900'000'000'000'000);
    EXPECT_EQ(Engine::Json::Parse(service->Of("POST v1/dev/city/timers/finish").back().body),
              Engine::Json::Parse(R"({"scope":"building","instanceId":"h0"})"));

    // The same scripted reply answers again, so the cleared arrival comes from the scope of the
    // call and not from the city returned.
    Task<Sdk::Reply<Sdk::CityReply>> all = session->FinishTimersAsync(std::nullopt);
    Drain();
    ASSERT_TRUE(all.IsCompletedSuccessfully());
    EXPECT_EQ(session->LatestShipmentArrival(), 0);
    EXPECT_FALSE(session->HasSkippableTimers());
    EXPECT_EQ(session->Confirmed()->AsOf, 2000);

    service->Script("POST v1/dev/city/research/labs/finish", Reply(CityOk(City(2500))));
    Task<Sdk::Reply<Sdk::CityReply>> research = session->FinishResearchAsync("labs");
    Drain();
    ASSERT_TRUE(research.IsCompletedSuccessfully());
    EXPECT_EQ(session->Snapshot()->AsOf, 2500);
}

TEST_F(CallTest, TheLatestArrivalIsThatOfAcceptedTradesWithATime) {
    Load();
    // Three trades check the filter: the first counts, the second has no arrival time, and the
    // third is later at 9000 but only proposed, so the result is 5000.
    service->Script("GET v1/trades",
                    Reply(Trades({Trade("accepted", 5000), Trade("accepted", std::nullopt), Trade("proposed", 9000)})));
    Task<Sdk::Reply<Sdk::TradesReply>> read = session->GetTradesAsync();
    Drain();
    ASSERT_TRUE(read.IsCompletedSuccessfully());
    EXPECT_EQ(read.Result()->Trades.size(), 3u);
    EXPECT_EQ(session->LatestShipmentArrival(), 5000);

    // A reply that is not ok is answered and changes nothing.
    Sdk::TradesReply refused;
    // Ok stays at its default, false, so the later arrival of 7000 must not replace 5000.
    refused.Trades = {Trade("accepted", 7000)};
    service->Script("GET v1/trades", Reply(refused));
    Task<Sdk::Reply<Sdk::TradesReply>> again = session->GetTradesAsync();
    Drain();
    EXPECT_FALSE(again.Result()->Ok);
    EXPECT_EQ(session->LatestShipmentArrival(), 5000);
}

TEST_F(CallTest, TradesReadOnAProductionServiceOrDuringAVisitLeaveTheArrivalAlone) {
    MakeSession(ProductionAddress);
    Load();
    // The caller still gets the trades; just the session's record of the latest arrival stays
    // untouched where timers cannot be skipped.
    service->Script("GET v1/trades", Reply(Trades({Trade("accepted", 5000)})));
    Task<Sdk::Reply<Sdk::TradesReply>> production = session->GetTradesAsync();
    Drain();
    ASSERT_TRUE(production.IsCompletedSuccessfully());
    EXPECT_EQ(session->LatestShipmentArrival(), 0);
    session->Destroy();

    // With no session left, Load makes a new one at the default address, where skipping is
    // possible. That leaves the visit as the reason for the arrival to stay 0.
    session.reset();
    service = std::make_shared<ScriptedService>();
    Load();
    service->Script("GET v1/planet/cities/c2", Reply(Visited(12, 2)));
    Task<void> visit = session->VisitCityAsync(Target("c2"));
    Drain();
    ASSERT_TRUE(session->IsVisiting());
    service->Script("GET v1/trades", Reply(Trades({Trade("accepted", 5000)})));
    Task<Sdk::Reply<Sdk::TradesReply>> visiting = session->GetTradesAsync();
    Drain();
    ASSERT_TRUE(visiting.IsCompletedSuccessfully());
    EXPECT_EQ(session->LatestShipmentArrival(), 0);
}

TEST_F(CallTest, TheMarketIsAdoptedOnlyWhenNothingChangedAndItIsNotOlder) {
    MakeSession();
    EXPECT_EQ(RefusalOf(session->GetForeignTradeAsync()), NotForTrading);
    Load();
    // Each market reply carries a city of two placements, so its adoption can be seen in the
    // placements as well as in AsOf.
    const auto market = [](int64_t asOf) {
        Sdk::ForeignTradeReply reply;
        reply.Ok = true;
        reply.Snapshot = City(asOf, 2);
        return Reply(reply);
    };

    // The time 999 is older than the loaded city's 1000: the caller gets the reply, but the
    // session keeps its city.
    service->Script("GET v1/foreign-trade", market(999));
    Task<Sdk::Reply<Sdk::ForeignTradeReply>> older = session->GetForeignTradeAsync();
    Drain();
    ASSERT_TRUE(older.IsCompletedSuccessfully());
    EXPECT_EQ(session->Confirmed()->AsOf, 1000);

    // Queued commands do not refuse the read, but one queued meanwhile keeps it from being adopted.
    service->Hold("GET v1/foreign-trade");
    service->Hold("POST v1/city/commands");
    // One read begins before the command is sent and one after it. Both bring 1500, newer than
    // 1000, yet neither may be adopted, since the answer to the command is still to come.
    Task<Sdk::Reply<Sdk::ForeignTradeReply>> overtaken = session->GetForeignTradeAsync();
    Task<std::optional<std::string>> sent = session->Send(PlaceHut(1));
    Task<Sdk::Reply<Sdk::ForeignTradeReply>> whileQueued = session->GetForeignTradeAsync();
    EXPECT_FALSE(whileQueued.IsFaulted());
    ASSERT_TRUE(service->Respond("GET v1/foreign-trade", market(1500)));
    ASSERT_TRUE(service->Respond("GET v1/foreign-trade", market(1500)));
    Drain();
    ASSERT_TRUE(overtaken.IsCompletedSuccessfully());
    ASSERT_TRUE(whileQueued.IsCompletedSuccessfully());
    EXPECT_EQ(session->Confirmed()->AsOf, 1000);
    ASSERT_TRUE(service->Respond("POST v1/city/commands", Reply(CommandOk(City(1200)))));
    Drain();
    EXPECT_EQ(session->Confirmed()->AsOf, 1200);

    // Nothing is queued now and 1300 is newer than 1200, so this time the market's city is taken
    // over.
    service->Script("GET v1/foreign-trade", market(1300));
    Task<Sdk::Reply<Sdk::ForeignTradeReply>> fresh = session->GetForeignTradeAsync();
    Drain();
    EXPECT_EQ(session->Confirmed()->AsOf, 1300);
    EXPECT_EQ(session->Snapshot(), session->Confirmed());
    EXPECT_EQ(session->Shown()->Placements.size(), 2u);
    EXPECT_FALSE(session->ReadOnly());
}

TEST_F(CallTest, ThePlanetNeedsTheClientAndComesThroughItsCache) {
    MakeSession();
    EXPECT_EQ(session->CachedPlanet(), nullptr);
    EXPECT_EQ(RefusalOf(session->GetPlanetAsync(false)), "The city isn't loaded yet.");
    EXPECT_EQ(RefusalOf(session->GetPlanetAsync(true)), "The city isn't loaded yet.");
    EXPECT_EQ(RefusalOf(session->GetTradesAsync()), "The city isn't loaded yet.");
    Load();
    ASSERT_NE(session->CachedPlanet(), nullptr);
    EXPECT_EQ(service->Count("GET v1/planet"), 1u);  // the preload
    // No drain comes before the check: the cached planet is answered at once, as the very object
    // CachedPlanet returns.
    Task<Sdk::Reply<Sdk::PlanetReply>> cached = session->GetPlanetAsync(false);
    ASSERT_TRUE(cached.IsCompletedSuccessfully());
    EXPECT_EQ(cached.Result(), session->CachedPlanet());
    // Passing true goes round the cache and makes a second request.
    Task<Sdk::Reply<Sdk::PlanetReply>> fresh = session->GetPlanetAsync(true);
    Drain();
    ASSERT_TRUE(fresh.IsCompletedSuccessfully());
    EXPECT_EQ(service->Count("GET v1/planet"), 2u);
}

// Starts each visit test at home and keeps the pointers to the home city and terrain. Later checks
// compare these pointers, so they show that the very same objects come back, not equal copies.
// City a has grid size 12 and 2 placements, city b 14 and 3, while home has size 10.
class VisitTest : public SessionTest {
protected:
    void SetUp() override {
        Load();
        home = session->Confirmed();
        homeTerrain = session->Terrain();
        service->Script("GET v1/planet/cities/a", Reply(Visited(12, 2)));
        service->Script("GET v1/planet/cities/b", Reply(Visited(14, 3)));
    }
    SnapshotPtr home;
    Sdk::Reply<Sdk::TerrainReply> homeTerrain;
};

TEST_F(VisitTest, AVisitShowsTheOtherCityReadOnlyAndReturningShowsHomeAgain) {
    // Loading home has filled the journal; clearing it leaves just the calls the visit makes.
    journal.lines.clear();
    Task<void> visit = session->VisitCityAsync(Target("a", ""));
    EXPECT_TRUE(session->ReadOnly());  // loading
    EXPECT_FALSE(session->IsVisiting());
    session->ReturnHome();  // nothing while the visit loads
    Drain();
    ASSERT_TRUE(visit.IsCompletedSuccessfully()) << FailureOf(visit);
    EXPECT_TRUE(session->IsVisiting());
    EXPECT_EQ(session->VisitingName(), "Unnamed player");
    EXPECT_EQ(session->Terrain()->GridSize, 12);
    EXPECT_EQ(session->Snapshot()->Placements.size(), 2u);
    EXPECT_EQ(session->Occupancy()->Size(), 12);
    // The visited city replaces the snapshot but not the confirmed city, which stays the player's
    // own and is what returning shows again.
    EXPECT_EQ(session->Confirmed(), home);
    // The whole order counts: the focus is dropped first, and the terrain is built before the city
    // is synced. A new call to a view changes this list.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"city.Focus none", "terrain.Build 12", "rig.FrameCity 12",
                                                       "city.Sync 2", "terrain.UpdateProps 2/2", "life.Sync",
                                                       "terrain.UpdateProps 2/2"}));
    Task<std::optional<std::string>> sent = session->Send(PlaceHut(1), AddHut("p", 1));
    Drain();
    EXPECT_EQ(sent.Result(), "read_only");
    EXPECT_EQ(RefusalOf(session->GetForeignTradeAsync()), "The city isn't ready for trading.");
    Frame(200);
    EXPECT_EQ(service->Count("GET v1/city"), 1u);  // no refresh while visiting

    Task<void> next = session->VisitCityAsync(Target("b"));  // one visit may follow another
    Drain();
    ASSERT_TRUE(next.IsCompletedSuccessfully());
    EXPECT_EQ(session->VisitingName(), "Bo");
    EXPECT_EQ(session->Terrain()->GridSize, 14);

    session->ReturnHome();
    EXPECT_FALSE(session->IsVisiting());
    EXPECT_EQ(session->VisitingName(), std::nullopt);
    EXPECT_EQ(session->Terrain(), homeTerrain);  // not the first visited city's
    EXPECT_EQ(terrain.built, homeTerrain.get());
    EXPECT_EQ(session->Snapshot(), home);
    EXPECT_EQ(session->Occupancy()->Size(), 10);
    // Zero makes the refresh due in the next frame, whatever the clock says.
    EXPECT_DOUBLE_EQ(session->NextRefresh(), 0);
    Frame(201);
    EXPECT_EQ(service->Count("GET v1/city"), 2u);  // home is read again at once
}

TEST_F(VisitTest, TheDraftWaitsWhileAnotherCityIsShown) {
    // The draft adds its building to a fork, so the snapshot handed in keeps its own placements.
    session->Draft = [](const SnapshotPtr& shown) {
        auto fork = CitySession::Fork(*shown);
        fork->Placements.push_back(Hut("placing", 7, 7));
        return SnapshotPtr(std::move(fork));
    };
    session->Present();
    EXPECT_EQ(session->Shown()->Placements.size(), 2u);
    Task<void> visit = session->VisitCityAsync(Target("a"));
    Drain();
    // The visited city also has two placements, so the count could not tell it from the draft;
    // comparing the pointers does.
    EXPECT_EQ(session->Shown(), session->Snapshot());
    session->ReturnHome();
    EXPECT_EQ(session->Shown()->Placements.size(), 2u);
    EXPECT_EQ(session->Shown()->Placements.back().InstanceId, "placing");
}

TEST_F(VisitTest, VisitingTheOwnCityLeadsHome) {
    Sdk::PlanetCity own = Target("home");
    // With this flag set no request is needed, so both visits to this target complete without a
    // drain.
    own.You = true;
    journal.lines.clear();
    Task<void> atHome = session->VisitCityAsync(own);
    EXPECT_TRUE(atHome.IsCompletedSuccessfully());
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(session->Snapshot(), home);

    Task<void> visit = session->VisitCityAsync(Target("a"));
    Drain();
    ASSERT_TRUE(session->IsVisiting());
    Task<void> back = session->VisitCityAsync(own);
    EXPECT_TRUE(back.IsCompletedSuccessfully());
    EXPECT_FALSE(session->IsVisiting());
    EXPECT_EQ(session->Snapshot(), home);
    EXPECT_EQ(service->Count("GET v1/planet/cities/home"), 0u);
}

TEST_F(VisitTest, ACityThatCannotBeReadChangesNothing) {
    struct Case {
        const char* name;
        Answer answer;
    };
    Sdk::VisitReply noTerrain = Visited(12, 2);
    noTerrain.Terrain = nullptr;
    Sdk::VisitReply badTerrain = Visited(12, 2);
    // The reply holds its terrain as const, so the cast is needed to change it; the object belongs
    // to this reply alone.
    std::const_pointer_cast<Sdk::TerrainReply>(badTerrain.Terrain)->Ok = false;
    Sdk::VisitReply noCity = Visited(12, 2);
    noCity.Snapshot = nullptr;
    Sdk::VisitReply refused = Visited(12, 2);
    refused.Ok = false;
    // The first four cases spoil one part each of a good reply, and all five must end in the same
    // message.
    const std::vector<Case> cases{{"refused", Reply(refused)},         {"no city", Reply(noCity)},
                                  {"no terrain", Reply(noTerrain)},   {"terrain not ok", Reply(badTerrain)},
                                  {"no reply", Answer::Json("")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service->Script("GET v1/planet/cities/x", c.answer);
        journal.lines.clear();
        Task<void> visit = session->VisitCityAsync(Target("x"));
        Drain();
        EXPECT_EQ(FailureOf(visit), "Couldn't load that city.");
        EXPECT_FALSE(session->IsVisiting());
        EXPECT_FALSE(session->ReadOnly());
        EXPECT_EQ(session->Snapshot(), home);
        EXPECT_EQ(session->Terrain(), homeTerrain);
        // No view was called, so the reply is checked before anything on show changes.
        EXPECT_TRUE(journal.lines.empty());
    }
}

TEST_F(VisitTest, ACityTheViewsRefuseLeavesTheSessionAsItWas) {
    // Only a grid size of 14 is refused, so city b fails while it is being shown, whereas city a
    // and home can still be built.
    terrain.onBuild = [](const Sdk::TerrainReply& t) {
        if (t.GridSize == 14) throw std::runtime_error("no room for that terrain");
    };
    // From home.
    Task<void> refused = session->VisitCityAsync(Target("b"));
    Drain();
    EXPECT_EQ(FailureOf(refused), "no room for that terrain");
    EXPECT_FALSE(session->IsVisiting());
    EXPECT_EQ(session->VisitingName(), std::nullopt);
    EXPECT_FALSE(session->ReadOnly());
    EXPECT_EQ(session->Snapshot(), home);
    EXPECT_EQ(session->Terrain(), homeTerrain);
    EXPECT_EQ(terrain.built, homeTerrain.get());
    EXPECT_EQ(session->Occupancy()->Size(), 10);
    service->Script("POST v1/city/commands", Reply(CommandOk(City(1100))));
    Task<std::optional<std::string>> sent = session->Send(PlaceHut(1));
    EXPECT_EQ(service->Count("POST v1/city/commands"), 1u);  // home again and playable

    // From another visit.
    Drain();
    // The drain before this lets the command finish, because a visit is refused while one is under
    // way.
    Task<void> first = session->VisitCityAsync(Target("a"));
    Drain();
    ASSERT_TRUE(session->IsVisiting());
    // Now city a is what must survive the failed step to b, so its pointers are kept for
    // comparison.
    const SnapshotPtr a = session->Snapshot();
    const Sdk::Reply<Sdk::TerrainReply> aTerrain = session->Terrain();
    Task<void> second = session->VisitCityAsync(Target("b"));
    Drain();
    EXPECT_EQ(FailureOf(second), "no room for that terrain");
    EXPECT_TRUE(session->IsVisiting());
    EXPECT_EQ(session->VisitingName(), "Bo");
    EXPECT_EQ(session->Snapshot(), a);
    EXPECT_EQ(session->Terrain(), aTerrain);
    session->ReturnHome();
    EXPECT_EQ(session->Terrain(), homeTerrain);  // the home terrain was kept through the failure
}

}  // namespace
}  // namespace Fernvale::Testing
