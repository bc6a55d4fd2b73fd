#pragma once
// The city session over the real game-service client with a scripted transport, a manual main
// scheduler and recording views: every exchange answers at a later drain of the scheduler, on
// the test's own thread, so each flow can be stopped at any of its waits.
#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "../Account/ScriptedStore.h"
#include "Client/Session/CitySession.h"
#include "Engine/Async/Scheduler.h"
#include "Engine/Core/Log.h"
#include "Engine/Json/Json.h"
#include "Engine/Net/HttpClient.h"
#include "Sdk/CommandRecords.h"

namespace Fernvale::Testing {

// One scripted answer: a status with a body, or a transport failure.
struct Answer {
    int status = 200;
    std::string body;
    std::exception_ptr failure{};

    static Answer Json(std::string body) { return {200, std::move(body)}; }
    static Answer Status(int status, std::string body = {}) { return {status, std::move(body)}; }
    static Answer Broken();  // the connection broke
};

template <class Record>
Answer Reply(const Record& record) {
    return Answer::Json(Engine::Json::WriteText(record));
}

// A request as the transport saw it.
struct Seen {
    std::string route;  // "GET v1/city"
    std::string body;
};

// The transport under the client: scripted routes answer at the next drain, others wait until the
// test answers them; stopping a request (the client disposed) fails it at the next drain.
class ScriptedService final : public Engine::Net::IHttpHandler {
public:
    Engine::Task<Engine::Net::HttpResponse> SendAsync(Engine::Net::HttpTransfer transfer, std::stop_token token) override;

    // Requests of the route take these in turn, the last repeating.
    void Script(const std::string& route, std::vector<Answer> answers);
    void Script(const std::string& route, Answer answer) { Script(route, std::vector<Answer>{std::move(answer)}); }
    // Requests of the route wait for Respond.
    void Hold(const std::string& route);
    // Answers the oldest request of the route still waiting; false when none waits.
    bool Respond(const std::string& route, Answer answer);
    size_t Waiting(const std::string& route) const;

    const std::vector<Seen>& Requests() const { return seen_; }
    size_t Count(const std::string& route) const;
    std::vector<std::string> Routes() const;
    // The requests of the route, oldest first.
    std::vector<Seen> Of(const std::string& route) const;
    // Requests stopped before an answer.
    size_t Stopped() const { return stopped_; }

private:
    struct Exchange;

