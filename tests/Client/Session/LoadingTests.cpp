// Start-up and loading, the exits to the main menu, presentation and destruction during loading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Client/AccountSession.h"
#include "Client/UI/Menu/MainMenuRoot.h"
#include "Engine/Core/Exceptions.h"
#include "SessionFixture.h"

namespace Fernvale::Testing {
namespace {

using Client::AccountSession;
using Client::UI::MainMenuRoot;
using Engine::LogLevel;

constexpr const char* Expired = "Your session has expired. Please sign in again.";
// The build number 9 and the address in this body are what the tests later expect to find in
// PendingClientUpdate.
const std::string UpdateBody = R"({"ok":false,"error":"update_required","minimumBuild":9,"updateUrl":"https://get.example/"})";

class LoadingTest : public SessionTest {
protected:
    // PendingClientUpdate is static and outlives a test, so a value left in it would reach the
    // next one.
    ~LoadingTest() override { MainMenuRoot::PendingClientUpdate.reset(); }

    // The status after the start and after each single drain until it settles.
    std::vector<std::string> Statuses() {
        // The list starts with the status Start left behind, so back() has an element at the first
        // comparison. Drains that leave the status alone add nothing, and a status set and
        // replaced within one drain would not appear.
        std::vector<std::string> seen{session->Status()};
        for (int i = 0; i < 20; ++i) {
            scheduler.Drain();
            if (seen.back() != session->Status()) seen.push_back(session->Status());
        }
        return seen;
    }
};

TEST_F(LoadingTest, PassesThroughEveryStatusAndShowsTheCity) {
    MakeSession();
    EXPECT_EQ(session->Status(), "Connecting");
    EXPECT_EQ(session->Now(), 0);
    EXPECT_EQ(session->CachedPlanet(), nullptr);
    StartWith(City(1000, 2));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Loading catalog", "Loading city", "Loading terrain", "Ready"}));
    EXPECT_TRUE(session->Ready());
    EXPECT_FALSE(session->LoadFailed());
    EXPECT_EQ(service->Routes(), (std::vector<std::string>{"GET v1/catalog", "GET v1/city", "GET v1/planet",
                                                           "GET v1/city/terrain", "GET v1/trades"}));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"terrain.Build 10", "city.Init 3", "parts.Init", "smoke.Init with city",
                                                       "parts.Init", "rig.FrameCity 10", "city.Sync 2",
                                                       "terrain.UpdateProps 2/2", "life.Sync"}));
    EXPECT_EQ(session->Shown(), session->Snapshot());
    EXPECT_EQ(session->Confirmed(), session->Snapshot());
    EXPECT_EQ(session->Terrain()->GridSize, 10);
    ASSERT_NE(session->Occupancy(), nullptr);
    EXPECT_EQ(*session->Occupancy()->At(1, 0), "h1");
    EXPECT_DOUBLE_EQ(session->NextRefresh(), now + 10);
    EXPECT_NE(session->CachedPlanet(), nullptr);
}

// ScriptLoad comes first because it scripts GET v1/city itself, and the later Script call replaces
// that answer. The refusal no_city leads to the founding request. The time 2000 shows that the
// snapshot comes from the founding reply and not from City(1000).
TEST_F(LoadingTest, FoundsACityWhenTheServiceHasNone) {
    MakeSession();
    ScriptLoad(City(1000));
    service->Script("GET v1/city", Reply(CityRefused("no_city")));
    service->Script("POST v1/city", Reply(CityOk(City(2000, 3))));
    Start();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"Loading catalog", "Loading city", "Founding a city", "Loading terrain", "Ready"}));
    EXPECT_EQ(service->Of("POST v1/city").at(0).body, "");
    EXPECT_EQ(session->Snapshot()->AsOf, 2000);
    EXPECT_EQ(city.synced, session->Snapshot().get());
}

