// The session's data, start-up and loading, frame step, presentation, exits and destruction.
#include "Client/Session/CitySession.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "Client/AccountSession.h"
#include "Client/UI/Menu/MainMenuRoot.h"
#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/FrameTime.h"
#include "Sdk/FernvaleAuthClient.h"

namespace Fernvale::Client {

using Engine::Task;

namespace {

constexpr const char* SignInMessage = "Please sign in to enter your city.";
constexpr const char* ExpiredMessage = "Your session has expired. Please sign in again.";

// The held exception can only be read by throwing it again, so the pointer must not be null; the
// one caller checks that first.
std::string MessageOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

}  // namespace

CitySession::CitySession(Options options) : options_(std::move(options)) {
    // Filled in once here, so the later calls need no check for an empty function.
    if (!options_.createClient) options_.createClient = &Settings::ConnectionSettings::CreateClient;
    if (!options_.unscaledNow) options_.unscaledNow = &Engine::FrameTime::UnscaledTime;
}

CitySession::~CitySession() { Destroy(); }

std::shared_ptr<Settings::ConnectionSettings> CitySession::Connection() const {
    return Settings::ConnectionSettings::Or(connection_);
}

std::string CitySession::ApiBaseUrl() const { return Connection()->ApiBaseUrl(); }

double CitySession::RefreshSeconds() const { return Connection()->refreshSeconds; }

double CitySession::UnscaledNow() const { return options_.unscaledNow(); }

// Counts a full interval from this moment: at 100 s with an interval of 30 s, the next refresh is
// due at 130 s.
void CitySession::PutOffRefresh() { nextRefresh_ = UnscaledNow() + RefreshSeconds(); }

int64_t CitySession::Now() const { return clock_ ? clock_->Now() : 0; }

// The session must already be owned by a std::shared_ptr, because shared_from_this() hands the
// flow its own reference. A second call, or one after Destroy, is ignored, and its parts are
// dropped.
void CitySession::Start(SceneParts parts) {
    if (started_ || destroyed_) return;
    started_ = true;
    connection_ = std::move(parts.connection);
    host_ = parts.host;
    terrain_ = parts.terrain;
    city_ = parts.city;
    rig_ = parts.rig;
    Engine::Spawn(StartUp(shared_from_this()), "City session start-up");
}

std::optional<std::string> CitySession::TryGetIdentity() const {
    return AccountSession::TokenFor(Engine::Net::Uri::Parse(ApiBaseUrl()));
}

// Sorts the outcomes of loading: a missing or rejected token leads to the sign-in, a required
// update is left for Tick, and any other failure is recorded as a failed load below, after the
// handlers.
Task<void> CitySession::StartUp(std::shared_ptr<CitySession> self) {
    std::exception_ptr failure;
    try {
        const std::optional<std::string> token = self->TryGetIdentity();
        if (!token) {
            self->ReturnToSignIn(SignInMessage);
            co_return;
        }
        Task<void> loading = Load(self, *token);
        co_await loading;
    } catch (const Sdk::FernvaleAuthException&) {
        self->ReturnToSignIn(ExpiredMessage);
    } catch (const Sdk::FernvaleUpdateException& e) {
        // Only stored here: the next Tick finds it and goes to the menu the same way as for the
        // client's own signal.
        self->signals_->requiredRelease.store(e.Release(), std::memory_order_release);
    } catch (...) {
        failure = std::current_exception();
    }
    // A session already leaving for the menu keeps its exit: a late failure is not recorded.
    if (!failure || self->Leaving()) co_return;
    self->loadFailed_ = true;
    self->status_ = "Couldn't load the city from " + self->ApiBaseUrl() + ": " + MessageOf(failure);
    Engine::Log::Exception("City load failed: ", failure);
}

// The preload's exchange runs beside the loading ones, and its signal may already have sent the
// session to the menu: then nothing more is loaded or shown.
bool CitySession::Leaving() const { return destroyed_ || returningToMenu_; }

// Runs the loading steps in order and sets ready_ only at the end, so whatever checks ready_ may
// count on the client, the clock and the catalog. A failure leaves through an exception, which
// StartUp sorts.
Task<void> CitySession::Load(std::shared_ptr<CitySession> self, std::string token) {
    const Engine::Net::Uri address = Sdk::FernvaleAuthClient::NormalizeBaseUrl(Engine::Net::Uri::Parse(self->ApiBaseUrl()));
    self->client_ = self->options_.createClient(address, std::move(token));
    {
        std::weak_ptr<Signals> signals = self->signals_;
        // The handlers only raise a flag and touch no session state, since they run on the network
        // side. The release store pairs with the acquire load in Tick.
        self->authenticationSubscription_ = self->client_->AuthenticationFailed().Subscribe([signals] {
            if (auto s = signals.lock()) s->authenticationExpired.store(true, std::memory_order_release);
        });
        self->updateSubscription_ =
            self->client_->UpdateRequired().Subscribe([signals](std::shared_ptr<const Sdk::ClientReleaseReply> release) {
                if (auto s = signals.lock()) s->requiredRelease.store(std::move(release), std::memory_order_release);
            });
    }
    self->clock_ = std::make_unique<Sdk::DisplayClock>(self->client_->Clock(), 500, 50, 5000);

    self->status_ = "Loading catalog";
    Task<Sdk::Reply<Sdk::Catalog>> catalogRead = self->client_->GetCatalogAsync();
    Sdk::Reply<Sdk::Catalog> catalog = co_await catalogRead;
    if (self->Leaving()) co_return;
    self->catalog_ = std::move(catalog);

    self->status_ = "Loading city";
    Task<Sdk::Reply<Sdk::CityReply>> cityRead = self->client_->GetCityAsync();
    Sdk::Reply<Sdk::CityReply> city = co_await cityRead;
    if (self->Leaving()) co_return;
    // Only the refusal "no_city" founds a city; any other refusal goes on to the check below. The
    // founding reply takes the place of the first one, so the same two checks judge both.
    if (city && !city->Ok && city->Error == "no_city") {
        self->status_ = "Founding a city";
        Task<Sdk::Reply<Sdk::CityReply>> founding = self->client_->FoundCityAsync();
        city = co_await founding;
        if (self->Leaving()) co_return;
    }
    if (!city || !city->Ok) throw std::runtime_error("the server answered " + (city ? city->Error.value_or("") : ""));
    // An ok reply without a city would leave a ready session with nothing to show or predict on.
    if (!city->Snapshot) throw std::runtime_error("the server sent no city");

    // Spawned and not awaited, so a slow or failing planet read holds up nothing in the loading.
    Engine::Spawn(WarmPlanetAsync(self), "Planet preload");

    self->status_ = "Loading terrain";
    Task<Sdk::Reply<Sdk::TerrainReply>> terrainRead = self->client_->GetTerrainAsync();
    Sdk::Reply<Sdk::TerrainReply> terrain = co_await terrainRead;
    if (self->Leaving()) co_return;
    if (!terrain || !terrain->Ok) throw std::runtime_error("no terrain: " + (terrain ? terrain->Error.value_or("") : ""));
    self->terrainReply_ = terrain;

    // Made before Adopt, because Present fills the map only when there is one.
    self->occupancy_ = std::make_unique<Core::OccupancyMap>(terrain->GridSize);
    if (self->terrain_) self->terrain_->Build(*terrain);
    if (self->city_) self->city_->Init(*self->catalog_);
    if (self->host_) {
        if (IFoliageCutaway* cutaway = self->host_->FoliageCutaway()) cutaway->Init(*self);
        if (IBuildingSmoke* smoke = self->host_->BuildingSmoke()) smoke->Init(*self, self->city_);
        self->life_ = self->host_->CityLife();
        if (self->life_) self->life_->Init(*self);
    }
    if (self->rig_) self->rig_->FrameCity(terrain->GridSize);

    // Comes after the views are built and initialised, since Adopt presents the city on them at
    // once.
    self->Adopt(city->Snapshot);

    self->status_ = "Ready";
    // nextRefresh_ starts at 0, so without this the first ready frame would already count as due
    // and refresh the city just loaded.
    self->PutOffRefresh();
    // Set before the shipment read is spawned, which returns without reading while the session is
    // not ready.
    self->ready_ = true;
    Engine::Spawn(RefreshTimerShipments(self), "Timer shipments");
}

// The reply is not used here; the wait serves to log a failure, which never reaches the loading
// flow.
Task<void> CitySession::WarmPlanetAsync(std::shared_ptr<CitySession> self) {
    try {
        Task<Sdk::Reply<Sdk::PlanetReply>> planet = self->client_->GetPlanetAsync();
        co_await planet;
    } catch (const std::exception& e) {
        if (!self->destroyed_) Engine::Log::Warning(std::string("Planet preload failed: ") + e.what());
    }
}

// The exits come before the ready check, so that they also work while the city is still loading or
// after loading failed. A required update goes before an expired account.
void CitySession::Tick() {
    if (destroyed_) return;
    if (std::shared_ptr<const Sdk::ClientReleaseReply> release =
            signals_->requiredRelease.load(std::memory_order_acquire)) {
        // When the menu cannot be loaded yet, nothing has changed and the release stays stored, so
        // the next frame tries again.
        if (returningToMenu_ || !host_ || !host_->CanLoadMainMenu()) return;
        ready_ = false;
        returningToMenu_ = true;
        // Handed over before the load is asked for, so the menu finds it whenever its scene
        // starts. Only the local pointer is moved; the signal keeps its own.
        UI::MainMenuRoot::PendingClientUpdate = std::move(release);
        host_->LoadMainMenu();
        return;
    }
    if (signals_->authenticationExpired.load(std::memory_order_acquire)) {
        // The flag is never lowered, so this runs again on later frames; returningToMenu_ makes
        // the repeats do nothing.
        ReturnToSignIn(ExpiredMessage);
        return;
    }
    if (!ready_) return;
    // Moved on before Now() is read, so that the city view animates with this frame's time.
    clock_->Tick();
    if (city_) city_->Tick(clock_->Now());
    // While a command, an exclusive call or a visit is under way the due time simply passes, and
    // the refresh starts on the first quiet frame after it.
    if (!Quiet() || refreshing_) return;
    if (UnscaledNow() >= nextRefresh_) Refresh();
}

// Every change of the city on screen ends here. The edit preview replaces only what is shown;
// snapshot_ keeps the city without it, so a dropped preview leaves nothing to undo.
void CitySession::Present() {
    if (!snapshot_ || destroyed_) return;
    SnapshotPtr shown = snapshot_;
    if (Draft && !isVisiting_) {
        if (SnapshotPtr drafted = Draft(snapshot_)) shown = std::move(drafted);
    }
    // Set before the views run, so Shown() already answers the new city while they sync.
    shown_ = shown;
    // Without a city view nothing tells whether the layout changed, so the map is rebuilt.
    const bool layoutChanged = city_ ? city_->Sync(*shown) : true;
    if (layoutChanged && occupancy_ && catalog_) {
        occupancy_->Build(shown->Placements, catalog_->Shapes());
        if (terrain_) terrain_->UpdateProps(*occupancy_, shown->Placements);
    }
    if (life_) life_->Sync();
}

// Makes the confirmed city and the current one the same snapshot, whereas Apply alone changes the
// city on screen and leaves confirmed_ as it was.
void CitySession::Adopt(SnapshotPtr snapshot) {
    confirmed_ = snapshot;
    Apply(std::move(snapshot));
}

void CitySession::Apply(SnapshotPtr snapshot) {
    snapshot_ = std::move(snapshot);
    Present();
}

// Used for going to another city and for coming back, so confirmed_ is left alone: it still holds
// the home city. A null snapshot or terrain changes nothing.
void CitySession::ShowCity(SnapshotPtr snapshot, Sdk::Reply<Sdk::TerrainReply> terrain) {
    if (destroyed_ || !snapshot || !terrain) return;
    terrainReply_ = terrain;
    // The grid size may differ from the last city's, so the map is made anew, and before Present,
    // which may write into it.
    occupancy_ = std::make_unique<Core::OccupancyMap>(terrain->GridSize);
    if (terrain_) terrain_->Build(*terrain);
    if (rig_) rig_->FrameCity(terrain->GridSize);
    snapshot_ = snapshot;
    Present();
    // Present fills the map only when the city view reports a changed layout. The new map is
    // empty, so it is filled here even when the view saw no change.
    if (catalog_) occupancy_->Build(snapshot->Placements, catalog_->Shapes());
    if (terrain_) terrain_->UpdateProps(*occupancy_, snapshot->Placements);
}

// The first call wins: a later one, such as an expired account noticed twice, changes neither the
// message nor the stored account.
void CitySession::ReturnToSignIn(const std::string& message) {
    if (returningToMenu_ || destroyed_) return;
    status_ = message;
    returningToMenu_ = true;
    ready_ = false;
    AccountSession::Clear(message);
    if (host_ && host_->CanLoadMainMenu()) host_->LoadMainMenu();
}

// The flag goes up first and the scene pointers are dropped before the client is disposed, so a
// flow that wakes because its transfer was cancelled finds a destroyed session and no views.
void CitySession::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    ready_ = false;
    host_ = nullptr;
    terrain_ = nullptr;
    city_ = nullptr;
    rig_ = nullptr;
    life_ = nullptr;
    if (client_) {
        // Both handlers are removed while the client is still in working order, before Dispose.
        client_->AuthenticationFailed().Unsubscribe(authenticationSubscription_);
        client_->UpdateRequired().Unsubscribe(updateSubscription_);
        client_->Dispose();
    }
    AnswerQueuedOffline();
}

}  // namespace Fernvale::Client
