#include "Tools/StandInService/StandInService.h"

#include <httplib.h>

#include <charconv>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Utf8.h"
#include "Engine/Json/Json.h"
#include "Sdk/AuthRecords.h"
#include "Sdk/CommandRecords.h"
#include "Sdk/FernvaleAuthClient.h"
#include "Sdk/ServiceRecords.h"
#include "Sdk/TradeRecords.h"
#include "Tools/StandInService/Accounts.h"
#include "Tools/StandInService/Commands.h"
#include "Tools/StandInService/Market.h"
#include "Tools/StandInService/World.h"

namespace Fernvale::StandIn {
namespace {

using Sdk::AuthReply;
using Sdk::AuthUser;
using Sdk::ClientReleaseReply;
using Sdk::HealthReply;
using Sdk::PlayerNameReply;

constexpr const char* JsonType = "application/json; charset=utf-8";
constexpr size_t MaxDisplayNameLength = 24;

// What every error reply says.
struct ErrorReply {
    bool Ok = false;
    std::string Error{};
    std::optional<std::string> Message{};  // where a body went wrong; never quotes it
    int64_t ServerTime = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("ok", self.Ok);
        io("error", self.Error);
        io("message", self.Message, Engine::Json::Rule::LeaveOut);
        io("serverTime", self.ServerTime);
    }
};

// A request the service turns down with an error reply.
struct Refusal {
    int Status = 400;
    std::string Error{};
};

template <class T>
void Send(httplib::Response& res, const T& record, int status = 200) {
    res.status = status;
    res.set_content(Engine::Json::WriteText(record), JsonType);
}

template <class T>
T Body(const httplib::Request& req) {
    // A blank body gets an error of its own; one that is there but cannot be read ends as
    // "invalid_json" in Serve.
    if (Engine::Utf8::IsNullOrWhiteSpace(req.body)) throw Refusal{400, "missing_body"};
    return Engine::Json::ReadText<T>(req.body);
}

// An error reply for a status the handlers left without a body (no route, a body too large).
std::string ErrorFor(int status) {
    switch (status) {
        case 400: return "bad_request";
        case 404: return "not_found";
        case 413: return "body_too_large";
        // Statuses from 500 up share one name, and the rest fall back to a plain "error".
        default: return status >= 500 ? "internal_error" : "error";
    }
}

// substr cuts at the end of the text, so a text shorter than the prefix simply does not match.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The token of an "Authorization: Bearer" header; empty without one.
std::string BearerToken(const httplib::Request& req) {
    constexpr std::string_view scheme = "Bearer ";
    const std::string authorization = req.get_header_value("Authorization");
    // The scheme must match exactly, capitals and the one space included. Anything else gives an
    // empty token, which is passed to Authenticate like any other.
    return StartsWith(authorization, scheme) ? authorization.substr(scheme.size()) : std::string();
}

}  // namespace

std::filesystem::path DefaultDataPath() { return FV_STANDIN_DATA; }

// The routes and server callbacks capture this, so an Impl must stay at one address for its whole
// life; the service holds it by pointer.
struct StandInService::Impl {
    explicit Impl(ServiceOptions o)
        : options(std::move(o)),
          data(GameData::Load(options.DataPath)),
          catalogText(Engine::Json::WriteText(data.Catalog)),
          accounts({.TokenPrefix = std::string(Sdk::FernvaleAuthClient::SessionTokenPrefix), .PasswordIterations = options.PasswordIterations,
                    .SessionLifetimeMs = options.SessionLifetimeMs, .MaxFailedLogins = options.MaxFailedLogins,
                    .FailureWindowMs = options.FailureWindowMs}),
          world(data, options.Seed) {
        Routes();
    }

    // A clock given in the options replaces the system time. The server's error and exception
    // handlers call it outside the lock, so it must bear calls from several threads at once.
    int64_t Now() const { return options.Clock ? options.Clock() : Engine::Time::UtcNowMs(); }

