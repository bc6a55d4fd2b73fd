#pragma once
// The game-service client: one asynchronous method per route of the game service, the numbering
// of commands, the terrain and planet caches, and the two signals of an expired account and a
// required update.
//
// Threads: each exchange is sent from the calling thread and finishes on the thread that
// completes the transfer: there the status is mapped, the reply parsed, the server clock fed, the
// last known command sequence raised and the events raised. Only then does the caller's own
// continuation run, back on its scheduler as usual. Several exchanges may run at once.
//
// Failures all arrive through the returned task: 401 raises AuthenticationFailed and fails with
// FernvaleAuthException; 426 with "update_required" raises UpdateRequired and fails with
// FernvaleUpdateException; any other 426 and every status of 500 or above fail with the HTTP
// layer's status failure; every other status passes, its body read as the reply (null for an
// empty body), so service failures such as "no_city" arrive inside a reply that is not ok. The
// catalog, which cannot say it failed, also fails on any other status outside 2xx and on an empty
// body. Bad JSON fails with Engine::Json::JsonException; transport failures and cancellation as
// the HTTP layer reports them.
//
// Lifetime: Dispose (or destruction) aborts the transfers in flight, which then fail with
// OperationCanceled; once Dispose has returned no event handler runs, and every later request
// fails at once with InvalidOperationException.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "Engine/Async/Task.h"
#include "Engine/Core/Event.h"
#include "Engine/Net/HttpClient.h"
#include "Engine/Net/Uri.h"
#include "Sdk/CatalogRecords.h"
#include "Sdk/Clocks.h"
#include "Sdk/CommandRecords.h"
#include "Sdk/ServiceExceptions.h"
#include "Sdk/ServiceRecords.h"
#include "Sdk/TradeRecords.h"
#include "Sdk/WorldRecords.h"

namespace Fernvale::Sdk {

template <class T>
using Reply = std::shared_ptr<const T>;

namespace Detail {
struct FernvaleClientCore;
}

class FernvaleClient {
public:
    // Age from which the cached planet is refreshed in the background: 60 s in 100-ns ticks.
    static constexpr int64_t PlanetFreshTicks = 600'000'000;
    // Bound on every exchange, so that a stalled request cannot hold the command queue for ever.
    static constexpr std::chrono::milliseconds RequestTimeout = std::chrono::seconds(30);

    // baseUrl: the service's address, absolute and ending in "/" (FernvaleAuthClient::
    // NormalizeBaseUrl), under which the routes' relative paths resolve. The token, platform word
    // and build number are sent as headers on every request, each only when not empty; a value
    // holding CR or LF fails with ArgumentException naming it. Without a clock, a ServerClock on
    // the UTC clock; without a handler, CreateDefaultHandler(). Redirects are never followed.
    FernvaleClient(Engine::Net::Uri baseUrl, std::optional<std::string> bearerToken,
                   std::shared_ptr<ServerClock> clock = nullptr, std::shared_ptr<Engine::Net::IHttpHandler> handler = nullptr,
                   std::optional<std::string> platform = std::nullopt, std::optional<std::string> build = std::nullopt);
    ~FernvaleClient();
    FernvaleClient(const FernvaleClient&) = delete;
    FernvaleClient& operator=(const FernvaleClient&) = delete;

    // The platform's HTTP transport, decoding gzip and deflate.
    static std::shared_ptr<Engine::Net::IHttpHandler> CreateDefaultHandler();

    // Fed by every reply of the city family.
    std::shared_ptr<const ServerClock> Clock() const;

    // Raised on the network thread just before the matching failure; subscribe from any thread.
    // They belong to the client: unsubscribe before destroying it.
    Engine::Event<>& AuthenticationFailed();
    Engine::Event<std::shared_ptr<const ClientReleaseReply>>& UpdateRequired();

    // The next command's envelope: sequence = the last known command sequence + 1. Sends nothing.
    CommandEnvelope Envelope(PlayerCommand command, int32_t catalogVersion) const;

