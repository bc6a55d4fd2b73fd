/*
 * Drives the client through whole exchanges, mostly against a scripted server, and through a
 * hand-completed handler where a test must choose when replies arrive or look at the transfer
 * itself. Case tables pin how a status and body become a reply, a failure or a signal, what each
 * route puts on the wire, and which replies feed the server clock and the command sequence. The
 * fixture owns the server and the clock and hands both to the clients it makes, so effects can be
 * read from outside the client. The later tests cover the thread and order in which an exchange
 * finishes, and what remains of it once the client is disposed or destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "Sdk/FernvaleClient.h"
#include "ServiceFixture.h"

namespace {

using namespace Fernvale::Sdk;
using namespace Fernvale::Sdk::Testing;
using Engine::Task;
using Engine::Net::HttpRequestError;
using Engine::Net::HttpRequestException;
using Engine::Net::HttpResponse;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A local clock that stands still, so that every observation gives offset = serverTime - 1000.
std::shared_ptr<ServerClock> StillClock() {
    return std::make_shared<ServerClock>([] { return int64_t{1000}; });
}

// The fields hold four different values, so a swapped or missing one shows up in the JSON expected
// of the command route.
PlaceBuilding Hut() {
    PlaceBuilding place;
    place.DefinitionId = "hut";
    place.X = 3;
    place.Y = 4;
    place.Rotation = 1;
    return place;
}

class FernvaleClientTest : public ::testing::Test {
protected:
    // Uses the clock the fixture holds at the moment of the call, so a test that wants a fresh
    // clock must assign it first. The null handler leaves the client on its normal transport,
    // which reaches the scripted server.
    std::unique_ptr<FernvaleClient> Client(std::optional<std::string> token = "fvses_abc",
                                           std::optional<std::string> platform = std::nullopt,
                                           std::optional<std::string> build = std::nullopt) {
        return std::make_unique<FernvaleClient>(server.BaseUrl(), std::move(token), clock, nullptr, std::move(platform),
                                                std::move(build));
    }

    // Counts the client's two signals.
    struct Signals {
        // The handlers capture this, so the object has to stay where it was built for as long as
        // it is subscribed.
        explicit Signals(FernvaleClient& client)
            : auth(client.AuthenticationFailed(), [this] { ++authentications; }),
              update(client.UpdateRequired(), [this](std::shared_ptr<const ClientReleaseReply> r) {
                  ++updates;
                  release = std::move(r);
              }) {}
        // Atomic because the signals are raised on the network thread while the test reads the
        // counts on its own.
        std::atomic<int> authentications = 0;
        std::atomic<int> updates = 0;
        // Not atomic, so read it only after the task that raised the signal has ended.
        std::shared_ptr<const ClientReleaseReply> release;
        // The subscriptions come last so that the counters exist before a handler can run and are
        // destroyed after both subscriptions.
        Engine::ScopedSubscription auth;
        Engine::ScopedSubscription update;
    };

    ScriptedServer server;
    std::shared_ptr<ServerClock> clock = StillClock();
};

TEST_F(FernvaleClientTest, MapsTheSpecialStatusesToFailuresAndSignalsAndPassesTheRestAsReplies) {
    // NoReply is a task that succeeds with a null pointer. Reply has a pointer even when its body
    // says ok is false, so callers have to tell the two apart.
    enum class Outcome { Reply, NoReply, Auth, Update, Status, Json };
    struct Case {
        int status;
        std::string body;
        Outcome outcome;
        std::optional<std::string> error = std::nullopt;  // of a reply
        std::optional<std::string> location = std::nullopt;
    };
    // A 426 is an update only when its body says update_required. Another JSON body or an empty
    // one falls back to a plain status failure, and a body that is not JSON fails in parsing. The
    // 4xx and 302 rows show that an error body with those statuses is an ordinary reply, whereas
    // 500 and 503 fail whether or not they have a body.
    const Case cases[] = {
        {401, R"({"ok":false,"error":"unauthorized"})", Outcome::Auth},
        {426, R"({"ok":false,"error":"update_required","minimumBuild":120,"updateUrl":"https://example.test/get"})",
         Outcome::Update},
        {426, R"({"ok":false,"error":"maintenance"})", Outcome::Status},
        {426, "{}", Outcome::Status},
        {426, "", Outcome::Status},
        {426, "<html>upgrade</html>", Outcome::Json},
        {500, R"({"ok":false,"error":"boom"})", Outcome::Status},
        {503, "", Outcome::Status},
        {404, R"({"ok":false,"error":"not_found"})", Outcome::Reply, "not_found"},
        {400, R"({"ok":false,"error":"bad_request"})", Outcome::Reply, "bad_request"},
        {302, R"({"ok":false,"error":"moved"})", Outcome::Reply, "moved", "/api/v1/elsewhere"},
        {200, R"({"ok":true,"error":null})", Outcome::Reply},
        {200, "", Outcome::NoReply},
        {204, "", Outcome::NoReply},
        {200, " null ", Outcome::NoReply},
        {200, "not json", Outcome::Json},
        {200, R"({"ok":"yes"})", Outcome::Json},
    };
    // The server is shared by all cases and its request list keeps growing, so the expected total
    // grows by one per case. A followed redirect in the 302 row would make it grow by two.
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        server.Script("GET v1/city", {c.status, c.body, std::nullopt, c.location});
        const auto client = Client();
        // Has to subscribe before the call, or a signal raised by a quick answer would be missed.
        // Being declared after the client, it is also destroyed before it.
        Signals signals(*client);
        const auto task = client->GetCityAsync();
        // Waits without taking the result, because Result would throw for the failing cases before
        // the signal counts are checked.
        ASSERT_TRUE(task.Wait(kWait));
        EXPECT_EQ(server.Requests().size(), ++sent) << "one request, no redirect followed";
        // Both counts are checked for every case, so a status that raises the wrong signal, or a
        // signal on a plain reply, is caught too.
        EXPECT_EQ(signals.authentications, c.outcome == Outcome::Auth ? 1 : 0);
        EXPECT_EQ(signals.updates, c.outcome == Outcome::Update ? 1 : 0);
        switch (c.outcome) {
            case Outcome::Reply: {
                const auto reply = task.Result();
                ASSERT_NE(reply, nullptr);
                // For the row with "error":null the expectation is left at nullopt, so a JSON null
                // has to read as an absent error.
                EXPECT_EQ(reply->Error, c.error);
                break;
            }
            case Outcome::NoReply: EXPECT_EQ(task.Result(), nullptr); break;
            case Outcome::Auth:
                EXPECT_STREQ(FailureOf<FernvaleAuthException>(task)->what(), "The Fernvale API rejected the credentials.");
                break;
            case Outcome::Update: {
                const auto failure = FailureOf<FernvaleUpdateException>(task);
                EXPECT_STREQ(failure->what(), "A Fernvale update is required.");
                ASSERT_NE(failure->Release(), nullptr);
                // Compares pointers: a handler and a catch block see one object, not two equal
                // copies.
                EXPECT_EQ(failure->Release(), signals.release) << "the event and the failure carry the same release";
                EXPECT_EQ(failure->Release()->Error, "update_required");
                EXPECT_EQ(failure->Release()->MinimumBuild, 120);
                EXPECT_EQ(failure->Release()->UpdateUrl, "https://example.test/get");
                break;
            }
            case Outcome::Status: {
                const auto failure = FailureOf<HttpRequestException>(task);
                EXPECT_EQ(failure->Error(), HttpRequestError::Status);
                EXPECT_EQ(failure->StatusCode(), c.status);
                break;
            }
            // Reached both by text that is not JSON and by well-formed JSON of the wrong type,
            // such as "ok":"yes".
            case Outcome::Json: FailureOf<Engine::Json::JsonException>(task); break;
        }
    }
}

TEST_F(FernvaleClientTest, ACatalogComesOnlyFromASuccessStatusWithABody) {
    // The catalog has no "ok": an error body would otherwise read as an empty catalog of version 0.
    struct Case {
        int status;
        std::string body;
        // Unset means the status was a success but no catalog came with it. That case fails as a
        // JSON error, where other routes answer a null reply.
        std::optional<HttpRequestError> statusFailure;
    };
    const Case cases[] = {
        {404, R"({"ok":false,"error":"not_found"})", HttpRequestError::Status},
        {403, "{}", HttpRequestError::Status},
        {302, "{}", HttpRequestError::Status},
        {200, "", std::nullopt},
        {200, "null", std::nullopt},
    };
    const auto client = Client();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        server.Script("GET v1/catalog", {c.status, c.body});
        const auto task = client->GetCatalogAsync();
        if (c.statusFailure) {
            const auto failure = FailureOf<HttpRequestException>(task);
            EXPECT_EQ(failure->Error(), *c.statusFailure);
            EXPECT_EQ(failure->StatusCode(), c.status);
        } else {
            FailureOf<Engine::Json::JsonException>(task);
        }
    }

    server.Script("GET v1/catalog", {200, R"({"version":7,"ages":["stone"]})"});
    const auto catalog = Await(client->GetCatalogAsync());
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->Version, 7);

    // A 401 keeps its usual treatment here: it raises the event and fails as an authentication
    // failure instead of becoming a plain status failure like 403 and 404.
    server.Script("GET v1/catalog", {401, ""});
    Signals signals(*client);
    FailureOf<FernvaleAuthException>(client->GetCatalogAsync());
    EXPECT_EQ(signals.authentications, 1);
}

TEST_F(FernvaleClientTest, SendsEveryRouteWithItsVerbPathBodyAndHeaders) {
    struct Case {
        std::string name;
        std::function<void(FernvaleClient&)> call;  // sends and waits; the reply does not matter here
        std::string method;
        std::string target;
        std::string body;  // empty: no content at all
    };
    // Generic because each call returns a task of its own reply type. It only waits and never
    // reads the result, so a route without a script may end either way.
    const auto finish = [](const auto& task) { task.Wait(kWait); };
    FoundCityChoice onPlanet;
    onPlanet.PlanetId = "p1";
    onPlanet.Center = PlanetPoint{3, 4};
    FoundCityChoice newPlanet;
    // This is 2^53 + 1, the first whole number a double cannot hold. Written by way of a double it
    // would appear in the body as 9007199254740992.
    newPlanet.NewPlanetSeed = 9007199254740993;
    newPlanet.Center = PlanetPoint{1, 2};
    TradeTerms terms;
    // Want is left empty on purpose: the edit body must still carry it, as "want":{}.
    terms.Give = {{"wood", 1000}};
    // Targets are compared as sent. Ids are escaped byte by byte so that each stays one path
    // segment: "a/b c" becomes a%2Fb%20c and the two UTF-8 bytes C3 A9 become %C3%A9, while a dot
    // inside an id is left alone.
    const std::vector<Case> cases = {
        {"health", [&](FernvaleClient& c) { finish(c.GetHealthAsync()); }, "GET", "/api/health", ""},
        {"release", [&](FernvaleClient& c) { finish(c.GetClientReleaseAsync()); }, "GET", "/api/client-version", ""},
        {"name", [&](FernvaleClient& c) { finish(c.GetPlayerNameAsync()); }, "GET", "/api/v1/player", ""},
        {"rename", [&](FernvaleClient& c) { finish(c.SetPlayerNameAsync("Ada \xC3\xA9")); }, "PATCH", "/api/v1/player",
         "{\"displayName\":\"Ada \xC3\xA9\"}"},
        {"catalog", [&](FernvaleClient& c) { finish(c.GetCatalogAsync()); }, "GET", "/api/v1/catalog", ""},
        {"city", [&](FernvaleClient& c) { finish(c.GetCityAsync()); }, "GET", "/api/v1/city", ""},
        {"visit", [&](FernvaleClient& c) { finish(c.VisitCityAsync("a/b c")); }, "GET",
         "/api/v1/planet/cities/a%2Fb%20c", ""},
        {"visit utf-8", [&](FernvaleClient& c) { finish(c.VisitCityAsync("v\xC3\xA9?#.")); }, "GET",
         "/api/v1/planet/cities/v%C3%A9%3F%23.", ""},
        {"research", [&](FernvaleClient& c) { finish(c.FinishResearchAsync("tech/1")); }, "POST",
         "/api/v1/dev/city/research/tech%2F1/finish", ""},
        {"timers", [&](FernvaleClient& c) { finish(c.FinishTimersAsync()); }, "POST", "/api/v1/dev/city/timers/finish",
         R"({"scope":"all"})"},
        {"timers of one", [&](FernvaleClient& c) { finish(c.FinishTimersAsync("b1")); }, "POST",
         "/api/v1/dev/city/timers/finish", R"({"scope":"building","instanceId":"b1"})"},
        {"found", [&](FernvaleClient& c) { finish(c.FoundCityAsync()); }, "POST", "/api/v1/city", ""},
        {"founding", [&](FernvaleClient& c) { finish(c.GetFoundingAsync()); }, "GET", "/api/v1/city/founding", ""},
        {"founding by key", [&](FernvaleClient& c) { finish(c.GetFoundingByKeyAsync("abCD")); }, "GET",
         "/api/v1/city/founding/planet/abCD", ""},
        {"site", [&](FernvaleClient& c) { finish(c.GetFoundingSiteAsync(onPlanet)); }, "POST",
         "/api/v1/city/founding/site", R"({"planetId":"p1","center":{"x":3,"y":4}})"},
        {"found at", [&](FernvaleClient& c) { finish(c.FoundCityAsync(newPlanet)); }, "POST", "/api/v1/city/founding",
         R"({"newPlanetSeed":9007199254740993,"center":{"x":1,"y":2}})"},
        {"planet", [&](FernvaleClient& c) { finish(c.GetPlanetAsync()); }, "GET", "/api/v1/planet", ""},
        {"market", [&](FernvaleClient& c) { finish(c.GetForeignTradeAsync()); }, "GET", "/api/v1/foreign-trade", ""},
        {"trades", [&](FernvaleClient& c) { finish(c.GetTradesAsync()); }, "GET", "/api/v1/trades", ""},
        {"propose",
         [&](FernvaleClient& c) {
             // Goods go out in the order given. Wood precedes clay in the expected body, so
             // sorting them by name would fail this case.
             finish(c.ProposeTradeAsync("t1", "c2", {{"wood", 5000}, {"clay", 1000}}, {{"coins", 2000}}));
         },
         "POST", "/api/v1/trades", R"({"tradeId":"t1","toCityId":"c2","give":{"wood":5000,"clay":1000},"want":{"coins":2000}})"},
        {"accept", [&](FernvaleClient& c) { finish(c.AnswerTradeAsync("t 1", "accept")); }, "POST",
         "/api/v1/trades/t%201/accept", ""},
        {"decline", [&](FernvaleClient& c) { finish(c.AnswerTradeAsync("t1", "decline")); }, "POST",
         "/api/v1/trades/t1/decline", ""},
        {"cancel", [&](FernvaleClient& c) { finish(c.AnswerTradeAsync("t1", "cancel")); }, "POST",
         "/api/v1/trades/t1/cancel", ""},
        {"edit", [&](FernvaleClient& c) { finish(c.AnswerTradeAsync("t1", "edit", terms)); }, "POST",
         "/api/v1/trades/t1/edit", R"({"give":{"wood":1000},"want":{}})"},
        {"terrain", [&](FernvaleClient& c) { finish(c.GetTerrainAsync()); }, "GET", "/api/v1/city/terrain", ""},
        {"command", [&](FernvaleClient& c) { finish(c.SendCommandAsync(c.Envelope(Hut(), 7))); }, "POST",
         "/api/v1/city/commands",
         R"({"seq":1,"catalogVersion":7,"command":{"type":"PlaceBuilding","definitionId":"hut","x":3,"y":4,"rotation":1}})"},
    };
    // One client serves every case. The command row therefore also relies on no earlier answer
    // having carried a sequence, since its body expects seq 1.
    const auto client = Client("fvses_abc", "android", "412");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.call(*client);
        const Seen seen = server.Requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.target, c.target);
        EXPECT_EQ(seen.body, c.body);
        // A request without content must not announce a type either, and that includes the POST
        // routes that send nothing, such as accept.
        EXPECT_EQ(seen.Header("Content-Type"),
                  c.body.empty() ? std::nullopt : std::optional<std::string>("application/json; charset=utf-8"));
        EXPECT_EQ(seen.Header("Authorization"), "Bearer fvses_abc");
        EXPECT_EQ(seen.Header("X-Fernvale-Platform"), "android");
        EXPECT_EQ(seen.Header("X-Fernvale-Build"), "412");
    }
    // The loop looks only at the latest request, so this total is what catches a call that sent
    // two.
    EXPECT_EQ(server.Requests().size(), cases.size());
}

TEST_F(FernvaleClientTest, SendsNoTokenPlatformOrBuildHeaderWithoutAValue) {
    // Both forms of having no value go through the same checks, for all three settings at once.
    for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
        const auto client = Client(none, none, none);
        Await(client->GetTradesAsync());
        const Seen seen = server.Requests().back();
        for (const char* header : {"Authorization", "X-Fernvale-Platform", "X-Fernvale-Build"})
            EXPECT_EQ(seen.Header(header), std::nullopt) << header;
    }
}

TEST_F(FernvaleClientTest, RefusesHeaderValuesThatWouldSplitTheLineWithoutQuotingThem) {
    const std::string bad = "x\r\nX-Injected: 1";
    // Returns the caught exception by value so that it can be inspected after the client's
    // constructor has thrown.
    const auto refusal = [&](std::optional<std::string> token, std::optional<std::string> platform,
                             std::optional<std::string> build) -> Engine::ArgumentException {
        try {
            Client(std::move(token), std::move(platform), std::move(build));
        } catch (const Engine::ArgumentException& e) {
            return e;
        }
        // Reached only when the constructor accepted the value. The exception then leaves the test
        // body, and the test fails.
        throw std::runtime_error("accepted");
    };
    EXPECT_EQ(refusal(bad, std::nullopt, std::nullopt).ParamName(), "bearerToken");
    // A lone line feed is refused here and a lone carriage return in the next check, so a test for
    // the pair alone would not be enough.
    EXPECT_EQ(refusal("fvses_abc", "android\n", std::nullopt).ParamName(), "platform");
    EXPECT_EQ(refusal("fvses_abc", "ios", "4\r12").ParamName(), "build");
    // The refused value may be the token, and quoting it would carry a credential to wherever the
    // exception text is printed.
    EXPECT_FALSE(Contains(refusal(bad, std::nullopt, std::nullopt).what(), "Injected"));
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FernvaleClientTest, RefusesDotSegmentIdsAndUnknownTradeActionsAtOnceSendingNothing) {
    struct Case {
        std::string name;
        std::function<void(FernvaleClient&)> call;
        std::string paramName;
        std::string message;
    };
    // Awaiting rethrows the task's failure inside the loop's try block; merely waiting would let
    // it pass unnoticed.
    const auto result = [](const auto& task) { Await(task); };
    // Escaping does not change dots, so these two ids would stay dot segments. Resolving
    // planet/cities/.. gives planet/, which is another route altogether.
    const std::string dots = "A path segment cannot be \".\" or \"..\".";
    // The action becomes the last path segment, so it is matched exactly against the known words.
    // "Accept" fails on its case alone, and "../accept" never gets as far as being escaped.
    const std::vector<Case> cases = {
        {"visit ..", [&](FernvaleClient& c) { result(c.VisitCityAsync("..")); }, "cityId", dots},
        {"visit .", [&](FernvaleClient& c) { result(c.VisitCityAsync(".")); }, "cityId", dots},
        {"research ..", [&](FernvaleClient& c) { result(c.FinishResearchAsync("..")); }, "techId", dots},
        {"founding by key .", [&](FernvaleClient& c) { result(c.GetFoundingByKeyAsync(".")); }, "key", dots},
        {"answer ..", [&](FernvaleClient& c) { result(c.AnswerTradeAsync("..", "accept")); }, "tradeId", dots},
        {"unknown action", [&](FernvaleClient& c) { result(c.AnswerTradeAsync("t1", "steal")); }, "action",
         "Unknown trade action"},
        {"action case", [&](FernvaleClient& c) { result(c.AnswerTradeAsync("t1", "Accept")); }, "action",
         "Unknown trade action"},
        {"action path", [&](FernvaleClient& c) { result(c.AnswerTradeAsync("t1", "../accept")); }, "action",
         "Unknown trade action"},
    };
    const auto client = Client();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(*client);
            // Runs only if the call did not throw, which would otherwise pass in silence.
            ADD_FAILURE() << "accepted";
        } catch (const Engine::ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), c.paramName);
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The failures arrive through the task, which has failed by the time the call returns.
    const auto task = client->VisitCityAsync("..");
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FernvaleClientTest, NumbersCommandsAfterTheHighestSequenceAnyReplyCarried) {
    const auto client = Client();
    // Nothing has been received yet, so the highest sequence is 0 and the first command gets 1.
    const CommandEnvelope first = client->Envelope(Hut(), 7);
    EXPECT_EQ(first.Seq, 1);
    EXPECT_EQ(first.CatalogVersion, 7);
    ASSERT_TRUE(first.Command);
    EXPECT_EQ(std::get<PlaceBuilding>(*first.Command).DefinitionId, "hut");

    server.Script("GET v1/city", {200, R"({"ok":true,"snapshot":{"lastCommandSeq":41}})"});
    Await(client->GetCityAsync());
    EXPECT_EQ(client->Envelope(Hut(), 7).Seq, 42);
    EXPECT_EQ(client->Envelope(Hut(), 7).Seq, 42) << "making an envelope does not move the sequence";

    // Two rules meet here. The snapshot's 7 is below the known 41, so the maximum stays 41 and the
    // next number is 42. The reply's own "seq":42 is not counted, or the next number would be 43.
    server.Script("POST v1/city/commands", {200, R"({"ok":true,"seq":42,"snapshot":{"lastCommandSeq":7}})"});
    Await(client->SendCommandAsync(client->Envelope(Hut(), 7)));
    EXPECT_EQ(client->Envelope(Hut(), 7).Seq, 42) << "the sequence never falls";

    // 2^53 + 1 again, this time on the way in. Parsed as a double it would become 9007199254740992
    // and the next number would be 9007199254740993, one too low.
    server.Script("GET v1/city", {200, R"({"ok":true,"snapshot":{"lastCommandSeq":9007199254740993}})"});
    Await(client->GetCityAsync());
    EXPECT_EQ(client->Envelope(Hut(), 7).Seq, 9007199254740994);
}

TEST_F(FernvaleClientTest, FeedsTheClockAndTheSequenceFromTheCityFamilyOnly) {
    // Marked not ok deliberately: a refused request still brings a valid time and sequence, and
    // both have to be taken over.
    const std::string stamped = R"({"ok":false,"serverTime":5000,"snapshot":{"lastCommandSeq":9}})";
    struct Case {
        std::string name;
        std::string route;
        std::string body;
        std::function<void(FernvaleClient&)> call;
        // Concerns the clock alone. The sequence is expected separately, because a reply can carry
        // either one without the other.
        bool observed;
        // The highest sequence the client should know after the call, with 0 for none.
        int64_t seq;
    };
    const auto wait = [](const auto& task) { Await(task); };
    // A serverTime of 0 means no time was given, so that command row feeds the sequence but leaves
    // the clock unsynced. The last four rows carry a time or a sequence that must be ignored: the
    // visited city's snapshot says 9, yet the next command is still number 1.
    const std::vector<Case> cases = {
        {"city", "GET v1/city", stamped, [&](FernvaleClient& c) { wait(c.GetCityAsync()); }, true, 9},
        {"city not ok without snapshot", "GET v1/city", R"({"ok":false,"error":"no_city","serverTime":5000})",
         [&](FernvaleClient& c) { wait(c.GetCityAsync()); }, true, 0},
        {"command without time", "POST v1/city/commands", R"({"ok":true,"serverTime":0,"snapshot":{"lastCommandSeq":9}})",
         [&](FernvaleClient& c) { wait(c.SendCommandAsync(c.Envelope(Hut(), 1))); }, false, 9},
        {"command", "POST v1/city/commands", stamped,
         [&](FernvaleClient& c) { wait(c.SendCommandAsync(c.Envelope(Hut(), 1))); }, true, 9},
        {"research", "POST v1/dev/city/research/t/finish", stamped,
         [&](FernvaleClient& c) { wait(c.FinishResearchAsync("t")); }, true, 9},
        {"timers", "POST v1/dev/city/timers/finish", stamped, [&](FernvaleClient& c) { wait(c.FinishTimersAsync()); },
         true, 9},
        {"found", "POST v1/city", stamped, [&](FernvaleClient& c) { wait(c.FoundCityAsync()); }, true, 9},
        {"found at", "POST v1/city/founding", stamped,
         [&](FernvaleClient& c) { wait(c.FoundCityAsync(FoundCityChoice{})); }, true, 9},
        {"market", "GET v1/foreign-trade", stamped, [&](FernvaleClient& c) { wait(c.GetForeignTradeAsync()); }, true, 9},
        {"propose", "POST v1/trades", stamped, [&](FernvaleClient& c) { wait(c.ProposeTradeAsync("t", "c", {}, {})); },
         true, 9},
        {"answer", "POST v1/trades/t/accept", stamped,
         [&](FernvaleClient& c) { wait(c.AnswerTradeAsync("t", "accept")); }, true, 9},
        {"planet", "GET v1/planet", R"({"ok":true,"serverTime":5000})",
         [&](FernvaleClient& c) { wait(c.GetPlanetAsync()); }, false, 0},
        {"visit", "GET v1/planet/cities/c", R"({"ok":true,"snapshot":{"lastCommandSeq":9}})",
         [&](FernvaleClient& c) { wait(c.VisitCityAsync("c")); }, false, 0},
        {"trades", "GET v1/trades", R"({"ok":true,"serverTime":5000})",
         [&](FernvaleClient& c) { wait(c.GetTradesAsync()); }, false, 0},
        {"terrain", "GET v1/city/terrain", R"({"ok":true,"serverTime":5000})",
         [&](FernvaleClient& c) { wait(c.GetTerrainAsync()); }, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.route, {200, c.body});
        // Replaced before Client() reads it. A clock synced by an earlier case would make the rows
        // that expect no observation fail.
        clock = StillClock();
        const auto client = Client();
        c.call(*client);
        // Confirms that the call used the route scripted for it, so the ignored values really were
        // in the answer it got.
        EXPECT_EQ(server.Requests().back().route, c.route);
        EXPECT_EQ(clock->IsSynced(), c.observed);
        // The server time of 5000 less the still clock's 1000 gives 4000. A clock that was never
        // fed reports 0.
        EXPECT_EQ(clock->OffsetMs(), c.observed ? 4000 : 0);
        EXPECT_EQ(client->Clock(), clock);
        // With 9 taken over the next number is 10, and with nothing taken over it is 1.
        EXPECT_EQ(client->Envelope(Hut(), 1).Seq, c.seq + 1);
    }
}

// What a flow on the main thread finds when it resumes after an exchange.
struct Resumed {
    std::thread::id thread;
    bool clockSynced = false;
    int64_t nextSeq = 0;
    bool failedWithAuth = false;
};

// Samples the thread, the clock and the sequence straight after the co_await. Effects that the
// exchange applied only after resuming its caller could be missing from the sample, which is what
// the test looks for.
Task<Resumed> ReadCity(FernvaleClient& client) {
    Task<Reply<CityReply>> reading = client.GetCityAsync();
    co_await reading;
    Resumed resumed;
    resumed.thread = std::this_thread::get_id();
    resumed.clockSynced = client.Clock()->IsSynced();
    resumed.nextSeq = client.Envelope(PlaceBuilding{}, 1).Seq;
    co_return resumed;
}

Task<Resumed> ReadName(FernvaleClient& client, std::atomic<bool>& resumedFlag) {
    Resumed resumed;
    try {
        Task<Reply<PlayerNameReply>> reading = client.GetPlayerNameAsync();
        co_await reading;
    } catch (const FernvaleAuthException&) {
        resumed.failedWithAuth = true;
    }
    // Set after the try block so that it is reached on success and on an authentication failure
    // alike. The event handler reads it to tell whether the flow had already resumed.
    resumedFlag = true;
    resumed.thread = std::this_thread::get_id();
    co_return resumed;
}

// Pumps the scheduler on the calling thread until the task ends or kWait has passed. A blocking
// wait would stall, because the flow's continuation is queued for this very thread and runs only
// when it drains.
template <typename T>
T DrainUntilDone(Engine::MainScheduler& scheduler, const Task<T>& task) {
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
        scheduler.Drain();
        std::this_thread::yield();
    }
    return task.Result();
}

TEST_F(FernvaleClientTest, FinishesEachExchangeOnTheNetworkThreadBeforeTheCallerResumesOnItsOwn) {
    server.Script("GET v1/city", {200, R"({"ok":true,"serverTime":5000,"snapshot":{"lastCommandSeq":41}})"});
    server.Script("GET v1/player", {401, ""});
    const auto client = Client();
    // Atomic because the flow sets it on this thread while the event handler reads it on the
    // network thread.
    std::atomic<bool> flowResumed = false;
    std::atomic<bool> raisedBeforeResume = false;
    std::thread::id raisedOn;
    Engine::ScopedSubscription subscription(client->AuthenticationFailed(), [&] {
        raisedOn = std::this_thread::get_id();
        raisedBeforeResume = !flowResumed;
    });

    Engine::MainScheduler scheduler;
    // Has to be current before the flows start, so that they resume through this scheduler and
    // thus on the thread that drains it.
    Engine::ScopedCurrentScheduler scope(&scheduler);
    const Resumed city = DrainUntilDone(scheduler, ReadCity(*client));
    EXPECT_EQ(city.thread, std::this_thread::get_id());
    EXPECT_TRUE(city.clockSynced) << "the clock is fed before the caller resumes";
    EXPECT_EQ(city.nextSeq, 42) << "the sequence is raised before the caller resumes";

    // The reply is held until the exchange waits for it; one already in when awaited would finish
    // at once on the caller's thread instead.
    server.Hold({"GET v1/player"});
    // The call runs the flow as far as its co_await, which is enough to send the request. That is
    // why WaitHeld can succeed before anything has drained the scheduler.
    const Task<Resumed> naming = ReadName(*client, flowResumed);
    ASSERT_TRUE(server.WaitHeld(1));
    server.Release();
    const Resumed name = DrainUntilDone(scheduler, naming);
    EXPECT_TRUE(name.failedWithAuth);
    EXPECT_EQ(name.thread, std::this_thread::get_id());
    // Differing threads also show that the handler did not wait for this thread to drain, so a
    // subscriber that needs the main thread must switch to it by itself.
    EXPECT_NE(raisedOn, std::this_thread::get_id()) << "the event is raised on the network thread";
    EXPECT_TRUE(raisedBeforeResume);
}

TEST_F(FernvaleClientTest, RaisesTheSequenceToTheHighestOfRepliesFinishingTogether) {
    // The replies finish at once on the background threads, the highest first.
    constexpr int kReplies = 16;
    const auto handler = std::make_shared<ManualHandler>();
    // With this handler the replies are supplied by the test, and the server is used only for its
    // address.
    FernvaleClient client(server.BaseUrl(), "fvses_abc", clock, handler);
    std::vector<Task<Reply<CityReply>>> reads;
    for (int i = 0; i < kReplies; ++i) reads.push_back(client.GetCityAsync());
    // Read 0 gets sequence 16 and read 15 gets sequence 1. If the client stored the latest value
    // instead of the maximum, a low one finishing late would win, and the next number could be 2
    // instead of 17.
    for (int i = kReplies; i >= 1; --i)
        handler->Complete(static_cast<size_t>(kReplies - i),
                          HttpResponse(200, std::nullopt,
                                       R"({"ok":true,"serverTime":5000,"snapshot":{"lastCommandSeq":)" + std::to_string(i) + "}}"));
    // All reads must end before the check, since any one of them may be the last to touch the
    // sequence.
    for (const auto& read : reads) Await(read);
    EXPECT_EQ(client.Envelope(Hut(), 1).Seq, kReplies + 1);
    // All replies carry the same server time, so the offset is 4000 whatever order they finish in.
    EXPECT_EQ(clock->OffsetMs(), 4000);
}

TEST_F(FernvaleClientTest, DisposingMidExchangeCancelsEveryExchangeAndRaisesNothing) {
    // A 401 is scripted because handling it would raise the event. That gives the final count of 0
    // something to prove.
    server.Script("GET v1/city", {401, ""});
    server.Script("GET v1/planet", {200, R"({"ok":true})"});
    server.Script("GET v1/city/terrain", {200, R"({"ok":true})"});
    server.Hold({"GET v1/city", "GET v1/planet", "GET v1/city/terrain"});
    auto client = Client();
    Signals signals(*client);
    const auto city = client->GetCityAsync();
    const auto planet = client->GetPlanetAsync();
    const auto terrain = client->GetTerrainAsync();
    // All three requests must be at the server before Dispose, otherwise the test might cancel
    // calls that had not been sent.
    ASSERT_TRUE(server.WaitHeld(3));

    client->Dispose();
    // The answers are still held, so these tasks end through Dispose and not through a reply.
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(city));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(planet));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(terrain));
    EXPECT_EQ(client->CachedPlanet(), nullptr);

    // Calls after Dispose fail at once, sending nothing.
    const auto late = client->GetCityAsync();
    EXPECT_TRUE(late.IsFaulted());
    // A call made after Dispose fails as an invalid operation, unlike the calls it interrupted,
    // which end as cancelled.
    EXPECT_NO_THROW(FailureOf<Engine::InvalidOperationException>(late));
    // Lets the held answers go before the last checks, so the counts also cover what could arrive
    // after Dispose.
    server.Release();
    EXPECT_EQ(server.Requests().size(), 3u);
    EXPECT_EQ(signals.authentications, 0);
}

TEST_F(FernvaleClientTest, AReplyArrivingAfterTheClientHasGoneTouchesNothingOfIt) {
    const auto handler = std::make_shared<ManualHandler>();
    auto client = std::make_unique<FernvaleClient>(server.BaseUrl(), "fvses_abc", clock, handler);
    std::atomic<int> raised = 0;
    client->AuthenticationFailed().Subscribe([&] { ++raised; });
    // The three calls stand for the three things a late reply could touch: the event, the cached
    // planet, and the clock with the sequence. Their order fixes the indexes passed to Complete
    // below.
    const auto city = client->GetCityAsync();
    const auto planet = client->GetPlanetAsync();
    const auto command = client->SendCommandAsync(client->Envelope(Hut(), 1));
    ASSERT_EQ(handler->Count(), 3u);

    // The test still shares ownership of the handler, so the transfers can be completed although
    // the client no longer exists.
    client.reset();
    handler->Complete(0, HttpResponse(401, std::nullopt, ""));
    handler->Complete(1, HttpResponse(200, std::nullopt, R"({"ok":true})"));
    handler->Complete(2, HttpResponse(200, std::nullopt, R"({"ok":true,"serverTime":9000,"snapshot":{"lastCommandSeq":3}})"));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(city));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(planet));
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(command));
    EXPECT_EQ(raised, 0);
    // The fixture keeps the clock alive beyond the client, so a late reply could still reach it.
    // Its serverTime of 9000 would have synced it.
    EXPECT_FALSE(clock->IsSynced());
}

TEST_F(FernvaleClientTest, AHandlerMayDisposeTheClientThatRaisedIt) {
    server.Script("GET v1/city", {401, ""});
    auto client = Client();
    // Dispose runs here from inside the exchange that raised the event, before that exchange has
    // delivered its result.
    client->AuthenticationFailed().Subscribe([&] { client->Dispose(); });
    // The caller still learns of the rejected credentials: disposing from the handler does not
    // turn this failure into a cancellation. The next call then shows that the client really was
    // disposed.
    EXPECT_NO_THROW(FailureOf<FernvaleAuthException>(client->GetCityAsync()));
    EXPECT_NO_THROW(FailureOf<Engine::InvalidOperationException>(client->GetCityAsync()));
}

TEST_F(FernvaleClientTest, BoundsEveryExchangeInTimeAndNeverFollowsARedirect) {
    const auto handler = std::make_shared<ManualHandler>();
    FernvaleClient client(server.BaseUrl(), "fvses_abc", clock, handler);
    const auto task = client.GetHealthAsync();
    ASSERT_EQ(handler->Count(), 1u);
    // The transfer shows the limits handed to the transport, so the test need not sit through a
    // real timeout or redirect.
    const auto transfer = handler->Transfer(0);
    EXPECT_EQ(transfer.timeout, FernvaleClient::RequestTimeout);
    // Pins the value as well, since comparing with the constant alone would pass whatever it was
    // changed to.
    EXPECT_EQ(transfer.timeout, std::chrono::seconds(30));
    EXPECT_FALSE(transfer.followRedirects);
    // The health route hangs directly off the base address, without the v1 prefix that the player
    // and city routes have.
    EXPECT_EQ(transfer.uri.ToString(), server.BaseUrl().ToString() + "health");
    handler->Complete(0, HttpResponse(200, std::nullopt, R"({"ok":true,"catalogVersion":3})"));
    EXPECT_EQ(Await(task)->CatalogVersion, 3);
}

}  // namespace
