// The service over HTTP on 127.0.0.1, through cpp-httplib's own client: the wire forms, the
// statuses the clients map, and clear errors for bad input.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "Engine/Json/Json.h"
#include "Sdk/FernvaleAuthClient.h"
#include "Tools/StandInService/StandInService.h"

namespace {

using namespace Fernvale::StandIn;
using Json = Engine::Json::Value;

// The clock stands still here until a test moves it, so server times can be compared exactly.
constexpr int64_t Start = 1'700'000'000'000;

// Status 0 means that no HTTP response arrived. The body stays null when the response had none,
// which is how a 304 shows.
struct Reply {
    int status = 0;
    Json body{};
    httplib::Headers headers{};
};

// Runs a service in this process with one HTTP client and a clock that moves only through Advance.
// Tests go through real requests, so they see statuses, headers and JSON as a client would.
class Service {
public:
    // The initialiser of service_ already uses clock_, and the client can be made only after Start
    // has returned the port.
    explicit Service(ServiceOptions options = {}) : service_(WithTestDefaults(std::move(options), clock_)) {
        http_ = std::make_unique<httplib::Client>("127.0.0.1", service_.Start());
    }

    int Port() const { return service_.Port(); }

    // An empty token sends no Authorization header, which is how the tests make anonymous
    // requests. The body is ignored for GET, and a missing one goes out as an empty string for the
    // other methods.
    Reply Send(const std::string& method, const std::string& path, const std::string& token = {},
               const std::optional<std::string>& body = std::nullopt, httplib::Headers headers = {}) {
        if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
        // Whatever is neither GET nor POST is sent as PATCH, so another method needs its own
        // branch here.
        httplib::Result result = method == "GET"    ? http_->Get(path.c_str(), headers)
                                 : method == "POST" ? http_->Post(path.c_str(), headers, body.value_or(""), "application/json")
                                                    : http_->Patch(path.c_str(), headers, body.value_or(""), "application/json");
        EXPECT_TRUE(result) << method << " " << path;
        // EXPECT_TRUE records a failure but carries on, so this return keeps a failed connection
        // from being dereferenced.
        if (!result) return {};
        Reply reply{.status = result->status, .headers = result->headers};
        // Empty text is not valid JSON, so a response without a body skips the parser.
        if (!result->body.empty()) reply.body = Engine::Json::Parse(result->body);
        return reply;
    }
    Reply Get(const std::string& path, const std::string& token = {}) { return Send("GET", path, token); }
    Reply Post(const std::string& path, const std::string& token, const std::string& body = "{}") {
        return Send("POST", path, token, body);
    }

    std::string Register(const std::string& email) {
        // The e-mail is pasted into the JSON as it is, so it must not contain quotes or
        // backslashes. The password is the one that the sign-in test later logs in with.
        const Reply reply = Post("/v1/auth/register", "", R"({"email":")" + email + R"(","password":"long enough"})");
        EXPECT_EQ(reply.status, 200) << reply.body.dump();
        return reply.body["token"];
    }
    // A signed-in player with a city.
    std::string Founder(const std::string& email = "ada@example.com") {
        const std::string token = Register(email);
        EXPECT_EQ(Post("/v1/city", token, "").status, 200);
        return token;
    }
    // The command is raw JSON placed in the envelope without quotes, so seq 1 with Place's text
    // gives {"seq":1,"catalogVersion":1,"command":{...}}. The caller keeps count of seq, which
    // starts at 1 for a new city.
    Reply Command(const std::string& token, int64_t seq, const std::string& command, int catalogVersion = 1) {
        return Post("/v1/city/commands", token,
                    R"({"seq":)" + std::to_string(seq) + R"(,"catalogVersion":)" + std::to_string(catalogVersion) +
                        R"(,"command":)" + command + "}");
    }

    // The clock is atomic because the service reads it while handling requests, outside the test's
    // own thread.
    void Advance(int64_t ms) { clock_->fetch_add(ms); }
    int64_t Now() const { return clock_->load(); }

private:
    // Static because it runs before service_ exists. It overwrites the caller's Clock and
    // PasswordIterations and leaves the other options, such as MinimumBuild, as given. The lambda
    // holds its own shared pointer, so the clock lives as long as the function does.
    static ServiceOptions WithTestDefaults(ServiceOptions options, const std::shared_ptr<std::atomic<int64_t>>& clock) {
        options.Clock = [clock] { return clock->load(); };
        options.PasswordIterations = 1000;
        return options;
    }