    // Runs a handler under the lock and turns refusals and unreadable bodies into error replies.
    httplib::Server::Handler Serve(std::function<void(const httplib::Request&, httplib::Response&, int64_t)> handler) {
        return [this, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            // Read after the lock is taken, so a request that had to wait carries the time at
            // which it runs and not the time it arrived.
            const int64_t now = Now();
            try {
                // Only refusals and JSON errors are answered here. Any other exception leaves
                // through the lock guard, which frees the mutex, and becomes a 500 in the server's
                // exception handler.
                handler(req, res, now);
            } catch (const Refusal& refusal) {
                Send(res, ErrorReply{.Error = refusal.Error, .ServerTime = now}, refusal.Status);
            } catch (const Engine::Json::JsonException& e) {
                Send(res, ErrorReply{.Error = "invalid_json", .Message = e.what(), .ServerTime = now}, 400);
            }
        };
    }

    // Throws instead of returning an empty result, so a handler can use the account at once; the
    // refusal ends the handler and Serve answers 401.
    int32_t Account(const httplib::Request& req, int64_t now) {
        const std::optional<int32_t> account = accounts.Authenticate(BearerToken(req), now);
        if (!account) throw Refusal{401, "unauthorized"};
        return *account;
    }

    // Separates two failures: 401 for a caller who is not signed in, 404 for a player without a
    // city. The reference is into the shared world, so it must not be kept beyond the handler,
    // which runs under the lock.
    City& HomeCity(const httplib::Request& req, int64_t now) {
        City* city = world.CityOf(Account(req, now), now);
        if (!city) throw Refusal{404, "no_city"};
        return *city;
    }

    // Game routes below the minimum build answer 426 before anything else.
    bool UpdateRequired(const httplib::Request& req) const {
        // A minimum of zero or less turns the gate off, and a request that names no build passes
        // it.
        if (options.MinimumBuild <= 0 || !req.has_header("X-Fernvale-Build")) return false;
        const std::string text = req.get_header_value("X-Fernvale-Build");
        int32_t build = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), build);
        // The whole header has to be a number. With a minimum of 400, "412" passes, while "399",
        // "412a", an empty value and a number too large for 32 bits all require an update.
        return error != std::errc() || end != text.data() + text.size() || build < options.MinimumBuild;
    }

    // One record serves both uses: the 426 of the gate, and the plain answer of /client-version to
    // a build that passed it.
    ClientReleaseReply Release(bool required) const {
        return {.Ok = !required, .Error = required ? std::optional<std::string>("update_required") : std::nullopt,
                .MinimumBuild = options.MinimumBuild, .UpdateUrl = data.Service.UpdateUrl};
    }

    void SignIn(httplib::Response& res, const SignInResult& result) {
        switch (result.Status) {
            // SignIn before the colons still means the enum, though this method has the same name,
            // because lookup there ignores functions.
            case SignIn::Ok:
                return Send(res, AuthReply{.Token = result.Token,
                                           .User = AuthUser{.Id = result.AccountId, .Email = accounts.EmailOf(result.AccountId)}});
            case SignIn::InvalidRegistration: throw Refusal{400, "invalid_registration"};
            case SignIn::EmailTaken: throw Refusal{409, "email_taken"};
            case SignIn::InvalidCredentials: throw Refusal{401, "invalid_credentials"};
            case SignIn::RateLimited: throw Refusal{429, "rate_limited"};
        }
    }

    void Routes();
    void CommandRoute(const httplib::Request& req, httplib::Response& res, int64_t now);
    void FinishTimers(const httplib::Request& req, httplib::Response& res, int64_t now);

    // Members are initialised in this order whatever the constructor's list says: data is loaded
    // from the path in options, and catalogText and world are made from data. Moving one above
    // what it reads would use it before it exists.
    ServiceOptions options;
    GameData data;
    // The catalog is written to text once, so later changes to data would not show in what
    // /v1/catalog sends.
    std::string catalogText;
    Accounts accounts;
    World world;
    // Guards everything the handlers read or change, above all the accounts and the world. The
    // server answers requests on several threads, and one lock for the whole handler lets the rest
    // of the code do without its own.
    std::mutex mutex;
    httplib::Server server;
    std::thread thread;
    int port = 0;
};