// MakeSession signs in for DevAddress. The first pass clears that account; the second points the
// connection elsewhere before Start hands it over, so a token exists but belongs to another
// address. Both must end alike: no request, no account and one menu load.
TEST_F(LoadingTest, WithoutATokenForItsAddressLeavesForSignIn) {
    for (bool otherAddress : {false, true}) {
        SCOPED_TRACE(otherAddress ? "signed in elsewhere" : "signed out");
        MakeSession();
        if (otherAddress) {
            connection->apiBaseUrl = ProductionAddress;
            connection->productionApiBaseUrl = ProductionAddress;
        } else {
            AccountSession::Clear(std::nullopt);
        }
        StartWith(City(1000));
        Drain();
        EXPECT_EQ(session->Status(), "Please sign in to enter your city.");
        EXPECT_FALSE(session->Ready());
        EXPECT_FALSE(session->LoadFailed());
        EXPECT_EQ(host.menuLoads, 1);
        EXPECT_TRUE(service->Requests().empty());
        EXPECT_FALSE(AccountSession::IsSignedIn());
        EXPECT_EQ(AccountSession::ConsumeMessage(), "Please sign in to enter your city.");
        session->Destroy();
        host.menuLoads = 0;
    }
}

// One way to break the load. The test runs arrange after ScriptLoad and before Start, so it
// replaces just the answers or the hook it needs.
struct FailureCase {
    const char* name;
    std::function<void(LoadingTest&)> arrange;
    std::string status;  // after "Couldn't load the city from <address>: "
};