    // Must stay declared before service_, because members are initialised in declaration order and
    // the constructor hands clock_ to the service's options. In the other direction, the client is
    // destroyed first and the clock last.
    std::shared_ptr<std::atomic<int64_t>> clock_ = std::make_shared<std::atomic<int64_t>>(Start);
    StandInService service_;
    std::unique_ptr<httplib::Client> http_;
};

// A free spot for a building of the size on the player's grid, found through the terrain and
// the city as the service reports them.
std::pair<int, int> FreeSpot(Service& service, const std::string& token, int w, int h) {
    // Needs a player who has founded a city, since both replies are read without checking their
    // status.
    const Json terrain = service.Get("/v1/city/terrain", token).body;
    const Json city = service.Get("/v1/city", token).body["snapshot"];
    const int grid = terrain["gridSize"];
    std::vector<bool> taken(size_t(grid * grid));
    for (const Json& p : city["placements"]) {
        // The city reply is not asked for sizes, so they are written here: 3 for the town hall, 1
        // for a road and 2 for the rest. Placing a building of another size before calling this
        // needs a new case, or its tiles are marked wrongly.
        const int size = p["definitionId"] == "town_hall" ? 3 : p["definitionId"] == "road" ? 1 : 2;
        for (int y = p["y"]; y < int(p["y"]) + size && y < grid; ++y)
            for (int x = p["x"]; x < int(p["x"]) + size && x < grid; ++x) taken[size_t(x + y * grid)] = true;
    }
    const Json& biomes = terrain["biomes"];
    // A tile holds an index into the reply's biomes list, and that entry says whether it is water.
    // Buildable here means dry and not covered by a placement.
    const auto land = [&](int x, int y) {
        const int biome = terrain["terrain"]["tiles"][size_t(x + y * grid)];
        return !biomes[size_t(biome)]["water"].get<bool>() && !taken[size_t(x + y * grid)];
    };
    // Scans row by row and returns the first fit, so an unchanged city gives the same spot again.
    // The limit keeps the whole building inside: on a grid of 10, a height of 2 stops at y = 8.
    for (int y = 0; y + h <= grid; ++y)
        for (int x = 0; x + w <= grid; ++x) {
            bool free = true;
            for (int dy = 0; dy < h; ++dy)
                for (int dx = 0; dx < w; ++dx) free = free && land(x + dx, y + dy);
            if (free) return {x, y};
        }
    // Returns a usable pair after recording the failure, because the function must return
    // something and the caller carries on with it.
    ADD_FAILURE() << "no free spot";
    return {0, 0};
}

// Gives the command alone, without an envelope, so the same text can be sent under several
// sequence numbers.
std::string Place(const std::string& type, std::pair<int, int> at) {
    return R"({"type":"PlaceBuilding","definitionId":")" + type + R"(","x":)" + std::to_string(at.first) +
           R"(,"y":)" + std::to_string(at.second) + R"(,"rotation":0})";
}

TEST(StandInService, AnswersHealthAndTheClientRelease) {
    Service service;
    const Reply health = service.Get("/health");
    EXPECT_EQ(health.status, 200);
    // Compares the whole object, so an extra field in the health reply fails as well as a wrong
    // one.
    EXPECT_EQ(health.body, Json::parse(R"({"ok":true,"catalogVersion":1})"));
    const Reply release = service.Get("/client-version");
    EXPECT_EQ(release.status, 200);
    EXPECT_EQ(release.body["ok"], true);
    EXPECT_TRUE(release.body["error"].is_null());
}

TEST(StandInService, AClientBelowTheMinimumBuildMustUpdate) {
    // The minimum itself is accepted: build 49 gets 426 and build 50 gets 200. A header that is
    // not a number is refused like an old build, while a missing header is let through.
    Service service({.MinimumBuild = 50});
    const std::string token = service.Register("ada@example.com");
    const auto withBuild = [&](const std::string& path, const char* build) {
        return service.Send("GET", path, token, std::nullopt, {{"X-Fernvale-Build", build}});
    };
    const Reply old = withBuild("/client-version", "49");
    EXPECT_EQ(old.status, 426);
    EXPECT_EQ(old.body["error"], "update_required");
    EXPECT_EQ(old.body["minimumBuild"], 50);
    EXPECT_TRUE(old.body["updateUrl"].is_string());
    EXPECT_EQ(withBuild("/client-version", "not a number").status, 426);
    EXPECT_EQ(withBuild("/v1/city", "49").status, 426);
    EXPECT_EQ(withBuild("/client-version", "50").status, 200);
    EXPECT_EQ(withBuild("/v1/auth/me", "1").status, 200);  // signing in is never held back
    EXPECT_EQ(service.Get("/client-version").status, 200);  // a desktop client sends no build
}

TEST(StandInService, SignInAnswersWithTheStatusesTheClientMaps) {
    Service service;
    const std::string token = service.Register("ada@example.com");
    EXPECT_TRUE(std::string_view(token).starts_with(Fernvale::Sdk::FernvaleAuthClient::SessionTokenPrefix));
    const auto auth = [&](const char* route, const std::string& body) {
        return service.Post(std::string("/v1/auth/") + route, "", body).status;
    };
    // The address differs from the registered one only in case, so the 409 shows that case does
    // not make a new account.
    EXPECT_EQ(auth("register", R"({"email":"ADA@example.com","password":"long enough"})"), 409);
    EXPECT_EQ(auth("register", R"({"email":"bo@example.com","password":"short"})"), 400);
    EXPECT_EQ(auth("register", R"({"email":"bo@example.com"})"), 400);
    EXPECT_EQ(auth("login", R"({"email":"ada@example.com"})"), 400);
    EXPECT_EQ(auth("login", R"({"email":"ada@example.com","password":"long enough"})"), 200);

    const Reply me = service.Get("/v1/auth/me", token);
    EXPECT_EQ(me.body, Json::parse(R"({"id":1,"email":"ada@example.com"})"));
    EXPECT_EQ(service.Get("/v1/auth/me").status, 401);
    EXPECT_EQ(service.Get("/v1/auth/me", token + "x").status, 401);

    // Five wrong passwords each get 401, and after them even the right one gets 429. The clock
    // must move before the next login, and 60,001 ms is enough to be let in again.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(auth("login", R"({"email":"ada@example.com","password":"wrong one"})"), 401);
    EXPECT_EQ(auth("login", R"({"email":"ada@example.com","password":"long enough"})"), 429);
    service.Advance(60'001);
    EXPECT_EQ(auth("login", R"({"email":"ada@example.com","password":"long enough"})"), 200);

    // Logging out ends the session at once, although the clock has not reached its expiry.
    EXPECT_EQ(service.Post("/v1/auth/logout", token, "").status, 200);
    EXPECT_EQ(service.Get("/v1/auth/me", token).status, 401);
}

TEST(StandInService, ASessionExpires) {
    Service service({.SessionLifetimeMs = 1000});
    const std::string token = service.Founder();
    EXPECT_EQ(service.Get("/v1/city", token).status, 200);
    // Moves exactly one lifetime on, so the test pins the boundary: a session aged 1000 ms with a
    // lifetime of 1000 has already expired.
    service.Advance(1000);
    const Reply expired = service.Get("/v1/city", token);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body["error"], "unauthorized");
}

TEST(StandInService, BadInputGetsAClearError) {
    Service service;
    const std::string token = service.Founder();
    // Found before the bad requests are sent, so the sequence-zero case carries a command that is
    // otherwise valid, and the same command can prove at the end that the city still accepts one.
    const std::string place = Place("road", FreeSpot(service, token, 1, 1));
    struct Case {
        const char* what;
        Reply reply;
        int status;
        const char* error;
    };
    // The requests are sent while this array is built, from top to bottom, and the loop below only
    // compares the stored replies. The oversized body is 70,000 spaces, which is not JSON either,
    // so its 413 shows that size is judged before content.
    const Case cases[] = {
        {"text that is not JSON", service.Post("/v1/city/commands", token, "{"), 400, "invalid_json"},
        {"a string for a number", service.Post("/v1/city/commands", token, R"({"seq":"1"})"), 400, "invalid_json"},
        {"an unknown command", service.Command(token, 1, R"({"type":"Nope"})"), 400, "invalid_json"},
        {"no command", service.Post("/v1/city/commands", token, R"({"seq":1,"catalogVersion":1})"), 400,
         "missing_command"},
        {"no body", service.Post("/v1/city/commands", token, ""), 400, "missing_body"},
        {"sequence zero", service.Command(token, 0, place), 400, "invalid_seq"},
        {"a body too large", service.Post("/v1/city/commands", token, std::string(70'000, ' ')), 413, "body_too_large"},
        {"no such route", service.Get("/v1/nowhere", token), 404, "not_found"},
        {"no token", service.Get("/v1/city"), 401, "unauthorized"},
        {"an unknown city", service.Get("/v1/planet/cities/c999", token), 404, "unknown_city"},
        {"an unknown trade", service.Post("/v1/trades/nope/accept", token, ""), 404, "unknown_trade"},
        {"an unknown planet key", service.Get("/v1/city/founding/planet/QQQQ", service.Register("bo@example.com")), 404,
         "planet_not_found"},
        {"an empty name", service.Send("PATCH", "/v1/player", token, R"({"displayName":"  "})"), 400,
         "invalid_display_name"},
        {"a name of the wrong type", service.Send("PATCH", "/v1/player", token, R"({"displayName":5})"), 400,
         "invalid_json"},
        {"a skip of an unknown scope", service.Post("/v1/dev/city/timers/finish", token, R"({"scope":"some"})"), 400,
         "invalid_scope"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.reply.status, c.status) << c.what;
        EXPECT_EQ(c.reply.body["ok"], false) << c.what;
        EXPECT_EQ(c.reply.body["error"], c.error) << c.what;
    }
    // None of them moved the city's command sequence, and the service still works.
    const Reply city = service.Get("/v1/city", token);
    // Still 0, so the next number the city expects is 1, which the following command uses.
    EXPECT_EQ(city.body["snapshot"]["lastCommandSeq"], 0);
    EXPECT_EQ(service.Command(token, 1, place).body["ok"], true);
}

TEST(StandInService, FoundsACityAndServesItsTerrainConditionally) {
    Service service;
    const std::string token = service.Register("ada@example.com");
    const Reply none = service.Get("/v1/city", token);
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.body["error"], "no_city");
    // Even the refusal carries the service's time, so a client without a city can still read the
    // clock.
    EXPECT_EQ(none.body["serverTime"], Start);

    const Reply founded = service.Post("/v1/city", token, "");
    ASSERT_EQ(founded.status, 200);
    EXPECT_EQ(founded.body["serverTime"], Start);
    const Json& snapshot = founded.body["snapshot"];
    EXPECT_EQ(snapshot["asOf"], Start);
    EXPECT_TRUE(snapshot["productivityPermille"].is_number_integer());
    for (const auto& [resource, stock] : snapshot["stocks"].items()) EXPECT_GT(stock["cap"], 0) << resource;
    EXPECT_EQ(service.Post("/v1/city", token, "").status, 409);

    const Reply terrain = service.Get("/v1/city/terrain", token);
    ASSERT_EQ(terrain.status, 200);
    EXPECT_EQ(terrain.body["ok"], true);
    const auto etag = terrain.headers.find("ETag");
    // An empty tag stands for a missing header, so the assertion below fails cleanly instead of
    // the end iterator being dereferenced.
    const std::string tag = etag != terrain.headers.end() ? etag->second : "";
    ASSERT_FALSE(tag.empty());
    // Sends the tag back exactly as received. The terrain has not changed, so the answer is 304
    // with no body, which Send leaves as null.
    const Reply again = service.Send("GET", "/v1/city/terrain", token, std::nullopt, {{"If-None-Match", tag}});
    EXPECT_EQ(again.status, 304);
    EXPECT_TRUE(again.body.is_null());

    const Reply planet = service.Get("/v1/planet", token);
    EXPECT_EQ(planet.body["ok"], true);
    EXPECT_EQ(planet.body["cities"].size(), 4u);  // three computer-run neighbours and the player
    EXPECT_EQ(planet.body["map"]["size"], 160);
    const std::string neighbour = planet.body["cities"][0]["cityId"];
    const Reply visit = service.Get("/v1/planet/cities/" + neighbour, token);
    EXPECT_EQ(visit.body["ok"], true);
    EXPECT_EQ(visit.body["terrain"]["ok"], true);
    EXPECT_FALSE(visit.body["snapshot"]["placements"].empty());
}

TEST(StandInService, ThePlayersNameIsTheirCitysName) {
    Service service;
    const std::string token = service.Founder("ada@example.com");
    // Until it is changed, the name is the part of the e-mail before the @.
    EXPECT_EQ(service.Get("/v1/player", token).body["displayName"], "ada");
    // The spaces around the name are trimmed and the one inside is kept, as the exact comparison
    // below shows.
    const Reply renamed = service.Send("PATCH", "/v1/player", token, R"({"displayName":"  Ada Thornbury "})");
    EXPECT_EQ(renamed.body, Json::parse(R"({"ok":true,"error":null,"displayName":"Ada Thornbury"})"));
    bool found = false;
    const Reply planet = service.Get("/v1/planet", token);
    for (const Json& city : planet.body["cities"]) found = found || (city["you"] == true && city["name"] == "Ada Thornbury");
    EXPECT_TRUE(found);
}

TEST(StandInService, CommandsFollowTheirSequenceNumbers) {
    Service service;
    const std::string token = service.Founder();
    // Asks the service afresh at each call. The clock does not move in this test, so a change in
    // the amount comes from a command and not from production.
    const auto stone = [&] { return service.Get("/v1/city", token).body["snapshot"]["stocks"]["stone"]["amount"]; };
    const int64_t before = stone();
    const std::string road = Place("road", FreeSpot(service, token, 1, 1));

    const Reply first = service.Command(token, 1, road);
    EXPECT_EQ(first.body["ok"], true);
    EXPECT_EQ(first.body["seq"], 1);
    EXPECT_EQ(first.body["duplicate"], false);
    EXPECT_EQ(first.body["snapshot"]["lastCommandSeq"], 1);
    ASSERT_EQ(first.body["events"].size(), 1u);
    EXPECT_EQ(first.body["events"][0]["type"], "BuildingPlaced");
    EXPECT_EQ(stone(), before - 1000);

    // The same envelope again answers as before, without applying it twice.
    const Reply repost = service.Command(token, 1, road);
    EXPECT_EQ(repost.body["ok"], true);
    EXPECT_EQ(repost.body["duplicate"], true);
    EXPECT_EQ(repost.body["events"], first.body["events"]);
    EXPECT_EQ(stone(), before - 1000);

    // After 1 the city expects 2, so 3 is refused and the last number stays at 1. The gap uses up
    // nothing, and 2 can still be sent.
    const Reply gap = service.Command(token, 3, road);
    EXPECT_EQ(gap.body["ok"], false);
    EXPECT_EQ(gap.body["reason"], "sequence_gap");
    EXPECT_EQ(gap.body["snapshot"]["lastCommandSeq"], 1);

    // Unlike a gap, a command refused by the game's rules does use up its number, so the last one
    // becomes 2 and the next must be 3.
    const Reply refused = service.Command(token, 2, road);  // the spot is taken now
    EXPECT_EQ(refused.body["reason"], "overlap");
    EXPECT_EQ(refused.body["snapshot"]["lastCommandSeq"], 2);
    EXPECT_EQ(service.Command(token, 2, road).body["reason"], "overlap");  // its repost refuses the same way
    // Number 3 is the right next one here, so the refusal comes from catalog version 0 alone.
    EXPECT_EQ(service.Command(token, 3, road, 0).body["reason"], "catalog_outdated");
    EXPECT_EQ(service.Command(token, 1, road).body["reason"], nullptr);  // an older one: the city as it is
}

TEST(StandInService, TimeMovesTheCityWithTheServiceClock) {
    Service service;
    const std::string token = service.Founder();
    const Reply placed = service.Command(token, 1, Place("house", FreeSpot(service, token, 2, 2)));
    ASSERT_EQ(placed.body["ok"], true);
    const std::string id = placed.body["events"][0]["instanceId"];
    const Json& job = placed.body["snapshot"]["jobs"][0];
    EXPECT_EQ(job["kind"], "construction");
    EXPECT_EQ(job["startedAt"], Start);
    // The build time is taken from the job itself, so the test still holds when the shipped data
    // changes it.
    const int64_t buildMs = job["endsAt"].get<int64_t>() - Start;

    // Fetches the city at each call, because the status depends on the clock at the time of the
    // request. An unknown id gives an empty string, which matches neither expected status.
    const auto status = [&] {
        const Reply city = service.Get("/v1/city", token);
        for (const Json& p : city.body["snapshot"]["placements"])
            if (p["instanceId"] == id) return p["status"].get<std::string>();
        return std::string();
    };
    // One millisecond before endsAt the house is still under construction, and at exactly endsAt
    // it is active.
    service.Advance(buildMs - 1);
    EXPECT_EQ(status(), "constructing");
    service.Advance(1);
    EXPECT_EQ(status(), "active");
    const Reply city = service.Get("/v1/city", token);
    EXPECT_EQ(city.body["serverTime"], service.Now());
    EXPECT_EQ(city.body["snapshot"]["asOf"], service.Now());
}

TEST(StandInService, TheDevelopersSkipsFinishTimersAndResearch) {
    Service service;
    const std::string token = service.Founder();
    const Reply placed = service.Command(token, 1, Place("house", FreeSpot(service, token, 2, 2)));
    const std::string id = placed.body["events"][0]["instanceId"];
    // Runs beside the construction, so there are two jobs and the building skip below can be seen
    // to end just one.
    ASSERT_EQ(service.Command(token, 2, R"({"type":"StartResearch","techId":"fishing"})").body["ok"], true);

    const Reply one = service.Post("/v1/dev/city/timers/finish", token, R"({"scope":"building","instanceId":")" + id + "\"}");
    EXPECT_EQ(one.body["ok"], true);
    ASSERT_EQ(one.body["snapshot"]["jobs"].size(), 1u);  // the research goes on
    EXPECT_EQ(service.Post("/v1/dev/city/timers/finish", token, R"({"scope":"building","instanceId":"x"})").status, 404);

    // Forestry is not the tech being researched, so this gets 409 and leaves the fishing research
    // running for the next request.
    const Reply wrong = service.Post("/v1/dev/city/research/forestry/finish", token, "");
    EXPECT_EQ(wrong.status, 409);
    EXPECT_EQ(wrong.body["error"], "not_researching");
    const Reply done = service.Post("/v1/dev/city/research/fishing/finish", token, "");
    EXPECT_EQ(done.body["ok"], true);
    EXPECT_EQ(done.body["snapshot"]["researched"], Json::parse(R"(["fishing"])"));
    EXPECT_TRUE(done.body["snapshot"]["jobs"].empty());
}

TEST(StandInService, ServesManyClientsAtOnce) {
    Service service;
    const std::string token = service.Founder();
    // The threads add to this together, so it is atomic. Eight threads with ten requests each make
    // the 80 expected at the end.
    std::atomic<int> served = 0;
    std::vector<std::thread> clients;
    for (int t = 0; t < 8; ++t)
        clients.emplace_back([&] {
            // A client for each thread gives the service separate connections that overlap, which
            // the fixture's single client would not.
            httplib::Client http("127.0.0.1", service.Port());
            const httplib::Headers headers{{"Authorization", "Bearer " + token}};
            for (int i = 0; i < 10; ++i) {
                const httplib::Result result = http.Get("/v1/planet", headers);
                // A failed connection or another status adds 0, so it shows up as a total below
                // 80.
                served += result && result->status == 200;
            }
        });
    // The threads hold references to token, service and served, so they must end before the count
    // is read and those locals are destroyed.
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(served, 80);
}

}  // namespace
