#pragma once
// The city session's component in the world scene: it runs the session (CitySession) at the
// scene's start, every frame and at its end, draws the loading status while the city is not
// ready, and offers the session's readers and operations to the interface. The session itself is
// held by std::shared_ptr, so flows still waiting when the scene ends find it destroyed.
// Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Client/Session/CitySession.h"
#include "Engine/Scene/Component.h"

namespace Fernvale::Client {

// Where the loading status goes: a uniform scale of max(1, height / 720), and in scaled units the
// rectangle (16, 16) of width screen width / scale - 32 and height 60.
struct LoadingStatusLayout {
    float scale = 1;
    float x = 16;
    float y = 16;
    float width = 0;
    float height = 60;

    static LoadingStatusLayout ForScreen(int screenWidth, int screenHeight);
};

class GameRoot final : public Engine::Component, private ISessionHost {
    std::shared_ptr<CitySession> session_;  // first: Draft refers into it

public:
    using PendingCommand = CitySession::PendingCommand;
    static constexpr std::string_view MainMenuScene = "MainMenu";

    explicit GameRoot(CitySession::Options options = {});
    ~GameRoot() override;

    // Set in the scene before it starts; any may be left empty.
    std::shared_ptr<Settings::ConnectionSettings> connection;
    ITerrainView* terrain = nullptr;
    ICityView* city = nullptr;
    ICityCameraRig* rig = nullptr;

    CitySession& Session() const { return *session_; }
    const std::shared_ptr<CitySession>& SharedSession() const { return session_; }

    // The edit-preview hook (see CitySession::DraftHook).
    CitySession::DraftHook& Draft;

    bool Ready() const { return session_->Ready(); }
    bool LoadFailed() const { return session_->LoadFailed(); }
    const std::string& Status() const { return session_->Status(); }
    const SnapshotPtr& Snapshot() const { return session_->Snapshot(); }
    const SnapshotPtr& Shown() const { return session_->Shown(); }
    const Sdk::Reply<Sdk::TerrainReply>& Terrain() const { return session_->Terrain(); }
    bool IsVisiting() const { return session_->IsVisiting(); }
    const std::optional<std::string>& VisitingName() const { return session_->VisitingName(); }
    const Sdk::Reply<Sdk::Catalog>& Catalog() const { return session_->Catalog(); }
    const Core::OccupancyMap* Occupancy() const { return session_->Occupancy(); }
    ICityView* City() const { return session_->City(); }
    ICityCameraRig* Rig() const { return session_->Rig(); }
    ITerrainView* Ground() const { return session_->Ground(); }
    const std::shared_ptr<Sdk::FernvaleClient>& Client() const { return session_->Client(); }
    bool ReadOnly() const { return session_->ReadOnly(); }
    int64_t Now() const { return session_->Now(); }
    int32_t Pending() const { return session_->Pending(); }
    Sdk::Reply<Sdk::PlanetReply> CachedPlanet() const { return session_->CachedPlanet(); }
    bool CanSkipUpgradeTimers() const { return session_->CanSkipUpgradeTimers(); }
    bool CanSkipResearchTimers() const { return session_->CanSkipResearchTimers(); }
    bool HasSkippableTimers() const { return session_->HasSkippableTimers(); }

    void Present() { session_->Present(); }
    void Apply(SnapshotPtr snapshot) { session_->Apply(std::move(snapshot)); }
    void ShowCity(SnapshotPtr snapshot, Sdk::Reply<Sdk::TerrainReply> terrainReply) {
        session_->ShowCity(std::move(snapshot), std::move(terrainReply));
    }
    void ReturnToSignIn(const std::string& message) { session_->ReturnToSignIn(message); }
    Engine::Task<Sdk::Reply<Sdk::CommandReply>> SendWithReply(Sdk::PlayerCommand command,
                                                              CitySession::Prediction predict = {}) {
        return session_->SendWithReply(std::move(command), std::move(predict));
    }
    Engine::Task<std::optional<std::string>> Send(Sdk::PlayerCommand command, CitySession::Prediction predict = {}) {
        return session_->Send(std::move(command), std::move(predict));
    }
    static std::shared_ptr<Sdk::CitySnapshot> Fork(const Sdk::CitySnapshot& snapshot) { return CitySession::Fork(snapshot); }
    Engine::Task<Sdk::Reply<Sdk::TradeReply>> TradeAsync(CitySession::TradeCall call) {
        return session_->TradeAsync(std::move(call));
    }
    Engine::Task<Sdk::Reply<Sdk::CityReply>> FinishTimersAsync(std::optional<std::string> instanceId) {
        return session_->FinishTimersAsync(std::move(instanceId));
    }
    Engine::Task<Sdk::Reply<Sdk::CityReply>> FinishResearchAsync(std::string techId) {
        return session_->FinishResearchAsync(std::move(techId));
    }
    Engine::Task<Sdk::Reply<Sdk::TradesReply>> GetTradesAsync() { return session_->GetTradesAsync(); }
    Engine::Task<Sdk::Reply<Sdk::ForeignTradeReply>> GetForeignTradeAsync() { return session_->GetForeignTradeAsync(); }
    Engine::Task<Sdk::Reply<Sdk::PlanetReply>> GetPlanetAsync(bool refresh) { return session_->GetPlanetAsync(refresh); }
    Engine::Task<void> VisitCityAsync(Sdk::PlanetCity target) { return session_->VisitCityAsync(std::move(target)); }
    void ReturnHome() { session_->ReturnHome(); }

protected:
    void Start() override;
    void Update() override;
    void OnGui() override;
    void OnDestroy() override;

private:
    bool CanLoadMainMenu() override;
    void LoadMainMenu() override;
    IFoliageCutaway* FoliageCutaway() override;
    IBuildingSmoke* BuildingSmoke() override;
    ICityLife* CityLife() override;
};

}  // namespace Fernvale::Client