void StandInService::Impl::Routes() {
    // One request per connection, so stopping never waits for an idle keep-alive.
    server.set_keep_alive_max_count(1);
    // The library answers a larger body with a bare 413, which the error handler below fills in.
    server.set_payload_max_length(options.MaxBodyBytes);
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // Health and sign-in stay open to every build. The check comes before routing, so an old
        // build gets 426 even for a /v1/ path that does not exist.
        const bool gated = req.path == "/client-version" || (StartsWith(req.path, "/v1/") && !StartsWith(req.path, "/v1/auth/"));
        if (!gated || !UpdateRequired(req)) return httplib::Server::HandlerResponse::Unhandled;
        Send(res, Release(true), 426);
        return httplib::Server::HandlerResponse::Handled;
    });
    server.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request&, httplib::Response& res) {
        // The library calls this for every error status, also when a handler has already written
        // its reply; without this check the specific error would be replaced by a general one.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        Send(res, ErrorReply{.Error = ErrorFor(res.status), .ServerTime = Now()}, res.status);
        return httplib::Server::HandlerResponse::Handled;
    }));
    server.set_exception_handler([this](const httplib::Request& req, httplib::Response& res, std::exception_ptr error) {
        // The details go to the log alone; the client is told no more than "internal_error".
        Engine::Log::Exception("The stand-in service failed on " + req.method + " " + req.path, error);
        Send(res, ErrorReply{.Error = "internal_error", .ServerTime = Now()}, 500);
    });

    server.Get("/health", Serve([this](auto&, auto& res, int64_t) {
        Send(res, HealthReply{.Ok = true, .CatalogVersion = data.Catalog.Version});
    }));
    server.Get("/client-version", Serve([this](auto&, auto& res, int64_t) { Send(res, Release(false)); }));

    // Sign-in.
    server.Post("/v1/auth/register", Serve([this](auto& req, auto& res, int64_t now) {
        const auto body = Body<Sdk::CredentialsRequest>(req);
        // Missing fields become empty strings and are left for Register to judge.
        const SignInResult result = accounts.Register(body.Email.value_or(""), body.Password.value_or(""), now);
        // The player is added only for a new account and before the reply goes out, so the first
        // request made with the new token finds a player.
        if (result.Status == SignIn::Ok) world.AddPlayer(result.AccountId, accounts.EmailOf(result.AccountId));
        SignIn(res, result);
    }));
    server.Post("/v1/auth/login", Serve([this](auto& req, auto& res, int64_t now) {
        const auto body = Body<Sdk::CredentialsRequest>(req);
        // A missing field is a malformed request and gets 400; the same error word with 401 means
        // that the login itself failed.
        if (!body.Email || !body.Password) throw Refusal{400, "invalid_credentials"};
        SignIn(res, accounts.Login(*body.Email, *body.Password, now));
    }));
    server.Get("/v1/auth/me", Serve([this](auto& req, auto& res, int64_t now) {
        const int32_t account = Account(req, now);
        Send(res, AuthUser{.Id = account, .Email = accounts.EmailOf(account)});
    }));
    server.Post("/v1/auth/logout", Serve([this](auto& req, auto& res, int64_t now) {
        // Checked first, so a token that is no longer valid gets 401 and not a reply of success.
        Account(req, now);
        accounts.Logout(BearerToken(req));
        Send(res, HealthReply{.Ok = true});
    }));

    // The player and the catalog.
    server.Get("/v1/player", Serve([this](auto& req, auto& res, int64_t now) {
        Send(res, PlayerNameReply{.Ok = true, .DisplayName = world.NameOf(Account(req, now))});
    }));
    server.Patch("/v1/player", Serve([this](auto& req, auto& res, int64_t now) {
        const int32_t account = Account(req, now);
        const std::string name = Engine::Utf8::Trim(Body<Sdk::PlayerNameRequest>(req).DisplayName.value_or(""));
        // Length is counted in UTF-16 units, so a character outside the basic plane, such as most
        // emoji, counts twice and twelve of them fill the limit of 24. Trimming comes first, which
        // leaves a blank name with length 0.
        const size_t length = Engine::Utf8::Utf16Length(name);
        if (length == 0 || length > MaxDisplayNameLength ||
            std::ranges::any_of(name, [](unsigned char c) { return c < ' ' || c == 127; }))
            return Send(res, PlayerNameReply{.Error = "invalid_display_name"}, 400);
        world.Rename(account, name);
        Send(res, PlayerNameReply{.Ok = true, .DisplayName = name});
    }));
    server.Get("/v1/catalog", Serve([this](auto&, auto& res, int64_t) { res.set_content(catalogText, JsonType); }));

    // The city and its founding.
    server.Get("/v1/city", Serve([this](auto& req, auto& res, int64_t now) {
        Send(res, world.ReplyFor(HomeCity(req, now), now));
    }));
    // The founding routes capture this by value, since it is a local of Routes and gone by the
    // time a request arrives.
    const auto found = [this](auto& res, const Outcome<Sdk::CityReply>& outcome) {
        Send(res, outcome.Reply, outcome.Status);
    };
    server.Post("/v1/city", Serve([this, found](auto& req, auto& res, int64_t now) {
        found(res, world.Found(Account(req, now), std::nullopt, now));
    }));
    server.Post("/v1/city/founding", Serve([this, found](auto& req, auto& res, int64_t now) {
        // The account is settled in a statement of its own because the order in which arguments
        // are evaluated is not fixed. Inside the call, a bad body could be reported before a
        // missing sign-in.
        const int32_t account = Account(req, now);
        found(res, world.Found(account, Body<Sdk::FoundCityChoice>(req), now));
    }));
    server.Get("/v1/city/founding", Serve([this](auto& req, auto& res, int64_t now) {
        const auto outcome = world.OfferPlanet(Account(req, now), now);
        Send(res, outcome.Reply, outcome.Status);
    }));
    server.Get(R"(/v1/city/founding/planet/([^/]+))", Serve([this](auto& req, auto& res, int64_t now) {
        // The pattern takes one path segment with no slash in it, and matches[1] is that segment.
        const auto outcome = world.PlanetByKey(Account(req, now), req.matches[1].str(), now);
        Send(res, outcome.Reply, outcome.Status);
    }));
    server.Post("/v1/city/founding/site", Serve([this](auto& req, auto& res, int64_t now) {
        const int32_t account = Account(req, now);
        const auto outcome = world.CheckSite(account, Body<Sdk::FoundCityChoice>(req), now);
        Send(res, outcome.Reply, outcome.Status);
    }));
    server.Get("/v1/city/terrain", Serve([this](auto& req, auto& res, int64_t now) {
        const City& city = HomeCity(req, now);
        res.set_header("ETag", city.TerrainTag);
        // A client that already holds this terrain gets a bare 304 and is spared the large body.
        // Only a header equal to the tag counts; a list of tags gets the full terrain.
        if (req.get_header_value("If-None-Match") == city.TerrainTag) {
            res.status = 304;
            return;
        }
        Send(res, *city.Terrain);
    }));
    server.Post("/v1/city/commands",
                Serve([this](auto& req, auto& res, int64_t now) { CommandRoute(req, res, now); }));

    // The planet, visits and trade.
    server.Get("/v1/planet", Serve([this](auto& req, auto& res, int64_t now) {
        Send(res, world.ReadPlanet(HomeCity(req, now), now));
    }));
    server.Get(R"(/v1/planet/cities/([^/]+))", Serve([this](auto& req, auto& res, int64_t now) {
        const auto outcome = world.Visit(HomeCity(req, now), req.matches[1].str(), now);
        Send(res, outcome.Reply, outcome.Status);
    }));
    server.Get("/v1/foreign-trade", Serve([this](auto& req, auto& res, int64_t now) {
        City& city = HomeCity(req, now);
        Sdk::ForeignTradeReply reply;
        // Assigns only the city part that the two records share; the market is added to it
        // afterwards.
        static_cast<Sdk::CityReply&>(reply) = world.ReplyFor(city, now);
        reply.ForeignTrade = Market::Info(city, data);
        Send(res, reply);
    }));
    server.Get("/v1/trades", Serve([this](auto& req, auto& res, int64_t now) {
        Send(res, world.TradesOf(HomeCity(req, now)));
    }));
    server.Post("/v1/trades", Serve([this](auto& req, auto& res, int64_t now) {
        City& city = HomeCity(req, now);
        const auto outcome = world.Propose(city, Body<Sdk::ProposeTradeRequest>(req), now);
        Send(res, outcome.Reply, outcome.Status);
    }));
    server.Post(R"(/v1/trades/([^/]+)/([^/]+))", Serve([this](auto& req, auto& res, int64_t now) {
        City& city = HomeCity(req, now);
        // An answer may come without terms, so a blank body means none here, where Body alone
        // would refuse it.
        const std::optional<Sdk::TradeTerms> terms =
            Engine::Utf8::IsNullOrWhiteSpace(req.body) ? std::nullopt : std::optional(Body<Sdk::TradeTerms>(req));
        const auto outcome = world.Answer(city, req.matches[1].str(), req.matches[2].str(), terms, now);
        Send(res, outcome.Reply, outcome.Status);
    }));

    // The developer's skips.
    server.Post("/v1/dev/city/timers/finish",
                Serve([this](auto& req, auto& res, int64_t now) { FinishTimers(req, res, now); }));
    server.Post(R"(/v1/dev/city/research/([^/]+)/finish)", Serve([this](auto& req, auto& res, int64_t now) {
        City& city = HomeCity(req, now);
        // Taken before the job is touched, this reply serves only the 409 below, which still
        // carries the city; success builds a new one after the advance.
        Sdk::CityReply reply = world.ReplyFor(city, now);
        auto& jobs = city.State.Jobs;
        const auto job = std::ranges::find_if(jobs, [&](const Sdk::Job& j) {
            return j.Kind == "research" && j.TechId == req.matches[1].str();
        });
        if (job == jobs.end()) {
            reply.Ok = false;
            reply.Error = "not_researching";
            return Send(res, reply, 409);
        }
        // Only the end time is moved. Advance then runs the city to now, so the research ends the
        // way it would in the normal course of time.
        job->EndsAt = now;
        Economy::Advance(city, data, now);
        Send(res, world.ReplyFor(city, now));
    }));
}

