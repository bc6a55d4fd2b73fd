#pragma once
// The city session of the world scene, apart from the component that runs it (GameRoot): it loads
// the catalog, the player's city (founding one when there is none) and the terrain, keeps the
// confirmed city, the city with the predictions of the queued commands (Snapshot) and what the
// views show (Shown), sends the player's commands one at a time, refreshes the idle city, runs
// trades and developer skips as exclusive calls, visits other cities, and leaves for the main
// menu on an expired account or a required update.
//
// Held by std::shared_ptr: every flow keeps the session alive while it waits, and after each wait
// it first looks whether the session was destroyed meanwhile; a destroyed session touches no view,
// no scene and no state the screens read.
//
// Threads: main thread only, except the two signals of the game-service client (an expired
// account, a required update), which arrive from the network side and are acted on by the next
// frame step.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Client.Core/OccupancyMap.h"
#include "Client/Session/CityViews.h"
#include "Client/Settings/ConnectionSettings.h"
#include "Engine/Async/Task.h"
#include "Engine/Core/Event.h"
#include "Engine/Net/Uri.h"
#include "Sdk/Clocks.h"
#include "Sdk/FernvaleClient.h"

namespace Fernvale::Client {

using SnapshotPtr = std::shared_ptr<const Sdk::CitySnapshot>;

// What the session needs of the scene it runs in.
class ISessionHost {
public:
    virtual ~ISessionHost() = default;
    virtual bool CanLoadMainMenu() = 0;
    // Loads the main-menu scene in place of the world scene, asynchronously.
    virtual void LoadMainMenu() = 0;
    // The session object's component of the kind, added when it has none; null while the world
    // view offers none.
    virtual IFoliageCutaway* FoliageCutaway() = 0;
    virtual IBuildingSmoke* BuildingSmoke() = 0;
    virtual ICityLife* CityLife() = 0;
};

class CitySession : public std::enable_shared_from_this<CitySession> {
public:
    // Changes a snapshot in place: a fork made for it (see Fork).
    using Prediction = std::function<void(Sdk::CitySnapshot&)>;
    // The edit preview: takes the snapshot to show and answers the one to show instead (or null
    // for the same); never edits its argument.
    using DraftHook = std::function<SnapshotPtr(const SnapshotPtr&)>;
    using ClientFactory =
        std::function<std::shared_ptr<Sdk::FernvaleClient>(const Engine::Net::Uri&, std::optional<std::string>)>;
    // Starts one trade call of the client.
    using TradeCall = std::function<Engine::Task<Sdk::Reply<Sdk::TradeReply>>(Sdk::FernvaleClient&)>;

    // A player command waiting for its reply; the head of the queue is the one in flight.
    struct PendingCommand {
        Sdk::PlayerCommand Command;
        Prediction Predict;  // may be empty
        // Completed once with the command's reply; never faulted.
        Engine::Promise<Sdk::Reply<Sdk::CommandReply>> Answer;
    };

    struct Options {
        // Makes the game-service client; ConnectionSettings::CreateClient when empty.
        ClientFactory createClient;
        // Unscaled seconds since start-up; the frame clock when empty.
        std::function<double()> unscaledNow;
    };

    // The scene's parts; any view may be null while the scene has none.
    struct SceneParts {
        // The scene's own connection settings; when empty, the active asset.
        std::shared_ptr<Settings::ConnectionSettings> connection;
        ISessionHost* host = nullptr;
        ITerrainView* terrain = nullptr;
        ICityView* city = nullptr;
        ICityCameraRig* rig = nullptr;
    };

    // The session's own reason codes, answered instead of the service's.
    static constexpr const char* ReadOnlyReason = "read_only";
    static constexpr const char* NotReadyReason = "not_ready";
    static constexpr const char* OfflineReason = "offline";
    static constexpr const char* FailedReason = "failed";

    explicit CitySession(Options options = {});
    ~CitySession();
    CitySession(const CitySession&) = delete;
    CitySession& operator=(const CitySession&) = delete;

    // The edit-preview hook, installed by the placement editor; may be empty.
    DraftHook Draft;

    // --- Life cycle (the component's callbacks) ---

    // Runs the start-up flow once: the stored token for the service address, then loading.
    void Start(SceneParts parts);
    // The frame step: a required update or an expired account first, then the clocks, the city
    // view's animations and the periodic refresh.
    void Tick();
    // Ends the session: disposes the client (its transfers are cancelled), answers the commands
    // queued behind the one in flight with "offline", and lets go of the scene. Idempotent.
    void Destroy();
    bool Destroyed() const { return destroyed_; }

