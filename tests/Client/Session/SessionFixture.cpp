/*
 * Runs a city session without a network or real views, on a clock and scheduler the test moves by
 * hand. The session's client sends its requests to ScriptedService, which records them and either
 * settles them from a script or leaves them waiting for Respond. Replies reach the session through
 * Drain, and the fake views note its calls in a shared journal. A test makes the session, scripts
 * the load, overrides single routes, and then calls Start and Drain or Frame.
 */
#include "SessionFixture.h"

#include <algorithm>

#include "Client/AccountSession.h"
#include "Engine/Async/Async.h"
#include "Engine/Net/HttpMessages.h"
#include "Sdk/FernvaleAuthClient.h"
#include "Sdk/FernvaleClient.h"

namespace Fernvale::Testing {

using Engine::Net::HttpResponse;
using Engine::Task;

// The status 0 is not used, because Settle checks the failure first.
Answer Answer::Broken() {
    return {0, {}, std::make_exception_ptr(Engine::Net::HttpRequestException(Engine::Net::HttpRequestError::Connection,
                                                                              "The connection broke."))};
}

// One request with its open reply. onStop is declared last so that it is destroyed first: the
// callback is deregistered before the reply it cancels goes away.
struct ScriptedService::Exchange {
    std::string route;
    Engine::Promise<HttpResponse> reply;
    std::optional<std::stop_callback<std::function<void()>>> onStop;
};

namespace {

void Settle(Engine::Promise<HttpResponse>& promise, const Answer& answer) {
    if (answer.failure)
        promise.TrySetException(answer.failure);
    else
        promise.TrySetValue(HttpResponse(answer.status, std::nullopt, answer.body));
}

// Hands the reply on one drain later, resuming on the test's scheduler like a reply that arrives.
Task<HttpResponse> Arrive(Task<HttpResponse> reply) {
    // Waiting before looking at the reply means that even an answer settled inside SendAsync
    // arrives a drain later. This lets LoadingTest::Statuses see the steps of a load one by one.
    co_await Engine::NextFrame{};
    HttpResponse response = co_await reply;
    co_return response;
}

}  // namespace

Task<HttpResponse> ScriptedService::SendAsync(Engine::Net::HttpTransfer transfer, std::stop_token token) {
    auto exchange = std::make_shared<Exchange>();
    std::string path = transfer.uri.Path();
    if (path.starts_with("/")) path.erase(0, 1);
    exchange->route = std::string(Engine::Net::MethodName(transfer.method)) + " " + path;
    seen_.push_back({exchange->route, transfer.content ? transfer.content->Body() : std::string()});
    all_.push_back(exchange);
    Task<HttpResponse> arriving = Arrive(exchange->reply.GetTask());
    const auto script = scripts_.find(exchange->route);
    if (script != scripts_.end() && !script->second.empty()) {
        size_t& served = served_[exchange->route];
        // The last answer repeats: with two answers the third request finds served at 2, and
        // min(2, 1) picks index 1 again.
        Settle(exchange->reply, script->second[std::min(served, script->second.size() - 1)]);
        ++served;
    } else {
        waiting_.push_back(exchange);
    }
    // The callback is stored inside the exchange, so a shared pointer in it would form a cycle and
    // keep the exchange alive.
    std::weak_ptr<Exchange> weak = exchange;
    // This is registered after a scripted reply is settled, so stopped_ counts just the requests
    // still open when the stop comes. If the token has already been stopped, the callback runs at
    // once.
    exchange->onStop.emplace(token, [this, weak] {
        if (auto e = weak.lock(); e && e->reply.TrySetCanceled()) ++stopped_;
    });
    return arriving;
}

void ScriptedService::Script(const std::string& route, std::vector<Answer> answers) {
    scripts_[route] = std::move(answers);
    served_[route] = 0;
}

// Without a script, later requests for the route go to waiting_. A new Script call ends this for
// requests made after it, but does not answer those already waiting.
void ScriptedService::Hold(const std::string& route) { scripts_.erase(route); }

// Answers the oldest open request for the route and returns false when there is none. Stopped
// requests stay in waiting_ and are passed over.
bool ScriptedService::Respond(const std::string& route, Answer answer) {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        if ((*it)->route != route || (*it)->reply.IsCompleted()) continue;
        const std::shared_ptr<Exchange> exchange = *it;
        waiting_.erase(it);
        Settle(exchange->reply, answer);
        return true;
    }
    return false;
}