// Applies each command of a city once and in order, by its number. With 7 as the last number, 7
// and below are duplicates, 8 is applied and 9 is a gap. All three answer with the current city
// and status 200; Ok and Reason tell how it went.
void StandInService::Impl::CommandRoute(const httplib::Request& req, httplib::Response& res, int64_t now) {
    City& city = HomeCity(req, now);
    const auto envelope = Body<Sdk::CommandEnvelope>(req);
    if (!envelope.Command) throw Refusal{400, "missing_command"};
    if (envelope.Seq < 1) throw Refusal{400, "invalid_seq"};

    Sdk::CommandReply reply;
    const int64_t last = city.State.LastCommandSeq;
    if (envelope.Seq <= last) {
        // Already applied: the current city, and for the latest command its own answer again.
        reply.Duplicate = true;
        // Only the latest answer is kept, so an older duplicate gets the city without a reason or
        // events.
        if (envelope.Seq == city.Last.Seq) {
            reply.Reason = city.Last.Reason;
            reply.Events = city.Last.Events;
        }
    } else if (envelope.Seq > last + 1) {
        // The counter stays where it is, so the client can still send the number that is missing.
        reply.Reason = "sequence_gap";
    } else {
        std::vector<Engine::Json::Value> events;
        const std::optional<std::string> reason =
            envelope.CatalogVersion != data.Catalog.Version
                ? std::optional<std::string>("catalog_outdated")
                : Commands::Apply(city, data, *envelope.Command, events);
        // A refused command uses up its number too, an outdated catalog included. Sending it again
        // gives the same refusal, and the next command takes the next number.
        city.State.LastCommandSeq = envelope.Seq;
        // Copies the events, so it has to come before they are moved into the reply.
        city.Last = {.Seq = envelope.Seq, .Reason = reason, .Events = events};
        reply.Reason = reason;
        reply.Events = std::move(events);
    }
    // Built after the command so that it shows its effect. The assignment overwrites Ok along with
    // the rest of the city part, which is why Ok is set only afterwards.
    static_cast<Sdk::CityReply&>(reply) = world.ReplyFor(city, now);
    reply.Ok = !reply.Reason;
    reply.Seq = envelope.Seq;
    reply.CatalogVersion = data.Catalog.Version;
    Send(res, reply);
}

