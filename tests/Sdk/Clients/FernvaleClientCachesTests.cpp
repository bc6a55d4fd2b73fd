/*
 * Exercises the two replies the client keeps between calls: the terrain, revalidated by its entity
 * tag, and the planet, which is served by age. A test scripts the answers for a route in order,
 * calls the client, then checks both the reply and what the server saw, such as the If-None-Match
 * header or the request count. Where calls must overlap, the route is held first, the calls are
 * started, WaitHeld confirms the request has arrived, and only then is it released. Pointers are
 * compared on purpose, so equality means the same kept object.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Async/Async.h"
#include "Engine/Core/Time.h"
#include "Sdk/FernvaleClient.h"
#include "ServiceFixture.h"

namespace {

using namespace Fernvale::Sdk;
using namespace Fernvale::Sdk::Testing;
using Engine::Net::HttpRequestException;

class FernvaleClientCachesTest : public ::testing::Test {
protected:
    // Declared before the client because members are built in this order and the client needs the
    // server's address.
    ScriptedServer server;
    FernvaleClient client{server.BaseUrl(), "fvses_abc"};
};

TEST_F(FernvaleClientCachesTest, AsksForTheTerrainWithTheKeptTagAndAnswers304WithTheKeptReply) {
    const std::string tagged = R"(W/"t1")";
    // One answer is used per call. Each 304 reveals what the 200 before it left behind: grid 16
    // under the tag, then still grid 16 after the busy reply, then grid 20 with no tag.
    server.Script("GET v1/city/terrain", {
                                             {200, R"({"ok":true,"gridSize":16})", tagged},
                                             {304, ""},
                                             {200, R"({"ok":false,"error":"busy"})", R"("other")"},
                                             {304, ""},
                                             {200, R"({"ok":true,"gridSize":20})"},
                                             {304, ""},
                                         });
    const auto ifNoneMatch = [&] { return server.Requests().back().Header("If-None-Match"); };

    const auto first = Await(client.GetTerrainAsync());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GridSize, 16);
    EXPECT_EQ(ifNoneMatch(), std::nullopt);
    EXPECT_EQ(client.TerrainETag(), tagged) << "kept exactly as sent, quotes and weak marker included";

    EXPECT_EQ(Await(client.GetTerrainAsync()), first) << "a 304 answers the very object kept";
    EXPECT_EQ(ifNoneMatch(), tagged);

    const auto notOk = Await(client.GetTerrainAsync());
    ASSERT_NE(notOk, nullptr);
    EXPECT_EQ(notOk->Error, "busy");
    EXPECT_EQ(client.TerrainETag(), tagged) << "a reply that is not ok is answered, not kept";

    // Had the busy reply been kept, this request would carry its "other" tag and the 304 would
    // answer the busy object instead of grid 16.
    EXPECT_EQ(Await(client.GetTerrainAsync()), first);
    EXPECT_EQ(ifNoneMatch(), tagged);

    // An ok reply replaces the terrain and the tag together. Keeping the old tag beside grid 20
    // would let a later 304 about the old terrain vouch for the new one.
    const auto untagged = Await(client.GetTerrainAsync());
    EXPECT_EQ(untagged->GridSize, 20);
    EXPECT_EQ(client.TerrainETag(), std::nullopt);

    EXPECT_EQ(Await(client.GetTerrainAsync()), untagged) << "a 304 still answers the kept reply";
    EXPECT_EQ(ifNoneMatch(), std::nullopt) << "without a tag the request is unconditional";
}

TEST_F(FernvaleClientCachesTest, AnswersTheTerrainsOtherStatusesThroughTheStatusMapping) {
    server.Script("GET v1/city/terrain", {304, ""});
    EXPECT_EQ(Await(client.GetTerrainAsync()), nullptr) << "a 304 with nothing kept reads as no reply";

    server.Script("GET v1/city/terrain", {401, ""});
    int raised = 0;
    Engine::ScopedSubscription subscription(client.AuthenticationFailed(), [&] { ++raised; });
    EXPECT_NO_THROW(FailureOf<FernvaleAuthException>(client.GetTerrainAsync()));
    EXPECT_EQ(raised, 1);

    server.Script("GET v1/city/terrain", {502, ""});
    EXPECT_EQ(FailureOf<HttpRequestException>(client.GetTerrainAsync())->StatusCode(), 502);
}

TEST_F(FernvaleClientCachesTest, UsesARestoredTerrainAndTag) {
    auto restored = std::make_shared<TerrainReply>();
    restored->Ok = true;
    restored->GridSize = 12;
    // No request has been made yet, so the tag sent and the object answered below can only come
    // from this call.
    client.RestoreTerrain(restored, R"("r1")");
    server.Script("GET v1/city/terrain", {304, ""});
    EXPECT_EQ(Await(client.GetTerrainAsync()), restored);
    EXPECT_EQ(server.Requests().back().Header("If-None-Match"), R"("r1")");
}

TEST_F(FernvaleClientCachesTest, SharesOnePlanetLoadAmongEveryCallerDuringIt) {
    server.Script("GET v1/planet", {200, R"({"ok":true,"planetId":"p1"})"});
    // Without the hold the load could finish between the calls, and the later ones would meet a
    // cached planet instead of joining.
    server.Hold({"GET v1/planet"});
    const auto first = client.GetPlanetAsync();
    const auto second = client.GetPlanetAsync();
    const auto refresh = client.RefreshPlanetAsync();
    EXPECT_TRUE(first == second && second == refresh) << "one task for every caller";
    ASSERT_TRUE(server.WaitHeld(1));
    EXPECT_EQ(client.CachedPlanet(), nullptr);
    server.Release();

    const auto planet = Await(first);
    ASSERT_NE(planet, nullptr);
    EXPECT_EQ(planet->PlanetId, "p1");
    EXPECT_EQ(Await(second), planet);
    EXPECT_EQ(client.CachedPlanet(), planet);
    EXPECT_EQ(server.CountOf("GET v1/planet"), 1u);
}

TEST_F(FernvaleClientCachesTest, ServesTheCachedPlanetAndRefreshesItQuietlyOnceItIsSixtySecondsOld) {
    // Must be in place before the first load, since the planet's age is measured from it in
    // milliseconds.
    Engine::Time::ScopedFakeUtcClock now(1'700'000'000'000);
    server.Script("GET v1/planet", {
                                       {200, R"({"ok":true,"planetId":"p1"})"},
                                       {500, ""},
                                       {200, R"({"ok":true,"planetId":"p2"})"},
                                   });
    const auto p1 = Await(client.GetPlanetAsync());

    // The limit is inclusive: at 59,999 ms the planet is still fresh, and the 1 ms added later
    // makes exactly 60,000, which is stale.
    now.Advance(59'999);
    const auto young = client.GetPlanetAsync();
    ASSERT_TRUE(young.IsCompleted()) << "answered at once from the cache";
    EXPECT_EQ(young.Result(), p1);
    EXPECT_EQ(server.CountOf("GET v1/planet"), 1u);

    // At 60 s: answered at once, and one background refresh, which fails unseen.
    now.Advance(1);
    // Set before the stale call, because that call itself starts the refresh.
    server.Hold({"GET v1/planet"});
    const auto stale = client.GetPlanetAsync();
    ASSERT_TRUE(stale.IsCompleted());
    EXPECT_EQ(stale.Result(), p1);
    ASSERT_TRUE(server.WaitHeld(1));
    EXPECT_EQ(client.GetPlanetAsync().Result(), p1) << "a call during the refresh starts no other request";
    // Joins the refresh already in flight, which gives the test a task through which to see a
    // failure that GetPlanetAsync hides. It has to come before Release, or it could start a
    // request of its own.
    const auto joined = client.RefreshPlanetAsync();
    server.Release();
    EXPECT_EQ(FailureOf<HttpRequestException>(joined)->StatusCode(), 500) << "a joined caller hears the failure";
    EXPECT_EQ(server.CountOf("GET v1/planet"), 2u);
    EXPECT_EQ(client.CachedPlanet(), p1) << "a failed refresh keeps the cached planet";

    // Still stale: the next call refreshes again, and the new planet is fresh from then on.
    server.Hold({"GET v1/planet"});
    EXPECT_EQ(client.GetPlanetAsync().Result(), p1);
    ASSERT_TRUE(server.WaitHeld(1));
    const auto refreshed = client.RefreshPlanetAsync();
    server.Release();
    const auto p2 = Await(refreshed);
    EXPECT_EQ(p2->PlanetId, "p2");
    EXPECT_EQ(client.CachedPlanet(), p2);
    // Age restarts at the refresh. Measured from the first load, the planet would now be 119,999
    // ms old and this call would start a fourth request.
    now.Advance(59'999);
    EXPECT_EQ(client.GetPlanetAsync().Result(), p2);
    EXPECT_EQ(server.CountOf("GET v1/planet"), 3u);
}

TEST_F(FernvaleClientCachesTest, AnswersAPlanetThatIsNotOkWithoutCachingIt) {
    server.Script("GET v1/planet", {200, R"({"ok":false,"planetId":"none"})"});
    server.Hold({"GET v1/planet"});
    const auto first = client.GetPlanetAsync();
    const auto second = client.GetPlanetAsync();
    ASSERT_TRUE(server.WaitHeld(1));
    server.Release();
    const auto notOk = Await(first);
    ASSERT_NE(notOk, nullptr);
    EXPECT_FALSE(notOk->Ok);
    EXPECT_EQ(Await(second), notOk);
    EXPECT_EQ(client.CachedPlanet(), nullptr);

    // Nothing cached, so the next call loads again; an ok planet is then kept.
    server.Script("GET v1/planet", {{200, R"({"ok":true,"planetId":"p1"})"}, {200, R"({"ok":false})"}});
    const auto p1 = Await(client.GetPlanetAsync());
    EXPECT_EQ(server.CountOf("GET v1/planet"), 2u);
    // A refresh goes to the server although p1 was loaded a moment ago, so it receives the second
    // scripted answer.
    EXPECT_FALSE(Await(client.RefreshPlanetAsync())->Ok);
    EXPECT_EQ(client.CachedPlanet(), p1) << "a later reply that is not ok leaves the cached planet in place";
}

TEST_F(FernvaleClientCachesTest, ACancelledLoadCancelsEveryJoinedCallerAndTheNextCallLoadsAgain) {
    server.Script("GET v1/planet", {200, R"({"ok":true,"planetId":"p1"})"});
    server.Hold({"GET v1/planet"});
    std::stop_source stop;
    const auto starter = client.GetPlanetAsync(stop.get_token());
    const auto joined = client.GetPlanetAsync();  // without a token of its own
    ASSERT_TRUE(server.WaitHeld(1));

    stop.request_stop();
    // The server still holds the request here, so cancellation reaches both callers without
    // waiting for an answer.
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(starter));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(joined)) << "the starter's token applies to every caller";
    EXPECT_EQ(client.CachedPlanet(), nullptr);

    server.Release();
    const auto planet = Await(client.GetPlanetAsync());
    EXPECT_EQ(planet->PlanetId, "p1");
    // The cancelled request counts too, as it had reached the server before the stop.
    EXPECT_EQ(server.CountOf("GET v1/planet"), 2u);
}

TEST_F(FernvaleClientCachesTest, APlanetLoadThatFailsAtOnceLeavesNoLoadInFlight) {
    server.Script("GET v1/planet", {200, R"({"ok":true})"});
    std::stop_source stopped;
    stopped.request_stop();
    // The token is stopped before the call, so nothing is sent. If this failed load stayed
    // registered as in flight, the next caller would join it and be cancelled as well; the count
    // of 1 belongs to that next call.
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(client.GetPlanetAsync(stopped.get_token())));
    EXPECT_TRUE(Await(client.GetPlanetAsync())->Ok);
    EXPECT_EQ(server.CountOf("GET v1/planet"), 1u);
}

}  // namespace