    // --- Readers ---

    bool Ready() const { return ready_; }
    bool LoadFailed() const { return loadFailed_; }
    const std::string& Status() const { return status_; }
    const SnapshotPtr& Snapshot() const { return snapshot_; }
    const SnapshotPtr& Shown() const { return shown_; }
    // The home city as the service last confirmed it.
    const SnapshotPtr& Confirmed() const { return confirmed_; }
    const Sdk::Reply<Sdk::TerrainReply>& Terrain() const { return terrainReply_; }
    bool IsVisiting() const { return isVisiting_; }
    const std::optional<std::string>& VisitingName() const { return visitingName_; }
    const Sdk::Reply<Sdk::Catalog>& Catalog() const { return catalog_; }
    // The occupancy of the city on screen; null before loading.
    const Core::OccupancyMap* Occupancy() const { return occupancy_.get(); }
    ICityView* City() const { return city_; }
    ICityCameraRig* Rig() const { return rig_; }
    ITerrainView* Ground() const { return terrain_; }
    // The session's game-service client; null before loading.
    const std::shared_ptr<Sdk::FernvaleClient>& Client() const { return client_; }
    // The player's edits are refused: another city is shown or loading, or an exclusive call runs.
    bool ReadOnly() const { return isVisiting_ || switching_ || tradeBusy_; }
    // The display time (Unix ms); 0 before loading made the clock.
    int64_t Now() const;
    // Queued commands, the one in flight included.
    int32_t Pending() const { return static_cast<int32_t>(pending_.size()); }
    // When the next periodic refresh is due, in unscaled seconds.
    double NextRefresh() const { return nextRefresh_; }
    // The latest arrival of an accepted shipment (Unix ms), 0 when none is known.
    int64_t LatestShipmentArrival() const { return latestShipmentArrival_; }
    std::string ApiBaseUrl() const;
    double RefreshSeconds() const;

    // --- Presentation ---

    // Shows Snapshot through the edit preview on every view.
    void Present();
    void Apply(SnapshotPtr snapshot);
    // Puts a whole city on screen (own or visited).
    void ShowCity(SnapshotPtr snapshot, Sdk::Reply<Sdk::TerrainReply> terrain);
    // Ends the session for the main menu, which shows the message once.
    void ReturnToSignIn(const std::string& message);

    // --- Commands (never fail: refusals and delivery failures come back as replies) ---

    Engine::Task<Sdk::Reply<Sdk::CommandReply>> SendWithReply(Sdk::PlayerCommand command, Prediction predict = {});
    // None when the service accepted the command, otherwise a reason code.
    Engine::Task<std::optional<std::string>> Send(Sdk::PlayerCommand command, Prediction predict = {});
    // The reason code of a reply as Send answers it; none when accepted.
    static std::optional<std::string> ReasonOf(const Sdk::Reply<Sdk::CommandReply>& reply);
    // A copy that a prediction may change; the source stays as it is.
    static std::shared_ptr<Sdk::CitySnapshot> Fork(const Sdk::CitySnapshot& snapshot);
    // Starts the periodic refresh.
    void Refresh();

    // --- Exclusive calls, reads for the screens, planet and visits ---

    Engine::Task<Sdk::Reply<Sdk::TradeReply>> TradeAsync(TradeCall call);
    // One building's timers, or every timer (none).
    Engine::Task<Sdk::Reply<Sdk::CityReply>> FinishTimersAsync(std::optional<std::string> instanceId);
    Engine::Task<Sdk::Reply<Sdk::CityReply>> FinishResearchAsync(std::string techId);
    Engine::Task<Sdk::Reply<Sdk::TradesReply>> GetTradesAsync();
    Engine::Task<Sdk::Reply<Sdk::ForeignTradeReply>> GetForeignTradeAsync();
    // Fresh with refresh, else through the client's planet cache.
    Engine::Task<Sdk::Reply<Sdk::PlanetReply>> GetPlanetAsync(bool refresh);
    Sdk::Reply<Sdk::PlanetReply> CachedPlanet() const;
    Engine::Task<void> VisitCityAsync(Sdk::PlanetCity target);
    void ReturnHome();
    bool CanSkipUpgradeTimers() const;
    bool CanSkipResearchTimers() const { return CanSkipUpgradeTimers(); }
    bool HasSkippableTimers() const;

private:
    // Written on the network side, read by the frame step; shared with the client's handlers so
    // that a late one never writes into a freed session.
    struct Signals {
        std::atomic<bool> authenticationExpired{false};
        std::atomic<std::shared_ptr<const Sdk::ClientReleaseReply>> requiredRelease;
    };

