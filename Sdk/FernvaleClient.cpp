/*
 * Carries the game service's calls: public methods build a request and pass it to Exchange, which
 * sends it, maps the status, parses the body and lets city replies feed the server clock and the
 * highest command sequence seen. Envelope numbers the next command from that sequence. The state
 * sits in a core shared with running exchanges, so they can outlast the client; Dispose closes the
 * core's HTTP client and silences its events. Terrain is instead revalidated with a stored tag,
 * and the planet is cached, overlapping loads sharing one task.
 */
#include "Sdk/FernvaleClient.h"

#include <atomic>
#include <concepts>
#include <mutex>
#include <utility>

#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Time.h"
#include "Engine/Json/Json.h"
#include "Sdk/ServiceHttp.h"

namespace Fernvale::Sdk {

using Engine::Task;
using Engine::Net::HttpMethod;
using Engine::Net::HttpRequest;
using Engine::Net::HttpResponse;
using Engine::Net::Uri;

namespace Detail {

// Everything an exchange touches once its transfer is done, kept alive by the exchanges in flight.
struct FernvaleClientCore {
    FernvaleClientCore(std::unique_ptr<Engine::Net::HttpClient> client, std::shared_ptr<ServerClock> serverClock)
        : http(std::move(client)), clock(std::move(serverClock)) {}

    // Raises an event unless the client has been disposed. Dispose takes the same lock, so once it
    // has returned no handler is running or will run. Re-entrant, so a handler may dispose.
    template <class Raise>
    void RaiseUnlessDisposed(Raise raise) {
        std::lock_guard lock(raising);
        // Tested under the lock, since Dispose could otherwise close the client and return between
        // the test and the raise.
        if (!http.IsClosed()) raise();
    }

    // Moves the sequence only upwards, because replies can arrive out of order. A failed exchange
    // reloads known, so the loop ends once the stored value is seq or more: with 9 stored, a late
    // 7 changes nothing and a 12 replaces it.
    void RaiseLastKnownSeq(int64_t seq) {
        int64_t known = lastKnownSeq.load();
        while (known < seq && !lastKnownSeq.compare_exchange_weak(known, seq)) {
        }
    }

    // The city family's bookkeeping.
    void Feed(const CityReply& reply, int64_t started, int64_t received) {
        if (reply.ServerTime >= 1) clock->Observe(reply.ServerTime, started, received);
        // Does not ask whether the reply is Ok: a refusal that carries a snapshot still teaches
        // the current sequence.
        if (reply.Snapshot) RaiseLastKnownSeq(reply.Snapshot->LastCommandSeq);
    }

    // 401 and 426 become the system's failures and signals, 500 and above fail; the rest passes.
    void MapStatus(const HttpResponse& response) {
        const int status = response.statusCode;
        if (status == 426) {
            Reply<ClientReleaseReply> release = ReadReply<ClientReleaseReply>(response.body);
            if (release && release->UpdateRequired()) {
                RaiseUnlessDisposed([&] { updateRequired.Raise(release); });
                throw FernvaleUpdateException(std::move(release));
            }
            // Reached when a 426 body is empty or does not demand an update; 426 is no success
            // status, so this throws a plain HTTP failure and no event is raised.
            response.EnsureSuccessStatusCode();
        } else if (status == 401) {
            RaiseUnlessDisposed([&] { authenticationFailed.Raise(); });
            throw FernvaleAuthException();
        } else if (status >= 500) {
            response.EnsureSuccessStatusCode();
        }
    }

    // Runs after failed loads too, with a null reply: the earlier planet and its load time then
    // stay as they were. The mark is cleared under the same lock that guards the cache; left set,
    // it would make later refreshes join a finished task.
    void EndPlanetLoad(const Reply<PlanetReply>& reply) {
        std::lock_guard lock(planetGate);
        if (reply && reply->Ok) {
            planet = reply;
            planetLoadedAt = Engine::Time::UtcNowTicks();
        }
        loadingPlanet = {};
    }

    ServiceHttp http;
    const std::shared_ptr<ServerClock> clock;
    std::atomic<int64_t> lastKnownSeq{0};
    Engine::Event<> authenticationFailed;
    Engine::Event<Reply<ClientReleaseReply>> updateRequired;
    std::recursive_mutex raising;

    // Requested by one flow at a time; the lock only keeps two overlapping flows well defined.
    mutable std::mutex terrainGate;
    Reply<TerrainReply> terrain;
    std::optional<std::string> terrainETag;