    std::map<std::string, std::vector<Answer>> scripts_;
    std::map<std::string, size_t> served_;
    std::deque<std::shared_ptr<Exchange>> waiting_;
    std::vector<std::shared_ptr<Exchange>> all_;
    std::vector<Seen> seen_;
    size_t stopped_ = 0;
};

// Notes every call the session makes on the views, in order.
struct Journal {
    std::vector<std::string> lines;
    void Note(std::string line) { lines.push_back(std::move(line)); }
    size_t Count(const std::string& prefix) const;
};

class FakeTerrain final : public Client::ITerrainView {
public:
    explicit FakeTerrain(Journal& journal) : journal_(journal) {}
    void Build(const Sdk::TerrainReply& terrain) override;
    void UpdateProps(const Client::Core::OccupancyMap& occupancy, const std::vector<Sdk::Placement>& placements) override;
    const Sdk::TerrainReply* built = nullptr;  // the last terrain built
    std::function<void(const Sdk::TerrainReply&)> onBuild;  // may throw to refuse it

private:
    Journal& journal_;
};

class FakeCity final : public Client::ICityView {
public:
    explicit FakeCity(Journal& journal) : journal_(journal) {}
    void Init(const Sdk::Catalog& catalog) override;
    bool Sync(const Sdk::CitySnapshot& snapshot) override;
    void Tick(int64_t nowMs) override;
    void Focus(const std::optional<std::string>& instanceId) override;
    bool layoutChanges = true;
    const Sdk::CitySnapshot* synced = nullptr;  // the last snapshot shown
    int ticks = 0;

private:
    Journal& journal_;
};

class FakeRig final : public Client::ICityCameraRig {
public:
    explicit FakeRig(Journal& journal) : journal_(journal) {}
    void FrameCity(int32_t gridSize) override { journal_.Note("rig.FrameCity " + std::to_string(gridSize)); }

private:
    Journal& journal_;
};

class FakeParts final : public Client::IFoliageCutaway, public Client::IBuildingSmoke, public Client::ICityLife {
public:
    explicit FakeParts(Journal& journal) : journal_(journal) {}
    void Init(Client::CitySession& session) override;
    void Init(Client::CitySession& session, Client::ICityView* city) override;
    void Sync() override { journal_.Note("life.Sync"); }

private:
    Journal& journal_;
};

class FakeHost final : public Client::ISessionHost {
public:
    explicit FakeHost(FakeParts* parts) : parts_(parts) {}
    bool CanLoadMainMenu() override { return canLoad; }
    void LoadMainMenu() override { ++menuLoads; }
    Client::IFoliageCutaway* FoliageCutaway() override { return parts_; }
    Client::IBuildingSmoke* BuildingSmoke() override { return parts_; }
    Client::ICityLife* CityLife() override { return parts_; }
    bool canLoad = true;
    int menuLoads = 0;

private:
    FakeParts* parts_;
};

// Records.
std::shared_ptr<Sdk::CitySnapshot> City(int64_t asOf, int32_t placements = 1, int64_t lastSeq = 0);
Sdk::Placement Hut(std::string id, int32_t x, int32_t y);
Sdk::CityReply CityOk(std::shared_ptr<const Sdk::CitySnapshot> snapshot);
Sdk::CityReply CityRefused(std::string error);
Sdk::CommandReply CommandOk(std::shared_ptr<const Sdk::CitySnapshot> snapshot);
Sdk::TerrainReply Terrain(int32_t gridSize = 10);
// Adds a hut with the id at (x, 5): a prediction.
Client::CitySession::Prediction AddHut(std::string id, int32_t x);
Sdk::PlaceBuilding PlaceHut(int32_t x);

// The session of a world scene signed in for its address.
class SessionTest : public ::testing::Test {
public:
    static constexpr const char* DevAddress = "http://127.0.0.1:8787/";
    static constexpr const char* ProductionAddress = "https://api.example.test/";

    SessionTest();
    ~SessionTest() override;

    // Makes the session for the address (both configured and production), signed in for it.
    void MakeSession(const std::string& address = DevAddress);
    // Scripts the loading routes with a city of the given snapshot (making the session when there
    // is none yet), and starts the session with the scene's parts.
    void ScriptLoad(std::shared_ptr<const Sdk::CitySnapshot> city, int32_t gridSize = 10);
    void Start();
    void StartWith(std::shared_ptr<const Sdk::CitySnapshot> city, int32_t gridSize = 10) {
        ScriptLoad(std::move(city), gridSize);
        Start();
    }
    // StartWith a city of one hut, drained until ready.
    void Load(int32_t gridSize = 10);
    void Drain();
    // One frame at the given unscaled time: the drain, then the session's frame step.
    void Frame(double seconds);

    Engine::ScopedLogCapture log;
    int64_t schedulerMs = 0;
    Engine::MainScheduler scheduler{[this] { return schedulerMs; }};
    Engine::ScopedCurrentScheduler current{&scheduler};
    double now = 100;
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    std::shared_ptr<ScriptedService> service = std::make_shared<ScriptedService>();
    Journal journal;
    FakeTerrain terrain{journal};
    FakeCity city{journal};
    FakeRig rig{journal};
    FakeParts parts{journal};
    FakeHost host{&parts};
    std::shared_ptr<Client::Settings::ConnectionSettings> connection;
    std::shared_ptr<Client::CitySession> session;
};

}  // namespace Fernvale::Testing
