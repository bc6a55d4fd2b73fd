// The real city session with the real clients against the stand-in service on 127.0.0.1: a new
// player's city is founded and loaded, three commands go out quickly, and what the session shows
// in the end is the service's own city.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Client/AccountSession.h"
#include "Client/Session/CitySession.h"
#include "Engine/Async/Scheduler.h"
#include "Engine/Json/Json.h"
#include "Sdk/GridRules.h"
#include "SessionFixture.h"
#include "tests/Tools/StandInService/StandInHarness.h"

namespace Fernvale::Testing {
namespace {

using StandIn::Testing::Await;

class SessionAgainstStandIn : public ::testing::Test, public StandIn::Testing::StandInHarness {
protected:
    // The account state is static and outlives a test, so each test starts on an empty scripted
    // store and the destructor puts in another, leaving no sign-in behind.
    SessionAgainstStandIn() { Client::AccountSession::Reset(std::make_shared<ScriptedStore>()); }
    ~SessionAgainstStandIn() override {
        if (session) session->Destroy();
        // The condition never holds, so this drains for the full 50 milliseconds. Cancelled flows
        // get to resume while the session and the fakes still exist; what remains is dropped by
        // Clear.
        RunUntil([] { return false; }, std::chrono::milliseconds(50));
        scheduler.Clear();
        Client::AccountSession::Reset(std::make_shared<ScriptedStore>());
    }

    // Drains the main scheduler until the condition holds; false when it did not in time.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = StandIn::Testing::kWait) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            // Draining comes before the check because replies take effect only when the scheduler
            // runs them. The short sleep leaves time for the transfers, and the condition is
            // tested once more after the limit.
            scheduler.Drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }

    // Members are destroyed in reverse order: the session first, then the fakes, the journal they
    // refer to, and the scheduler last. Moving the session above them would break that.
    Engine::MainScheduler scheduler;
    Engine::ScopedCurrentScheduler current{&scheduler};
    Journal journal;
    FakeTerrain terrain{journal};
    FakeCity city{journal};
    FakeRig rig{journal};
    std::shared_ptr<Client::CitySession> session;
};

// The first spot where a road may go among the placements.
Sdk::PlaceBuilding RoadSpot(const Sdk::Catalog& catalog, const Sdk::TerrainReply& terrain,
                            const std::vector<Sdk::Placement>& placements) {
    const Sdk::GroundMap ground = Sdk::GroundMap::FromTerrain(&terrain);
    // Searches row by row from the origin, so the same placements give the same spot; a ground
    // without a free one ends in the exception, which fails the test.
    for (int32_t y = 0; y < ground.Size(); ++y)
        for (int32_t x = 0; x < ground.Size(); ++x)
            if (Sdk::GridRules::CanPlace(placements, catalog.Shapes(), ground, "road", x, y, 0, std::nullopt).IsOk()) {
                Sdk::PlaceBuilding place;
                place.DefinitionId = "road";
                place.X = x;
                place.Y = y;
                return place;
            }
    throw std::runtime_error("no room for a road");
}

TEST_F(SessionAgainstStandIn, FoundsLoadsSendsThreeCommandsQuicklyAndShowsTheServicesCity) {
    const Sdk::AuthReply account = Await(SignIn().RegisterAsync("ada@example.com", "correct horse"));
    Client::AccountSession::SignIn(account, BaseUrl());
    auto connection = std::make_shared<Client::Settings::ConnectionSettings>();
    connection->apiBaseUrl = BaseUrl().ToString();
    connection->productionApiBaseUrl = BaseUrl().ToString();
    double now = 10;
    Client::CitySession::Options options;
    options.unscaledNow = [&now] { return now; };
    session = std::make_shared<Client::CitySession>(std::move(options));
    Client::CitySession::SceneParts parts;
    parts.connection = connection;
    parts.terrain = &terrain;
    parts.city = &city;
    parts.rig = &rig;
    session->Start(std::move(parts));

    // Waiting for either end lets a failed load stop the wait at once, with its status as the
    // message, instead of running into the time limit.
    ASSERT_TRUE(RunUntil([&] { return session->Ready() || session->LoadFailed(); })) << session->Status();
    ASSERT_TRUE(session->Ready()) << session->Status();
    const size_t founded = session->Snapshot()->Placements.size();
    ASSERT_GT(founded, 0u);
    EXPECT_EQ(terrain.built, session->Terrain().get());

    // Three roads, each predicted on the city as it will be after the ones before.
    std::vector<Sdk::Placement> planned = session->Snapshot()->Placements;
    std::vector<Engine::Task<std::optional<std::string>>> sent;
    for (int i = 0; i < 3; ++i) {
        // Searched on the local plan and not on the loaded city; otherwise all three roads would
        // get the same first free spot and the service could refuse two of them.
        const Sdk::PlaceBuilding road = RoadSpot(*session->Catalog(), *session->Terrain(), planned);
        Sdk::Placement predicted;
        predicted.InstanceId = "predicted-" + std::to_string(i);
        predicted.DefinitionId = "road";
        predicted.X = road.X;
        predicted.Y = road.Y;
        predicted.Level = 1;
        predicted.Status = "active";
        planned.push_back(predicted);
        // The prediction is captured by value because the session applies it again after each
        // earlier reply, long after this turn of the loop has ended.
        sent.push_back(session->Send(road, [predicted](Sdk::CitySnapshot& c) { c.Placements.push_back(predicted); }));
        // Nothing drains the scheduler inside the loop, so the growth comes from predictions
        // alone: founded + 1, + 2, + 3.
        EXPECT_EQ(session->Snapshot()->Placements.size(), founded + static_cast<size_t>(i) + 1);
    }
    EXPECT_EQ(session->Pending(), 3);

    // Commands are answered in the order sent, so when the last one is complete the others are
    // too.
    ASSERT_TRUE(RunUntil([&] { return sent.back().IsCompleted(); }));
    EXPECT_EQ(session->Pending(), 0);
    for (const auto& answer : sent) {
        ASSERT_TRUE(answer.IsCompleted());
        EXPECT_EQ(answer.Result(), std::nullopt);
    }
    EXPECT_EQ(session->Snapshot(), session->Confirmed());
    EXPECT_EQ(session->Shown(), session->Confirmed());
    EXPECT_EQ(city.synced, session->Shown().get());
    // The new city had no commands before these, so the three bring the sequence to 3.
    EXPECT_EQ(session->Snapshot()->LastCommandSeq, 3);

    // A separate client with the same account asks the service directly, so the comparison doesn't
    // rest on anything the session has kept.
    const auto service = Client(account.Token);
    const Sdk::Reply<Sdk::CityReply> truth = Await(service->GetCityAsync());
    ASSERT_TRUE(truth->Ok);
    // Comparing the written JSON covers the serialized fields and the order of the placements. The
    // request carries no instance id, so a prediction left behind would show by its "predicted-"
    // id.
    EXPECT_EQ(Engine::Json::WriteText(session->Shown()->Placements), Engine::Json::WriteText(truth->Snapshot->Placements));
    EXPECT_EQ(session->Shown()->Placements.size(), founded + 3);
}

}  // namespace
}  // namespace Fernvale::Testing