    std::shared_ptr<Settings::ConnectionSettings> Connection() const;
    double UnscaledNow() const;
    void PutOffRefresh();
    std::optional<std::string> TryGetIdentity() const;
    // Destroyed, or on its way to the main menu.
    bool Leaving() const;
    // Takes the service's city as confirmed and shows it.
    void Adopt(SnapshotPtr snapshot);
    // No visit, exclusive call or command runs or waits.
    bool Quiet() const { return !ReadOnly() && pending_.empty(); }
    // Quiet, and nothing was sent or shown since a read noted these counts: its city may be adopted.
    bool Unchanged(int32_t sent, int32_t generation) const {
        return Quiet() && sent == commandsSent_ && generation == viewGeneration_;
    }
    void AnswerQueuedOffline();

    static Engine::Task<void> StartUp(std::shared_ptr<CitySession> self);
    static Engine::Task<void> Load(std::shared_ptr<CitySession> self, std::string token);
    static Engine::Task<void> WarmPlanetAsync(std::shared_ptr<CitySession> self);
    static Engine::Task<void> Pump(std::shared_ptr<CitySession> self);
    static Engine::Task<Sdk::Reply<Sdk::CommandReply>> SendQueuedCommand(std::shared_ptr<CitySession> self,
                                                                         Sdk::PlayerCommand command);
    static Engine::Task<std::optional<std::string>> MapSend(Engine::Task<Sdk::Reply<Sdk::CommandReply>> sending);
    static Engine::Task<void> RunRefresh(std::shared_ptr<CitySession> self);
    template <class R>
    static Engine::Task<Sdk::Reply<R>> RunExclusive(std::shared_ptr<CitySession> self,
                                                    std::function<Engine::Task<Sdk::Reply<R>>(Sdk::FernvaleClient&)> call,
                                                    bool finishesAllTimers);
    static Engine::Task<Sdk::Reply<Sdk::TradesReply>> ReadTrades(std::shared_ptr<CitySession> self);
    static Engine::Task<Sdk::Reply<Sdk::ForeignTradeReply>> ReadMarket(std::shared_ptr<CitySession> self);
    static Engine::Task<void> RefreshTimerShipments(std::shared_ptr<CitySession> self);
    static Engine::Task<void> Visit(std::shared_ptr<CitySession> self, Sdk::PlanetCity target);

    Options options_;
    std::shared_ptr<Settings::ConnectionSettings> connection_;
    ISessionHost* host_ = nullptr;
    ITerrainView* terrain_ = nullptr;
    ICityView* city_ = nullptr;
    ICityCameraRig* rig_ = nullptr;
    ICityLife* life_ = nullptr;
    std::shared_ptr<Sdk::FernvaleClient> client_;
    std::shared_ptr<Signals> signals_ = std::make_shared<Signals>();
    Engine::SubscriptionId authenticationSubscription_ = 0;
    Engine::SubscriptionId updateSubscription_ = 0;
    bool returningToMenu_ = false;
    std::unique_ptr<Sdk::DisplayClock> clock_;
    Sdk::Reply<Sdk::Catalog> catalog_;
    std::unique_ptr<Core::OccupancyMap> occupancy_;
    double nextRefresh_ = 0;
    bool refreshing_ = false;
    bool tradeBusy_ = false;
    bool switching_ = false;
    int32_t viewGeneration_ = 0;
    Sdk::Reply<Sdk::TerrainReply> homeTerrain_;
    bool isVisiting_ = false;
    std::optional<std::string> visitingName_;
    int64_t latestShipmentArrival_ = 0;
    bool readingTimerShipments_ = false;
    int32_t commandsSent_ = 0;
    std::deque<std::shared_ptr<PendingCommand>> pending_;
    SnapshotPtr confirmed_;
    bool pumping_ = false;
    bool commandSyncNeeded_ = false;
    std::string status_ = "Connecting";
    bool ready_ = false;
    bool loadFailed_ = false;
    SnapshotPtr snapshot_;
    SnapshotPtr shown_;
    Sdk::Reply<Sdk::TerrainReply> terrainReply_;
    bool started_ = false;
    bool destroyed_ = false;
};

}  // namespace Fernvale::Client