// A failed load differs from an exit: LoadFailed is set, the status names the address and the
// cause, one error is logged and the menu is not loaded. A city reply without a body gives an
// empty cause, so the text ends right after "answered ".
TEST_F(LoadingTest, EachLoadingFailureSaysWhatFailed) {
    const std::vector<FailureCase> cases{
        {"city refused", [](LoadingTest& t) { t.service->Script("GET v1/city", Reply(CityRefused("banned"))); },
         "the server answered banned"},
        {"city without a body", [](LoadingTest& t) { t.service->Script("GET v1/city", Answer::Json("")); },
         "the server answered "},
        {"founding refused",
         [](LoadingTest& t) {
             t.service->Script("GET v1/city", Reply(CityRefused("no_city")));
             t.service->Script("POST v1/city", Reply(CityRefused("city_exists")));
         },
         "the server answered city_exists"},
        {"ok without a city", [](LoadingTest& t) { t.service->Script("GET v1/city", Reply(CityOk(nullptr))); },
         "the server sent no city"},
        {"terrain refused",
         [](LoadingTest& t) {
             Sdk::TerrainReply refused;
             refused.Error = "gone";
             t.service->Script("GET v1/city/terrain", Reply(refused));
         },
         "no terrain: gone"},
        {"no terrain reply", [](LoadingTest& t) { t.service->Script("GET v1/city/terrain", Answer::Json("")); },
         "no terrain: "},
        {"server error", [](LoadingTest& t) { t.service->Script("GET v1/catalog", Answer::Status(500)); },
         "The server answered with HTTP status 500."},
        {"network", [](LoadingTest& t) { t.service->Script("GET v1/city", Answer::Broken()); }, "The connection broke."},
        {"terrain view refuses",
         [](LoadingTest& t) { t.terrain.onBuild = [](const Sdk::TerrainReply&) { throw std::runtime_error("bad terrain"); }; },
         "bad terrain"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The terrain view is shared by the cases, so a hook that throws must not carry over into
        // the next load.
        terrain.onBuild = nullptr;
        MakeSession();
        ScriptLoad(City(1000));
        c.arrange(*this);
        Start();
        Drain();
        EXPECT_TRUE(session->LoadFailed());
        EXPECT_FALSE(session->Ready());
        EXPECT_EQ(session->Status(), std::string("Couldn't load the city from ") + DevAddress + ": " + c.status);
        EXPECT_EQ(log.Count(LogLevel::Error, c.status), 1u);
        EXPECT_EQ(host.menuLoads, 0);
        session->Destroy();
        log.Sink().Clear();
    }
}

// MakeSession has to parse its address to sign in, so the connection is changed afterwards, before
// Start. The outcome is a failed load rather than the sign-in exit, with the address quoted as
// written and no request sent.
TEST_F(LoadingTest, AnAddressThatIsNotAbsoluteFailsTheLoad) {
    MakeSession();
    connection->apiBaseUrl = "not an address";
    connection->productionApiBaseUrl = "not an address";
    StartWith(City(1000));
    Drain();
    EXPECT_TRUE(session->LoadFailed());
    EXPECT_TRUE(session->Status().starts_with("Couldn't load the city from not an address: ")) << session->Status();
    EXPECT_TRUE(service->Requests().empty());
}

// A 401 for the city counts as an expired account, not as a load failure. The exit happens within
// the drain, before a frame has run.
TEST_F(LoadingTest, AnExpiredAccountDuringLoadingLeavesOnce) {
    MakeSession();
    ScriptLoad(City(1000));
    service->Script("GET v1/city", Answer::Status(401));
    Start();
    Drain();
    EXPECT_EQ(session->Status(), Expired);
    EXPECT_FALSE(session->LoadFailed());
    EXPECT_EQ(host.menuLoads, 1);
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(store->deletes, 1);
    // The client's signal is still set: the frames that see it leave no second time.
    Frame(101);
    Frame(102);
    EXPECT_EQ(host.menuLoads, 1);
    EXPECT_EQ(store->deletes, 1);
    EXPECT_EQ(AccountSession::ConsumeMessage(), Expired);
}

// The exit finds no menu to go to, yet the account is cleared and its message kept all the same.
TEST_F(LoadingTest, ASignInExitClearsTheAccountEvenWhenTheMenuCannotLoad) {
    host.canLoad = false;
    MakeSession();
    ScriptLoad(City(1000));
    service->Script("GET v1/catalog", Answer::Status(401));
    Start();
    Drain();
    Frame(101);
    EXPECT_EQ(host.menuLoads, 0);
    EXPECT_EQ(session->Status(), Expired);
    EXPECT_FALSE(session->Ready());
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(AccountSession::ConsumeMessage(), Expired);
}

// Unlike a 401 on this route, a 426 leaves nothing for the menu during the drain; the exit waits
// for a Tick. While canLoad is false the pending slot stays empty too, so the update and the menu
// load come together at frame 102, and frame 103 adds no second load.
TEST_F(LoadingTest, ARequiredUpdateDuringLoadingReachesTheMenuOnce) {
    MakeSession();
    ScriptLoad(City(1000));
    service->Script("GET v1/catalog", Answer::Status(426, UpdateBody));
    Start();
    Drain();
    EXPECT_FALSE(session->LoadFailed());
    EXPECT_EQ(host.menuLoads, 0);  // the next frame leaves
    EXPECT_EQ(MainMenuRoot::PendingClientUpdate, nullptr);

    host.canLoad = false;  // tried again every frame until the menu can load
    Frame(101);
    EXPECT_EQ(host.menuLoads, 0);
    EXPECT_EQ(MainMenuRoot::PendingClientUpdate, nullptr);
    host.canLoad = true;
    Frame(102);
    Frame(103);
    EXPECT_EQ(host.menuLoads, 1);
    ASSERT_NE(MainMenuRoot::PendingClientUpdate, nullptr);
    EXPECT_EQ(MainMenuRoot::PendingClientUpdate->UpdateUrl, "https://get.example/");
    EXPECT_EQ(MainMenuRoot::PendingClientUpdate->MinimumBuild, 9);
    EXPECT_FALSE(session->Ready());
    EXPECT_TRUE(AccountSession::IsSignedIn());  // an update keeps the account
}

TEST_F(LoadingTest, AnExitSignalledWhileTheTerrainLoadsEndsTheLoad) {
    // The planet preload runs beside the terrain read; its signal leaves for the menu, and what the
    // terrain read brings afterwards neither shows the city nor replaces the exit.
    struct Case {
        const char* name;
        Answer planet;
        Answer terrain;
    };
    // Both signals are paired with a terrain read that succeeds and one that fails, since either
    // outcome could overwrite the exit's status: one with "Ready", the other with a load failure.
    const std::vector<Case> cases{
        {"expired, terrain arrives", Answer::Status(401), Reply(Terrain())},
        {"expired, terrain fails", Answer::Status(401), Answer::Status(500)},
        {"update, terrain arrives", Answer::Status(426, UpdateBody), Reply(Terrain())},
        {"update, terrain fails", Answer::Status(426, UpdateBody), Answer::Broken()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The new service must exist before MakeSession, whose client factory keeps the service it
        // finds at that time. It also starts the request counts at zero for this case.
        service = std::make_shared<ScriptedService>();
        journal.lines.clear();
        host.menuLoads = 0;
        MakeSession();
        ScriptLoad(City(1000));
        service->Script("GET v1/planet", c.planet);
        // ScriptLoad has just scripted the terrain, so Hold has to follow it; otherwise the read
        // would be answered and the load could finish before a frame sees the signal.
        service->Hold("GET v1/city/terrain");
        Start();
        Drain();
        ASSERT_EQ(service->Waiting("GET v1/city/terrain"), 1u);
        Frame(101);
        ASSERT_EQ(host.menuLoads, 1);
        const std::string status = session->Status();
        ASSERT_TRUE(service->Respond("GET v1/city/terrain", c.terrain));
        Frame(102);
        Frame(103);
        EXPECT_FALSE(session->Ready());
        EXPECT_FALSE(session->LoadFailed());
        EXPECT_EQ(session->Status(), status);
        // front() is not evaluated on an empty list: the streamed part runs only when the
        // expectation fails, and then there is a line.
        EXPECT_TRUE(journal.lines.empty()) << journal.lines.front();
        EXPECT_EQ(host.menuLoads, 1);
        EXPECT_EQ(service->Count("GET v1/trades"), 0u);
        session->Destroy();
        MainMenuRoot::PendingClientUpdate.reset();
    }
}

TEST_F(LoadingTest, SignalsFromLaterExchangesLeaveAtTheNextFrame) {
    // An expired account seen by a refresh.
    Load();
    service->Script("GET v1/city", Answer::Status(401));
    // Frame drains before it ticks. The Tick at 110 sends the refresh, and the drain at the start
    // of the next frame delivers its 401.
    Frame(110);  // the refresh starts
    Frame(110.1);  // its 401 arrives; this frame leaves
    EXPECT_EQ(log.Count(LogLevel::Warning, "City refresh failed: The Fernvale API rejected the credentials."), 1u);
    EXPECT_EQ(session->Status(), Expired);
    EXPECT_FALSE(session->Ready());
    Frame(110.2);
    EXPECT_EQ(host.menuLoads, 1);
    session->Destroy();

    // A required update answered to a command.
    host.menuLoads = 0;
    // ScriptLoad makes a session only when there is none, so the old one has to go first.
    // MakeSession then signs in again, which the 401 above made necessary, and picks up the new
    // service.
    session.reset();
    service = std::make_shared<ScriptedService>();
    Load();
    service->Script("POST v1/city/commands", Answer::Status(426, UpdateBody));
    Engine::Task<std::optional<std::string>> sent = session->Send(PlaceHut(1));
    Drain();
    ASSERT_TRUE(sent.IsCompleted());
    EXPECT_EQ(sent.Result(), "offline");
    EXPECT_EQ(service->Count("POST v1/city/commands"), 2u);  // 426 is not the expired account: sent again
    Frame(111);
    Frame(112);
    EXPECT_EQ(host.menuLoads, 1);
    ASSERT_NE(MainMenuRoot::PendingClientUpdate, nullptr);
    EXPECT_FALSE(session->Ready());
}

// Holding the catalog keeps the session loading through the first frame, which must leave the city
// view unticked. The Drain after the reply finishes the load without a Tick, so the two frames
// that follow account for exactly two ticks.
TEST_F(LoadingTest, TheFrameStepTicksTheClockAndTheCityViewOnlyWhileReady) {
    MakeSession();
    ScriptLoad(City(1000));
    service->Hold("GET v1/catalog");
    Start();
    Frame(100.5);
    EXPECT_EQ(city.ticks, 0);
    service->Respond("GET v1/catalog", Reply(Sdk::Catalog{}));
    Drain();
    ASSERT_TRUE(session->Ready());
    Frame(101);
    Frame(102);
    EXPECT_EQ(city.ticks, 2);
    EXPECT_GT(session->Now(), 0);
}

TEST_F(LoadingTest, PresentShowsTheSnapshotThroughTheDraft) {
    Load();
    const Client::SnapshotPtr snapshot = session->Snapshot();

    session->Draft = [](const Client::SnapshotPtr&) { return Client::SnapshotPtr(); };
    session->Present();
    EXPECT_EQ(session->Shown(), snapshot);  // a null draft shows the snapshot itself

    session->Draft = [](const Client::SnapshotPtr& shown) {
        // The draft changes a fork and not the shared snapshot. The snapshot keeps its one hut
        // while the shown copy has two on different cells, hence UpdateProps 2/2.
        auto fork = Client::CitySession::Fork(*shown);
        fork->Placements.push_back(Hut("placing", 4, 4));
        return Client::SnapshotPtr(std::move(fork));
    };
    journal.lines.clear();
    session->Present();
    EXPECT_NE(session->Shown(), snapshot);
    EXPECT_EQ(session->Snapshot(), snapshot);
    EXPECT_EQ(snapshot->Placements.size(), 1u);
    EXPECT_EQ(session->Shown()->Placements.size(), 2u);
    EXPECT_EQ(city.synced, session->Shown().get());
    EXPECT_EQ(*session->Occupancy()->At(4, 4), "placing");
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"city.Sync 2", "terrain.UpdateProps 2/2", "life.Sync"}));

    // A layout the city view reports unchanged leaves the occupancy and the props alone.
    city.layoutChanges = false;
    session->Draft = nullptr;
    journal.lines.clear();
    session->Present();
    EXPECT_EQ(session->Shown(), snapshot);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"city.Sync 1", "life.Sync"}));
    EXPECT_EQ(*session->Occupancy()->At(4, 4), "placing");
}

