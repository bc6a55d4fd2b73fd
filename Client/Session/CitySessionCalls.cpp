// Exclusive calls (trades, developer skips), the trading screen's reads, the planet and visits.
#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Client/Session/CitySession.h"
#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Sdk/DevTimerRules.h"

namespace Fernvale::Client {

using Engine::Task;
using Sdk::Reply;

namespace {

constexpr const char* WaitMessage = "Please wait for the city to finish updating.";
constexpr const char* TimerSkipMessage = "Timer skipping is available only on localhost while your city is ready.";
constexpr const char* ResearchSkipMessage = "Research skipping is available only on localhost while your city is ready.";
constexpr const char* MarketMessage = "The city isn't ready for trading.";
constexpr const char* NotLoadedMessage = "The city isn't loaded yet.";
constexpr const char* VisitFailedMessage = "Couldn't load that city.";
constexpr const char* UnnamedPlayer = "Unnamed player";

// A refusal comes back as a failed task instead of a throw, so the caller meets it at the same
// await as a failure of the call itself.
template <class T>
Task<T> Refused(const char* message) {
    return Task<T>::FromException(std::make_exception_ptr(Engine::InvalidOperationException(message)));
}

}  // namespace

// Looks only at the service address, so the callers check for themselves that the city is ready
// and quiet.
bool CitySession::CanSkipUpgradeTimers() const {
    return Settings::ConnectionSettings::IsDevApi(Engine::Net::Uri::TryParse(ApiBaseUrl()));
}

bool CitySession::HasSkippableTimers() const {
    return Sdk::DevTimerRules::HasPending(snapshot_.get(), latestShipmentArrival_, Now());
}

// Runs one call with the city locked: tradeBusy_ makes ReadOnly() true, which stops edits, the
// periodic refresh and other exclusive calls until the reply is in. The callers must have checked
// that the session is ready and quiet, since nothing is checked here.
template <class R>
Task<Reply<R>> CitySession::RunExclusive(std::shared_ptr<CitySession> self,
                                         std::function<Task<Reply<R>>(Sdk::FernvaleClient&)> call,
                                         bool finishesAllTimers) {
    self->tradeBusy_ = true;
    // Also outdates a ReadTrades begun before this call, so its late reply cannot bring back the
    // arrival cleared below.
    ++self->viewGeneration_;
    ++self->commandsSent_;  // a refresh or market read begun earlier is not adopted
    // Runs on a failed call too; otherwise the session would stay read-only for good. The refresh
    // interval counts from the end of the call, since its reply may just have brought a new city.
    Engine::Finally done([&self] {
        self->tradeBusy_ = false;
        if (!self->destroyed_) self->PutOffRefresh();
    });
    Task<Reply<R>> exchange = call(*self->client_);
    Reply<R> reply = co_await exchange;
    if (self->destroyed_) co_return reply;
    // Looks at the snapshot and not at Ok, so a refusal that carries a city still brings the
    // screen up to date.
    if (reply && reply->Snapshot) self->Adopt(reply->Snapshot);
    // Skipping every timer leaves no shipment to wait for, so the remembered arrival is cleared;
    // skipping one building or one research leaves it standing.
    if (finishesAllTimers && reply && reply->Ok) self->latestShipmentArrival_ = 0;
    co_return reply;
}

// Not a coroutine itself, so the checks and the lock take effect within the call, and a second
// trade started right after it is refused.
Task<Reply<Sdk::TradeReply>> CitySession::TradeAsync(TradeCall call) {
    if (!call) return Task<Reply<Sdk::TradeReply>>::FromException(std::make_exception_ptr(Engine::ArgumentNullException("call")));
    if (!ready_ || destroyed_ || !Quiet()) return Refused<Reply<Sdk::TradeReply>>(WaitMessage);
    return RunExclusive<Sdk::TradeReply>(shared_from_this(), std::move(call), false);
}

Task<Reply<Sdk::CityReply>> CitySession::FinishTimersAsync(std::optional<std::string> instanceId) {
    if (!ready_ || destroyed_ || !Quiet() || !CanSkipUpgradeTimers())
        return Refused<Reply<Sdk::CityReply>>(TimerSkipMessage);
    // No id means every timer, and only then may RunExclusive clear the shipment arrival.
    const bool all = !instanceId;
    std::function<Task<Reply<Sdk::CityReply>>(Sdk::FernvaleClient&)> call = [id = std::move(instanceId)](Sdk::FernvaleClient& client) {
        return client.FinishTimersAsync(id);
    };
    return RunExclusive<Sdk::CityReply>(shared_from_this(), std::move(call), all);
}

Task<Reply<Sdk::CityReply>> CitySession::FinishResearchAsync(std::string techId) {
    if (!ready_ || destroyed_ || !Quiet() || !CanSkipResearchTimers())
        return Refused<Reply<Sdk::CityReply>>(ResearchSkipMessage);
    std::function<Task<Reply<Sdk::CityReply>>(Sdk::FernvaleClient&)> call = [id = std::move(techId)](Sdk::FernvaleClient& client) {
        return client.FinishResearchAsync(id);
    };
    return RunExclusive<Sdk::CityReply>(shared_from_this(), std::move(call), false);
}

// Asks for ReadOnly() and not Quiet(), so the market can be read while commands wait for their
// replies; ReadMarket then leaves the city on screen alone.
Task<Reply<Sdk::ForeignTradeReply>> CitySession::GetForeignTradeAsync() {
    if (!ready_ || destroyed_ || ReadOnly()) return Refused<Reply<Sdk::ForeignTradeReply>>(MarketMessage);
    return ReadMarket(shared_from_this());
}

Task<Reply<Sdk::ForeignTradeReply>> CitySession::ReadMarket(std::shared_ptr<CitySession> self) {
    // Noted before the request goes out and compared after the wait. If commandsSent_ was 4 and an
    // exclusive call has made it 5, the reply's city may lack that call's result and is not
    // adopted.
    const int32_t generation = self->viewGeneration_;
    const int32_t sent = self->commandsSent_;
    Task<Reply<Sdk::ForeignTradeReply>> read = self->client_->GetForeignTradeAsync();
    Reply<Sdk::ForeignTradeReply> reply = co_await read;
    if (self->destroyed_ || !reply || !reply->Ok || !reply->Snapshot) co_return reply;
    // An equal time is accepted: with a confirmed city as of 1000, a reply as of 1000 is adopted
    // and one as of 999 is not. Without a confirmed city any reply passes.
    const bool notOlder = !self->confirmed_ || reply->Snapshot->AsOf >= self->confirmed_->AsOf;
    if (self->Unchanged(sent, generation) && notOlder) self->Adopt(reply->Snapshot);
    co_return reply;
}

// Needs only the client, so the trades can be read before the session is ready and during a visit.
Task<Reply<Sdk::TradesReply>> CitySession::GetTradesAsync() {
    if (!client_ || destroyed_) return Refused<Reply<Sdk::TradesReply>>(NotLoadedMessage);
    return ReadTrades(shared_from_this());
}

// The caller gets the reply in every case; the conditions after the wait only decide whether the
// latest arrival is updated from it.
Task<Reply<Sdk::TradesReply>> CitySession::ReadTrades(std::shared_ptr<CitySession> self) {
    const int32_t generation = self->viewGeneration_;
    Task<Reply<Sdk::TradesReply>> read = self->client_->GetTradesAsync();
    Reply<Sdk::TradesReply> reply = co_await read;
    if (self->destroyed_ || !self->CanSkipUpgradeTimers() || self->isVisiting_ || generation != self->viewGeneration_ ||
        !reply || !reply->Ok)
        co_return reply;
    // Starts again from 0, so that shipments no longer listed are forgotten. Accepted trades
    // arriving at 500 and 900 give 900, a trade of another status arriving at 1200 is passed over,
    // and no accepted trade leaves 0.
    self->latestShipmentArrival_ = 0;
    for (const Sdk::TradeInfo& trade : reply->Trades)
        if (trade.Status == "accepted" && trade.ArrivesAt)
            self->latestShipmentArrival_ = std::max(self->latestShipmentArrival_, *trade.ArrivesAt);
    co_return reply;
}

// Wants only the side effect of ReadTrades, the updated arrival, and drops the reply. The flag
// keeps it to one read at a time.
Task<void> CitySession::RefreshTimerShipments(std::shared_ptr<CitySession> self) {
    if (self->destroyed_ || !self->CanSkipUpgradeTimers() || !self->ready_ || self->isVisiting_ ||
        self->readingTimerShipments_)
        co_return;
    self->readingTimerShipments_ = true;
    Engine::Finally done([&self] { self->readingTimerShipments_ = false; });
    try {
        Task<Reply<Sdk::TradesReply>> read = self->GetTradesAsync();
        co_await read;
    } catch (...) {
        // The skip button merely stays as it was.
    }
}

Task<Reply<Sdk::PlanetReply>> CitySession::GetPlanetAsync(bool refresh) {
    if (!client_ || destroyed_) return Refused<Reply<Sdk::PlanetReply>>(NotLoadedMessage);
    return refresh ? client_->RefreshPlanetAsync() : client_->GetPlanetAsync();
}

Reply<Sdk::PlanetReply> CitySession::CachedPlanet() const { return client_ ? client_->CachedPlanet() : nullptr; }

// A running visit is no obstacle, so the player can go straight from one visited city to another.
// The player's own city is not fetched: ReturnHome shows the one kept here, or does nothing when
// it is already on screen.
Task<void> CitySession::VisitCityAsync(Sdk::PlanetCity target) {
    if (!ready_ || destroyed_ || switching_ || tradeBusy_ || !pending_.empty()) return Refused<void>(WaitMessage);
    if (target.You) {
        ReturnHome();
        return Task<void>::Completed();
    }
    return Visit(shared_from_this(), std::move(target));
}

Task<void> CitySession::Visit(std::shared_ptr<CitySession> self, Sdk::PlanetCity target) {
    // Makes the session read-only while the city loads, although isVisiting_ is still unset, and
    // the new generation outdates reads begun earlier.
    self->switching_ = true;
    ++self->viewGeneration_;
    Engine::Finally done([&self] { self->switching_ = false; });
    Task<Reply<Sdk::VisitReply>> read = self->client_->VisitCityAsync(target.CityId.value_or(std::string()));
    Reply<Sdk::VisitReply> reply = co_await read;
    // The whole reply is checked before any state changes, so a bad one leaves the current city as
    // it is.
    if (!reply || !reply->Ok || !reply->Snapshot || !reply->Terrain || !reply->Terrain->Ok)
        throw std::runtime_error(VisitFailedMessage);
    if (self->destroyed_) co_return;

    // Kept so that a city the views refuse leaves the session as it was before the visit.
    const bool wasVisiting = self->isVisiting_;
    const std::optional<std::string> previousName = self->visitingName_;
    const Reply<Sdk::TerrainReply> previousHome = self->homeTerrain_;
    const Reply<Sdk::TerrainReply> previousTerrain = self->terrainReply_;
    const SnapshotPtr previousSnapshot = self->snapshot_;
    try {
        // Taken only when leaving home. On a way such as home, A, B, the second visit would
        // otherwise store A's terrain as the home terrain.
        if (!self->isVisiting_) self->homeTerrain_ = self->terrainReply_;
        if (self->city_) self->city_->Focus(std::nullopt);
        // Set before ShowCity, because Present leaves out the edit preview while visiting.
        self->isVisiting_ = true;
        self->visitingName_ = target.Name && !target.Name->empty() ? *target.Name : std::string(UnnamedPlayer);
        self->ShowCity(reply->Snapshot, reply->Terrain);
    } catch (...) {
        // Put back before the old city is shown again, so that Present treats it as home or
        // visited as before.
        self->isVisiting_ = wasVisiting;
        self->visitingName_ = previousName;
        self->homeTerrain_ = previousHome;
        try {
            self->ShowCity(previousSnapshot, previousTerrain);
        } catch (...) {
            // The views refuse the city they showed before too; the session's state is restored.
            self->terrainReply_ = previousTerrain;
            self->snapshot_ = previousSnapshot;
        }
        // Passes on the failure of the requested city, not one met while restoring the old one.
        throw;
    }
}

// Ignored while a visit is loading, whose reply would otherwise still put the other city on screen
// after the return.
void CitySession::ReturnHome() {
    if (destroyed_ || !isVisiting_ || switching_) return;
    isVisiting_ = false;
    visitingName_.reset();
    ++viewGeneration_;
    if (city_) city_->Focus(std::nullopt);
    // Needs no request: confirmed_ kept the home city during the visit, and Visit stored its
    // terrain.
    ShowCity(confirmed_, homeTerrain_);
    // Due at once: the home city was not refreshed during the visit, so the next quiet Tick
    // fetches it.
    nextRefresh_ = 0;
}

}  // namespace Fernvale::Client