    // Routes. The token cancels the send only.
    Engine::Task<Reply<HealthReply>> GetHealthAsync(std::stop_token token = {});
    Engine::Task<Reply<ClientReleaseReply>> GetClientReleaseAsync(std::stop_token token = {});
    Engine::Task<Reply<PlayerNameReply>> GetPlayerNameAsync(std::stop_token token = {});
    Engine::Task<Reply<PlayerNameReply>> SetPlayerNameAsync(std::optional<std::string> displayName, std::stop_token token = {});
    Engine::Task<Reply<Catalog>> GetCatalogAsync(std::stop_token token = {});
    Engine::Task<Reply<CityReply>> GetCityAsync(std::stop_token token = {});
    // Ids that come from data go into the path escaped; "." and ".." fail with ArgumentException.
    Engine::Task<Reply<VisitReply>> VisitCityAsync(std::string_view cityId, std::stop_token token = {});
    Engine::Task<Reply<CityReply>> FinishResearchAsync(std::string_view techId, std::stop_token token = {});
    // Every timer, or one building's.
    Engine::Task<Reply<CityReply>> FinishTimersAsync(std::optional<std::string> instanceId = std::nullopt,
                                                     std::stop_token token = {});
    // A city at a site the service picks.
    Engine::Task<Reply<CityReply>> FoundCityAsync(std::stop_token token = {});
    Engine::Task<Reply<FoundingReply>> GetFoundingAsync(std::stop_token token = {});
    Engine::Task<Reply<FoundingReply>> GetFoundingByKeyAsync(std::string_view key, std::stop_token token = {});
    Engine::Task<Reply<FoundingSiteReply>> GetFoundingSiteAsync(const FoundCityChoice& choice, std::stop_token token = {});
    Engine::Task<Reply<CityReply>> FoundCityAsync(const FoundCityChoice& choice, std::stop_token token = {});
    Engine::Task<Reply<ForeignTradeReply>> GetForeignTradeAsync(std::stop_token token = {});
    Engine::Task<Reply<TradesReply>> GetTradesAsync(std::stop_token token = {});
    Engine::Task<Reply<TradeReply>> ProposeTradeAsync(std::optional<std::string> tradeId, std::optional<std::string> toCityId,
                                                      Amounts give, Amounts want, std::stop_token token = {});
    // action: "accept", "decline", "cancel" or "edit" (with the new terms); any other fails with
    // ArgumentException ("Unknown trade action", "action") before anything is sent.
    Engine::Task<Reply<TradeReply>> AnswerTradeAsync(std::string_view tradeId, std::string_view action,
                                                     std::optional<TradeTerms> terms = std::nullopt,
                                                     std::stop_token token = {});
    Engine::Task<Reply<CommandReply>> SendCommandAsync(const CommandEnvelope& envelope, std::stop_token token = {});

    // The city's terrain, asked for conditionally: while an ok reply is kept with its entity tag,
    // the request carries "If-None-Match", and a 304 answers the very object kept. An ok reply
    // replaces the kept one (with the reply's tag, or none); any other reply is answered, not kept.
    // Feeds neither the clock nor the sequence.
    Engine::Task<Reply<TerrainReply>> GetTerrainAsync(std::stop_token token = {});
    // The kept terrain's entity tag, exactly as the service sent it.
    std::optional<std::string> TerrainETag() const;
    // Keeps a terrain reply and its tag obtained elsewhere (a copy kept between runs).
    void RestoreTerrain(Reply<TerrainReply> reply, std::optional<std::string> etag);

    // The planet: the cached one at once (refreshed in the background once it is PlanetFreshTicks
    // old; the refresh's failures are dropped), or the shared load when none is cached.
    Engine::Task<Reply<PlanetReply>> GetPlanetAsync(std::stop_token token = {});
    // Joins the load in flight or starts one; never answers from the cache. Every caller during
    // one load gets the same task, and the token of the caller that started it is the one that
    // applies. Only an ok reply is cached; any other leaves the cache as it was.
    Engine::Task<Reply<PlanetReply>> RefreshPlanetAsync(std::stop_token token = {});
    Reply<PlanetReply> CachedPlanet() const;

    // Aborts the transfers in flight and waits for an event handler that is running (so handlers
    // must not wait for the disposing thread). Idempotent; a handler may call it.
    void Dispose();

private:
    // Shared with the exchanges in flight, which never refer to the client itself.
    std::shared_ptr<Detail::FernvaleClientCore> core_;
};

}  // namespace Fernvale::Sdk