    // Re-entrant: the quiet refresh starts while GetPlanetAsync holds it, the load while
    // RefreshPlanetAsync does. Never held while waiting for the network.
    mutable std::recursive_mutex planetGate;
    Reply<PlanetReply> planet;
    Task<Reply<PlanetReply>> loadingPlanet;  // not Valid() while no load runs
    int64_t planetLoadedAt = 0;  // UTC ticks
};

}  // namespace Detail

namespace {

using Core = Detail::FernvaleClientCore;

// A reply that has no "ok" cannot say it failed, so for it only a success status with a body counts.
template <class T>
concept SaysOk = requires(const T& reply) {
    { reply.Ok } -> std::convertible_to<bool>;
};

// The exchange behind every route but the terrain's: send, map the status, parse, and feed the
// clock and the command sequence from a reply of the city family. Runs on the network thread
// from the send on; refers to nothing but the core.
template <class T>
Task<Reply<T>> Exchange(std::shared_ptr<Core> core, HttpRequest request, std::stop_token token) {
    // Read before the send, with received read after the wait but before parsing, so the interval
    // given to the clock covers the transfer and not the JSON work.
    const int64_t started = core->clock->LocalNow();
    Task<HttpResponse> sending = core->http.SendAsync(std::move(request), std::move(token));
    const HttpResponse response = co_await sending.ContinueOnAnyThread();
    core->http.ThrowIfClosed();
    const int64_t received = core->clock->LocalNow();
    core->MapStatus(response);
    // For a type without Ok a 404 throws here; for one with Ok the same 404 goes on to be parsed,
    // and the caller reads the refusal from the reply.
    if constexpr (!SaysOk<T>) response.EnsureSuccessStatusCode();
    Reply<T> reply = Detail::ReadReply<T>(response.body);
    if constexpr (!SaysOk<T>) {
        // Types with Ok skip this check, so their callers must expect a null reply when the body
        // is empty.
        if (!reply) throw Engine::Json::JsonException("expected a reply, found an empty body");
    }
    if constexpr (std::derived_from<T, CityReply>) {
        if (reply) core->Feed(*reply, started, received);
    }
    co_return reply;
}

// For routes whose path holds data: building the request may refuse the data, and that refusal
// arrives through the task like every other failure, with nothing sent.
template <class T, class MakeRequest>
Task<Reply<T>> ExchangeBuilt(std::shared_ptr<Core> core, MakeRequest makeRequest, std::stop_token token) {
    // This is no coroutine: makeRequest runs before the function returns, which lets callers
    // capture views and references that live only as long as their call. Only the finished request
    // travels into Exchange.
    std::optional<HttpRequest> request;
    try {
        request.emplace(makeRequest());
    } catch (...) {
        return Task<Reply<T>>::FromException(std::current_exception());
    }
    return Exchange<T>(std::move(core), std::move(*request), std::move(token));
}

HttpRequest Get(std::string path) { return HttpRequest(HttpMethod::Get, std::move(path)); }
HttpRequest Post(std::string path) { return HttpRequest(HttpMethod::Post, std::move(path)); }
template <class Body>
HttpRequest JsonRequest(HttpMethod method, std::string path, const Body& body) {
    return HttpRequest(method, std::move(path), Engine::Net::HttpContent::Json(Engine::Json::WriteText(body)));
}

// An id from data as one path segment; "." and ".." would move the request to another route.
std::string Segment(std::string_view id, const char* paramName) {
    try {
        return Uri::EscapePathSegment(id);
    } catch (const Engine::ArgumentException& e) {
        throw Engine::ArgumentException(e.Message(), paramName);
    }
}

// An exact, case-sensitive list. AnswerTradeAsync puts the action into the path without escaping,
// so an entry added here must be a plain path segment.
bool IsTradeAction(std::string_view action) {
    return action == "accept" || action == "decline" || action == "cancel" || action == "edit";
}

// Does its own send instead of using Exchange, because a 304 has to be caught before its empty
// body is parsed; it then answers the copy kept from an earlier load.
Task<Reply<TerrainReply>> ConditionalTerrain(std::shared_ptr<Core> core, std::stop_token token) {
    Reply<TerrainReply> kept;
    std::optional<std::string> tag;
    {
        // Both are copied under one lock to get a matching pair. The lock ends before the wait,
        // since a mutex must not be held across a suspension that may resume on another thread.
        std::lock_guard lock(core->terrainGate);
        kept = core->terrain;
        tag = core->terrainETag;
    }
    HttpRequest request = Get("v1/city/terrain");
    // The tag goes out only with a copy in hand, because a 304 brings no body to fall back on.
    if (kept && tag) request.headers.Add("If-None-Match", *tag);
    Task<HttpResponse> sending = core->http.SendAsync(std::move(request), std::move(token));
    const HttpResponse response = co_await sending.ContinueOnAnyThread();
    core->http.ThrowIfClosed();
    // Answers the copy taken at the start, so a RestoreTerrain during the transfer cannot swap the
    // body this 304 refers to.
    if (response.statusCode == 304 && kept) co_return kept;
    core->MapStatus(response);
    Reply<TerrainReply> reply = Detail::ReadReply<TerrainReply>(response.body);
    if (reply && reply->Ok) {
        std::lock_guard lock(core->terrainGate);
        core->terrain = reply;
        core->terrainETag = response.etag;
    }
    co_return reply;
}

// One planet load, completing the shared task outside the lock (its awaiters are posted, never
// resumed here). A cancellation or failure reaches every caller that joined the load.
Task<void> LoadPlanet(std::shared_ptr<Core> core, Engine::Promise<Reply<PlanetReply>> completion, std::stop_token token) {
    Reply<PlanetReply> reply;
    std::exception_ptr failure;
    try {
        Task<Reply<PlanetReply>> exchange = Exchange<PlanetReply>(core, Get("v1/planet"), std::move(token));
        reply = co_await exchange.ContinueOnAnyThread();
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before the promise completes: an awaiter that asks again at once then starts a new
    // load or finds the new planet, instead of joining this finished one.
    core->EndPlanetLoad(reply);
    if (failure)
        completion.TrySetException(failure);
    else
        completion.TrySetValue(reply);
}

// Starts a load or joins the running one. Only the starter's token reaches the request; the token
// of a caller who joins is ignored.
Task<Reply<PlanetReply>> SharedPlanetLoad(const std::shared_ptr<Core>& core, std::stop_token token) {
    std::lock_guard lock(core->planetGate);
    if (core->loadingPlanet.Valid()) return core->loadingPlanet;
    Engine::Promise<Reply<PlanetReply>> completion;
    Task<Reply<PlanetReply>> shared = completion.GetTask();
    // Marked in flight before the load starts: a load that fails at once clears the mark itself.
    core->loadingPlanet = shared;
    Engine::Spawn(LoadPlanet(core, std::move(completion), std::move(token)), "Planet load");
    return shared;
}

Task<void> RefreshPlanetQuietly(std::shared_ptr<Core> core) {
    try {
        // The empty token means no caller can cancel a load started here, though a load already
        // running is joined with its starter's token.
        Task<Reply<PlanetReply>> refresh = SharedPlanetLoad(core, {});
        co_await refresh.ContinueOnAnyThread();
    } catch (...) {
        // Callers served from the cache never hear of the background refresh.
    }
}

}  // namespace

FernvaleClient::FernvaleClient(Uri baseUrl, std::optional<std::string> bearerToken, std::shared_ptr<ServerClock> clock,
                               std::shared_ptr<Engine::Net::IHttpHandler> handler, std::optional<std::string> platform,
                               std::optional<std::string> build) {
    Engine::Net::HttpClientOptions options;
    options.baseAddress = std::move(baseUrl);
    if (bearerToken && !bearerToken->empty())
        Detail::AddHeader(options.defaultHeaders, "Authorization", "Bearer " + *bearerToken, "bearerToken");
    if (platform && !platform->empty()) Detail::AddHeader(options.defaultHeaders, "X-Fernvale-Platform", *platform, "platform");
    if (build && !build->empty()) Detail::AddHeader(options.defaultHeaders, "X-Fernvale-Build", *build, "build");
    options.timeout = RequestTimeout;
    // Never with the bearer token to wherever a redirect points.
    options.followRedirects = false;
    auto http = std::make_unique<Engine::Net::HttpClient>(std::move(options), handler ? std::move(handler) : CreateDefaultHandler());
    core_ = std::make_shared<Core>(std::move(http), clock ? std::move(clock) : std::make_shared<ServerClock>());
}

FernvaleClient::~FernvaleClient() { Dispose(); }

// Taking the lock makes this wait for a handler running on another thread; inside a handler, the
// same thread simply re-enters it. The core itself stays, so CachedPlanet and the other accessors
// still answer afterwards.
void FernvaleClient::Dispose() {
    std::lock_guard lock(core_->raising);
    core_->http.Close();
}

std::shared_ptr<Engine::Net::IHttpHandler> FernvaleClient::CreateDefaultHandler() { return Engine::Net::CurlHttpHandler(); }

std::shared_ptr<const ServerClock> FernvaleClient::Clock() const { return core_->clock; }

Engine::Event<>& FernvaleClient::AuthenticationFailed() { return core_->authenticationFailed; }

Engine::Event<std::shared_ptr<const ClientReleaseReply>>& FernvaleClient::UpdateRequired() { return core_->updateRequired; }

// Reads the sequence without reserving it. With 41 known, two envelopes built before the next city
// reply both carry 42; the number moves on only when a reply reports a higher LastCommandSeq.
CommandEnvelope FernvaleClient::Envelope(PlayerCommand command, int32_t catalogVersion) const {
    CommandEnvelope envelope;
    envelope.Seq = core_->lastKnownSeq.load() + 1;
    envelope.CatalogVersion = catalogVersion;
    envelope.Command = std::move(command);
    return envelope;
}

Task<Reply<HealthReply>> FernvaleClient::GetHealthAsync(std::stop_token token) {
    return Exchange<HealthReply>(core_, Get("health"), std::move(token));
}

Task<Reply<ClientReleaseReply>> FernvaleClient::GetClientReleaseAsync(std::stop_token token) {
    return Exchange<ClientReleaseReply>(core_, Get("client-version"), std::move(token));
}

Task<Reply<PlayerNameReply>> FernvaleClient::GetPlayerNameAsync(std::stop_token token) {
    return Exchange<PlayerNameReply>(core_, Get("v1/player"), std::move(token));
}

Task<Reply<PlayerNameReply>> FernvaleClient::SetPlayerNameAsync(std::optional<std::string> displayName, std::stop_token token) {
    PlayerNameRequest body;
    body.DisplayName = std::move(displayName);
    return Exchange<PlayerNameReply>(core_, JsonRequest(HttpMethod::Patch, "v1/player", body), std::move(token));
}

Task<Reply<Catalog>> FernvaleClient::GetCatalogAsync(std::stop_token token) {
    return Exchange<Catalog>(core_, Get("v1/catalog"), std::move(token));
}

Task<Reply<CityReply>> FernvaleClient::GetCityAsync(std::stop_token token) {
    return Exchange<CityReply>(core_, Get("v1/city"), std::move(token));
}

Task<Reply<VisitReply>> FernvaleClient::VisitCityAsync(std::string_view cityId, std::stop_token token) {
    return ExchangeBuilt<VisitReply>(
        core_, [cityId] { return Get("v1/planet/cities/" + Segment(cityId, "cityId")); }, std::move(token));
}

Task<Reply<CityReply>> FernvaleClient::FinishResearchAsync(std::string_view techId, std::stop_token token) {
    return ExchangeBuilt<CityReply>(
        core_, [techId] { return Post("v1/dev/city/research/" + Segment(techId, "techId") + "/finish"); },
        std::move(token));
}

Task<Reply<CityReply>> FernvaleClient::FinishTimersAsync(std::optional<std::string> instanceId, std::stop_token token) {
    FinishTimersRequest body;
    // Only presence is tested: null asks for all, while a given id, even an empty string, asks for
    // one building.
    body.Scope = instanceId ? "building" : "all";
    body.InstanceId = std::move(instanceId);
    return Exchange<CityReply>(core_, JsonRequest(HttpMethod::Post, "v1/dev/city/timers/finish", body), std::move(token));
}

Task<Reply<CityReply>> FernvaleClient::FoundCityAsync(std::stop_token token) {
    return Exchange<CityReply>(core_, Post("v1/city"), std::move(token));
}

Task<Reply<FoundingReply>> FernvaleClient::GetFoundingAsync(std::stop_token token) {
    return Exchange<FoundingReply>(core_, Get("v1/city/founding"), std::move(token));
}

Task<Reply<FoundingReply>> FernvaleClient::GetFoundingByKeyAsync(std::string_view key, std::stop_token token) {
    return ExchangeBuilt<FoundingReply>(
        core_, [key] { return Get("v1/city/founding/planet/" + Segment(key, "key")); }, std::move(token));
}

// The choice is serialised before the call returns, so the caller may change or drop it while the
// request runs.
Task<Reply<FoundingSiteReply>> FernvaleClient::GetFoundingSiteAsync(const FoundCityChoice& choice, std::stop_token token) {
    return Exchange<FoundingSiteReply>(core_, JsonRequest(HttpMethod::Post, "v1/city/founding/site", choice), std::move(token));
}

Task<Reply<CityReply>> FernvaleClient::FoundCityAsync(const FoundCityChoice& choice, std::stop_token token) {
    return Exchange<CityReply>(core_, JsonRequest(HttpMethod::Post, "v1/city/founding", choice), std::move(token));
}

Task<Reply<ForeignTradeReply>> FernvaleClient::GetForeignTradeAsync(std::stop_token token) {
    return Exchange<ForeignTradeReply>(core_, Get("v1/foreign-trade"), std::move(token));
}

Task<Reply<TradesReply>> FernvaleClient::GetTradesAsync(std::stop_token token) {
    return Exchange<TradesReply>(core_, Get("v1/trades"), std::move(token));
}

Task<Reply<TradeReply>> FernvaleClient::ProposeTradeAsync(std::optional<std::string> tradeId,
                                                          std::optional<std::string> toCityId, Amounts give,
                                                          Amounts want, std::stop_token token) {
    ProposeTradeRequest body;
    body.TradeId = std::move(tradeId);
    body.ToCityId = std::move(toCityId);
    body.Give = std::move(give);
    body.Want = std::move(want);
    return Exchange<TradeReply>(core_, JsonRequest(HttpMethod::Post, "v1/trades", body), std::move(token));
}

Task<Reply<TradeReply>> FernvaleClient::AnswerTradeAsync(std::string_view tradeId, std::string_view action,
                                                         std::optional<TradeTerms> terms, std::stop_token token) {
    return ExchangeBuilt<TradeReply>(
        core_,
        [&] {
            if (!IsTradeAction(action)) throw Engine::ArgumentException("Unknown trade action", "action");
            std::string path = "v1/trades/" + Segment(tradeId, "tradeId") + "/" + std::string(action);
            // Terms decide the body, whatever the action: with them the request carries JSON,
            // without them the POST is empty.
            return terms ? JsonRequest(HttpMethod::Post, std::move(path), *terms) : Post(std::move(path));
        },
        std::move(token));
}

// Sends Seq as it stands, so sending the same envelope twice repeats its number instead of taking
// a new one.
Task<Reply<CommandReply>> FernvaleClient::SendCommandAsync(const CommandEnvelope& envelope, std::stop_token token) {
    return Exchange<CommandReply>(core_, JsonRequest(HttpMethod::Post, "v1/city/commands", envelope), std::move(token));
}

Task<Reply<TerrainReply>> FernvaleClient::GetTerrainAsync(std::stop_token token) {
    return ConditionalTerrain(core_, std::move(token));
}

std::optional<std::string> FernvaleClient::TerrainETag() const {
    std::lock_guard lock(core_->terrainGate);
    return core_->terrainETag;
}

// Replaces the pair without checking it, so the caller must pass a body and tag that belong
// together: a later 304 would answer with this body. With a null reply the tag is not sent and the
// next load is unconditional.
void FernvaleClient::RestoreTerrain(Reply<TerrainReply> reply, std::optional<std::string> etag) {
    std::lock_guard lock(core_->terrainGate);
    core_->terrain = std::move(reply);
    core_->terrainETag = std::move(etag);
}

// Waits for the network only when nothing is cached. Otherwise the caller gets the cached planet
// at once, even a stale one, and the refresh it may start serves later calls. The token matters
// only in the first case.
Task<Reply<PlanetReply>> FernvaleClient::GetPlanetAsync(std::stop_token token) {
    std::lock_guard lock(core_->planetGate);
    if (!core_->planet) return SharedPlanetLoad(core_, std::move(token));
    // An age equal to PlanetFreshTicks already counts as stale. If a load is running, the refresh
    // joins it, so repeated calls do not pile up requests.
    if (Engine::Time::UtcNowTicks() - core_->planetLoadedAt >= PlanetFreshTicks)
        Engine::Spawn(RefreshPlanetQuietly(core_), "Planet refresh");
    return Task<Reply<PlanetReply>>::FromResult(core_->planet);
}

// Ignores the cache's age, but joins a load in progress, which may be a quiet refresh begun before
// this call.
Task<Reply<PlanetReply>> FernvaleClient::RefreshPlanetAsync(std::stop_token token) {
    return SharedPlanetLoad(core_, std::move(token));
}

Reply<PlanetReply> FernvaleClient::CachedPlanet() const {
    std::lock_guard lock(core_->planetGate);
    return core_->planet;
}

}  // namespace Fernvale::Sdk