size_t ScriptedService::Waiting(const std::string& route) const {
    return static_cast<size_t>(std::count_if(waiting_.begin(), waiting_.end(), [&](const auto& e) {
        return e->route == route && !e->reply.IsCompleted();
    }));
}

size_t ScriptedService::Count(const std::string& route) const {
    return static_cast<size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.route == route; }));
}

std::vector<std::string> ScriptedService::Routes() const {
    std::vector<std::string> routes;
    for (const Seen& s : seen_) routes.push_back(s.route);
    return routes;
}

std::vector<Seen> ScriptedService::Of(const std::string& route) const {
    std::vector<Seen> found;
    for (const Seen& s : seen_)
        if (s.route == route) found.push_back(s);
    return found;
}

size_t Journal::Count(const std::string& prefix) const {
    return static_cast<size_t>(
        std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
}

// The note comes before the hook, so a build that throws still shows in the journal while built
// keeps its old value. built holds the reply's address, not a copy.
void FakeTerrain::Build(const Sdk::TerrainReply& reply) {
    journal_.Note("terrain.Build " + std::to_string(reply.GridSize));
    if (onBuild) onBuild(reply);
    built = &reply;
}

void FakeTerrain::UpdateProps(const Client::Core::OccupancyMap& occupancy, const std::vector<Sdk::Placement>& placements) {
    journal_.Note("terrain.UpdateProps " + std::to_string(occupancy.Covered()) + "/" + std::to_string(placements.size()));
}

void FakeCity::Init(const Sdk::Catalog& catalog) { journal_.Note("city.Init " + std::to_string(catalog.Version)); }

// Keeps the snapshot's address so that tests can compare it with Shown(). The returned flag tells
// the session whether the layout changed, and tests set it to choose that path.
bool FakeCity::Sync(const Sdk::CitySnapshot& snapshot) {
    journal_.Note("city.Sync " + std::to_string(snapshot.Placements.size()));
    synced = &snapshot;
    return layoutChanges;
}

void FakeCity::Tick(int64_t) { ++ticks; }

void FakeCity::Focus(const std::optional<std::string>& instanceId) { journal_.Note("city.Focus " + instanceId.value_or("none")); }

void FakeParts::Init(Client::CitySession&) { journal_.Note("parts.Init"); }

void FakeParts::Init(Client::CitySession&, Client::ICityView* city) {
    journal_.Note(std::string("smoke.Init ") + (city ? "with city" : "without city"));
}

Sdk::Placement Hut(std::string id, int32_t x, int32_t y) {
    Sdk::Placement p;
    p.InstanceId = std::move(id);
    p.DefinitionId = "hut";
    p.X = x;
    p.Y = y;
    p.Level = 1;
    p.Status = "active";
    return p;
}

std::shared_ptr<Sdk::CitySnapshot> City(int64_t asOf, int32_t placements, int64_t lastSeq) {
    auto city = std::make_shared<Sdk::CitySnapshot>();
    city->AsOf = asOf;
    city->CatalogVersion = 3;
    city->LastCommandSeq = lastSeq;
    for (int32_t i = 0; i < placements; ++i) city->Placements.push_back(Hut("h" + std::to_string(i), i, 0));
    Sdk::StockSnapshot coins;
    coins.Amount = 100000;
    city->Stocks.Set("coins", coins);
    return city;
}

Sdk::CityReply CityOk(std::shared_ptr<const Sdk::CitySnapshot> snapshot) {
    Sdk::CityReply reply;
    reply.Ok = true;
    reply.Snapshot = std::move(snapshot);
    return reply;
}

Sdk::CityReply CityRefused(std::string error) {
    Sdk::CityReply reply;
    reply.Error = std::move(error);
    return reply;
}

Sdk::CommandReply CommandOk(std::shared_ptr<const Sdk::CitySnapshot> snapshot) {
    Sdk::CommandReply reply;
    reply.Ok = true;
    reply.Snapshot = std::move(snapshot);
    return reply;
}

Sdk::TerrainReply Terrain(int32_t gridSize) {
    Sdk::TerrainReply reply;
    reply.Ok = true;
    reply.GridSize = gridSize;
    return reply;
}

// The prediction owns its id because it runs after this call has returned. Row 5 is also the row
// PlaceHut uses, so a prediction and a command with the same x meet on one cell.
Client::CitySession::Prediction AddHut(std::string id, int32_t x) {
    return [id = std::move(id), x](Sdk::CitySnapshot& city) { city.Placements.push_back(Hut(id, x, 5)); };
}

Sdk::PlaceBuilding PlaceHut(int32_t x) {
    Sdk::PlaceBuilding place;
    place.DefinitionId = "hut";
    place.X = x;
    place.Y = 5;
    return place;
}

namespace {

Sdk::Catalog SmallCatalog() {
    Sdk::Catalog catalog;
    catalog.Version = 3;
    Sdk::BuildingInfo hut;
    hut.Id = "hut";
    hut.Size = {1, 1};
    catalog.Buildings.Set("hut", hut);
    return catalog;
}

}  // namespace

SessionTest::SessionTest() { Client::AccountSession::Reset(store); }

// Destroy comes before the last Drain so that work the session stopped can finish while the
// fixture's views still exist. The final Reset makes the account let go of this test's store.
SessionTest::~SessionTest() {
    if (session) session->Destroy();
    session.reset();
    Drain();
    scheduler.Clear();
    Client::AccountSession::Reset(std::make_shared<ScriptedStore>());
}

void SessionTest::MakeSession(const std::string& address) {
    connection = std::make_shared<Client::Settings::ConnectionSettings>();
    connection->apiBaseUrl = address;
    connection->productionApiBaseUrl = address;
    Sdk::AuthReply signedIn;
    signedIn.Token = std::string(Sdk::FernvaleAuthClient::SessionTokenPrefix) + "player";
    signedIn.User = Sdk::AuthUser{7, "ada@example.test"};
    Client::AccountSession::SignIn(signedIn, Engine::Net::Uri::Parse(address));
    Client::CitySession::Options options;
    // The service is captured by value, so replacing the fixture's member affects only sessions
    // made afterwards.
    options.createClient = [service = service](const Engine::Net::Uri& uri, std::optional<std::string> token) {
        return std::make_shared<Sdk::FernvaleClient>(uri, std::move(token), nullptr, service);
    };
    options.unscaledNow = [this] { return now; };
    session = std::make_shared<Client::CitySession>(std::move(options));
}

// Scripts the five reads of a normal load and makes a session if there is none. It replaces
// earlier scripts for these routes, so overrides and Hold must come after it.
void SessionTest::ScriptLoad(std::shared_ptr<const Sdk::CitySnapshot> snapshot, int32_t gridSize) {
    if (!session) MakeSession();
    service->Script("GET v1/catalog", Reply(SmallCatalog()));
    service->Script("GET v1/city", Reply(CityOk(std::move(snapshot))));
    service->Script("GET v1/city/terrain", Reply(Terrain(gridSize)));
    Sdk::PlanetReply planet;
    planet.Ok = true;
    service->Script("GET v1/planet", Reply(planet));
    Sdk::TradesReply trades;
    trades.Ok = true;
    service->Script("GET v1/trades", Reply(trades));
}

void SessionTest::Start() {
    Client::CitySession::SceneParts parts;
    parts.connection = connection;
    parts.host = &host;
    parts.terrain = &terrain;
    parts.city = &city;
    parts.rig = &rig;
    session->Start(std::move(parts));
}

// A failed ASSERT here ends Load but not the test that called it.
void SessionTest::Load(int32_t gridSize) {
    StartWith(City(1000), gridSize);
    Drain();
    ASSERT_TRUE(session->Ready()) << session->Status();
}

// Runs until a drain finds nothing to do. The limit of 1000 keeps work that queues itself again
// from hanging the test.
void SessionTest::Drain() {
    for (int i = 0; i < 1000 && scheduler.Drain() > 0; ++i) {
    }
}

// The time is set first, then waiting replies are delivered, then the session ticks. A request
// sent by this Tick is therefore answered in the next drain at the earliest.
void SessionTest::Frame(double seconds) {
    now = seconds;
    Drain();
    session->Tick();
}

}  // namespace Fernvale::Testing