void StandInService::Impl::FinishTimers(const httplib::Request& req, httplib::Response& res, int64_t now) {
    City& city = HomeCity(req, now);
    const auto body = Body<Sdk::FinishTimersRequest>(req);
    if (body.Scope == "all") {
        // The minimum leaves a job that is already due at its earlier time: with now at 5000, an
        // end at 4000 stays and one at 9000 becomes 5000.
        for (Sdk::Job& job : city.State.Jobs) job.EndsAt = std::min(job.EndsAt, now);
        world.DeliverNow(city, now);
    } else if (body.Scope == "building") {
        // Also makes sure that an id is present; without one, the comparison below would match
        // jobs that have no instance.
        if (!body.InstanceId || !city.State.FindPlacement(*body.InstanceId)) throw Refusal{404, "unknown_instance"};
        for (Sdk::Job& job : city.State.Jobs)
            if (job.InstanceId == body.InstanceId) job.EndsAt = std::min(job.EndsAt, now);
    } else {
        throw Refusal{400, "invalid_scope"};
    }
    Economy::Advance(city, data, now);
    Send(res, world.ReplyFor(city, now));
}

// The data file is loaded here, so a bad one throws from the constructor and not from Start.
StandInService::StandInService(ServiceOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// A std::thread destroyed while still joinable ends the program, so the server is stopped first.
StandInService::~StandInService() { Stop(); }

int StandInService::Start(int port) {
    if (impl_->thread.joinable()) throw std::runtime_error("the stand-in service is already running");
    auto& server = impl_->server;
    // Port 0 lets the system pick a free port. Binding happens on the caller's thread, so a port
    // in use is thrown from here and not lost on the server's thread.
    const int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("the stand-in service cannot listen on 127.0.0.1:" + std::to_string(port));
    impl_->port = bound;
    impl_->thread = std::thread([&server] { server.listen_after_bind(); });
    // stop() is ignored until the server runs.
    while (!server.is_running()) std::this_thread::yield();
    return bound;
}

void StandInService::Stop() {
    // Makes a second call, or one without a Start before it, do nothing.
    if (!impl_->thread.joinable()) return;
    impl_->server.stop();
    // Waits until the server has left its loop, after which no handler uses the world any more.
    impl_->thread.join();
}

// Zero before the first Start; after Stop it keeps the last port.
int StandInService::Port() const { return impl_->port; }

}  // namespace Fernvale::StandIn