// A request to hold. founding marks the one that is sent only after the city read is refused with
// no_city.
struct HeldStep {
    const char* route;
    bool founding;
};

// Destroy is called while one request is open. Stopped() of 1 shows that the stop reached that
// request; in the terrain step the planet read has already been answered and does not count. The
// status must stay as it was, with no view touched.
TEST_F(LoadingTest, DestroyedWhileLoadingWaitsStopsWithoutAWord) {
    for (const HeldStep step : {HeldStep{"GET v1/catalog", false}, HeldStep{"GET v1/city", false},
                                HeldStep{"POST v1/city", true}, HeldStep{"GET v1/city/terrain", false}}) {
        SCOPED_TRACE(step.route);
        service = std::make_shared<ScriptedService>();
        journal.lines.clear();
        MakeSession();
        ScriptLoad(City(1000));
        if (step.founding) service->Script("GET v1/city", Reply(CityRefused("no_city")));
        service->Hold(step.route);
        Start();
        Drain();
        ASSERT_EQ(service->Waiting(step.route), 1u);
        const std::string status = session->Status();
        session->Destroy();
        Drain();
        EXPECT_EQ(service->Stopped(), 1u);
        EXPECT_TRUE(journal.lines.empty());
        EXPECT_FALSE(session->LoadFailed());
        EXPECT_FALSE(session->Ready());
        EXPECT_EQ(session->Status(), status);
        EXPECT_EQ(log.Count(LogLevel::Error), 0u);
        EXPECT_EQ(log.Count(LogLevel::Warning), 0u);
        EXPECT_EQ(host.menuLoads, 0);
    }
}

// The planet read runs beside the load, so a 503 there leaves the load to reach Ready. A 401 or
// 426 on the same route is an exit instead.
TEST_F(LoadingTest, APlanetPreloadFailureIsOnlyAWarning) {
    MakeSession();
    ScriptLoad(City(1000));
    service->Script("GET v1/planet", Answer::Status(503));
    Start();
    Drain();
    EXPECT_TRUE(session->Ready());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Planet preload failed: The server answered with HTTP status 503."), 1u);
}

}  // namespace
}  // namespace Fernvale::Testing
