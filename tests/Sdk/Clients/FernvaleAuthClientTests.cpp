/*
 * Checks the sign-in client from its address rules to its transfer settings. Most tests script a
 * reply for a route on a local server, make the call, and then inspect either the result or the
 * failure held by the returned task. The requests the server has recorded show what was sent, and
 * that refused calls sent nothing. Replies must be scripted before the call that uses them. The
 * last test replaces the network with a handler completed by hand, so that the timeout and
 * redirect settings can be read.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Core/Exceptions.h"
#include "Engine/Json/Json.h"
#include "Sdk/FernvaleAuthClient.h"
#include "ServiceFixture.h"

namespace {

using namespace Fernvale::Sdk;
using namespace Fernvale::Sdk::Testing;
using Engine::Net::Uri;

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// A valid session reply: the token has the required prefix, the user id is positive and the email
// is not blank. The refused replies further down each break one of these points.
const std::string kSession = R"({"token":"fvses_t0k3n","user":{"id":7,"email":"ada@example.test"}})";

TEST(FernvaleAuthClientAddress, AcceptsHttpsOrLoopbackHttpWithoutExtrasAndEndsThePathInASlash) {
    struct Case {
        std::string address;
        std::optional<std::string> normalized;  // none: refused
    };
    const Case cases[] = {
        {"https://h.example/api", "https://h.example/api/"},
        {"HTTPS://H.Example:443", "https://h.example/"},
        {"https://h.example/api/", "https://h.example/api/"},
        {"http://localhost:8787", "http://localhost:8787/"},
        {"http://127.0.0.1/", "http://127.0.0.1/"},
        {"http://127.9.8.7/x", "http://127.9.8.7/x/"},
        {"http://[::1]:8787/", "http://[::1]:8787/"},
        {"http://example.com/", std::nullopt},
        {"http://localhost.evil.example/", std::nullopt},
        {"http://128.0.0.1/", std::nullopt},
        {"ftp://h.example/", std::nullopt},
        {"https://h.example/?q=1", std::nullopt},
        {"https://h.example/?", std::nullopt},
        {"https://h.example/#f", std::nullopt},
        {"https://player@h.example/", std::nullopt},
        {"http://localhost@example.com/", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const Uri address = Uri::Parse(c.address);
        if (c.normalized) {
            EXPECT_EQ(FernvaleAuthClient::NormalizeBaseUrl(address).ToString(), *c.normalized);
            continue;
        }
        // Caught by hand rather than with EXPECT_THROW, because the message and the parameter name
        // are checked too. Reaching the line after the call means that the address was accepted.
        try {
            FernvaleAuthClient::NormalizeBaseUrl(address);
            ADD_FAILURE() << "accepted";
        } catch (const Engine::ArgumentException& e) {
            EXPECT_EQ(e.Message(), "The sign-in server must use HTTPS (or HTTP on localhost).");
            EXPECT_EQ(e.ParamName(), "baseUrl");
        }
    }
    // An address already in normal form comes back equal, so normalising twice does no harm.
    const Uri slashed = Uri::Parse("https://h.example/api/");
    EXPECT_EQ(FernvaleAuthClient::NormalizeBaseUrl(slashed), slashed);
    EXPECT_THROW(FernvaleAuthClient(Uri::Parse("http://example.com/")), Engine::ArgumentException)
        << "the constructor normalises first";
}

TEST(FernvaleAuthClientToken, IsASessionTokenOnlyWithThePrefix) {
    // Checked at compile time: six characters including the final underscore, which is why "fvses"
    // without it is refused below.
    static_assert(FernvaleAuthClient::SessionTokenPrefix.size() == 6 && FernvaleAuthClient::SessionTokenPrefix.back() == '_');
    EXPECT_TRUE(FernvaleAuthClient::IsValidSessionToken("fvses_abc"));
    // The prefix alone is enough. The check looks at nothing after it, so passing does not mean
    // that the server knows the token.
    EXPECT_TRUE(FernvaleAuthClient::IsValidSessionToken("fvses_"));
    // The comparison respects case and does not trim, so an upper-case prefix or a leading space
    // fails.
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>("  \t"),
          std::optional<std::string>("FVSES_abc"), std::optional<std::string>(" fvses_abc"),
          std::optional<std::string>("fvses"), std::optional<std::string>("abc")})
        EXPECT_FALSE(FernvaleAuthClient::IsValidSessionToken(token)) << token.value_or("(null)");
}

class FernvaleAuthClientTest : public ::testing::Test {
protected:
    // Must be declared before the client, whose initializer asks the server for its address.
    // Members are destroyed in reverse order, so the client goes before the server it talks to.
    ScriptedServer server;
    FernvaleAuthClient client{server.BaseUrl()};
};

TEST_F(FernvaleAuthClientTest, TurnsEveryFailureStatusIntoACodeAndTheSentenceForThePlayer) {
    const std::map<std::string, std::string> sentences = {
        {"invalid_credentials", "That email and password didn't match. Please try again."},
        {"session_expired", "Your session has expired. Please sign in again."},
        {"email_taken", "An account with that email already exists. Try signing in."},
        {"rate_limited", "Too many attempts. Please wait a moment and try again."},
        {"server_unavailable", "The sign-in server is unavailable. Please try again."},
        {"invalid_registration", "Use a valid email and a password between 8 and 256 characters."},
    };
    struct Case {
        std::string action;
        int status;
        std::string code;
    };
    // The code depends on the action as well as the status: 401 means wrong credentials for a
    // login but an expired session elsewhere. 409, 429 and the 5xx statuses shown do not look at
    // the action. What is left, such as 404, 422 or a redirect, falls to "invalid_registration",
    // even for actions other than registering.
    const Case cases[] = {
        {"login", 400, "invalid_credentials"},  {"login", 401, "invalid_credentials"},
        {"register", 401, "session_expired"},   {"me", 401, "session_expired"},
        {"logout", 401, "session_expired"},     {"register", 400, "invalid_registration"},
        {"login", 409, "email_taken"},          {"register", 409, "email_taken"},
        {"me", 429, "rate_limited"},            {"login", 500, "server_unavailable"},
        {"logout", 503, "server_unavailable"},  {"me", 404, "invalid_registration"},
        {"login", 302, "invalid_registration"}, {"register", 422, "invalid_registration"},
    };
    using Failure = Caught<FernvaleAccountException>;
    // Held as functions so that each request starts only when its row runs, after the reply has
    // been scripted.
    const std::map<std::string, std::function<Failure()>> calls = {
        {"login", [&] { return FailureOf<FernvaleAccountException>(client.LoginAsync("ada@example.test", "password1")); }},
        {"register",
         [&] { return FailureOf<FernvaleAccountException>(client.RegisterAsync("ada@example.test", "password1")); }},
        {"me", [&] { return FailureOf<FernvaleAccountException>(client.GetUserAsync("fvses_abc")); }},
        {"logout", [&] { return FailureOf<FernvaleAccountException>(client.LogoutAsync("fvses_abc")); }},
    };
    const std::map<std::string, std::string> routes = {
        {"login", "POST v1/auth/login"}, {"register", "POST v1/auth/register"},
        {"me", "GET v1/auth/me"},        {"logout", "POST v1/auth/logout"},
    };
    size_t sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action + " " + std::to_string(c.status));
        // The body is a valid session even for failures, so the status alone must decide. The 302
        // also names a location on the same server, where a followed redirect would show up as
        // another request.
        server.Script(routes.at(c.action), {c.status, kSession, std::nullopt,
                                            c.status == 302 ? std::optional<std::string>("/api/v1/auth/me") : std::nullopt});
        const Failure failure = calls.at(c.action)();
        EXPECT_EQ(failure->Error(), c.code);
        EXPECT_EQ(failure->StatusCode(), c.status);
        EXPECT_EQ(failure->what(), sentences.at(c.code));
        // The recorded requests add up over the loop, so the count must grow by exactly one per
        // row.
        EXPECT_EQ(server.Requests().size(), ++sent) << "a redirect is not followed";
    }
}

TEST_F(FernvaleAuthClientTest, SendsTheCredentialsAndTheTokenAsTheRoutesExpect) {
    server.Script("POST v1/auth/login", {200, kSession});
    // Registering replies with 201, which must count as success just like 200.
    server.Script("POST v1/auth/register", {201, kSession});
    server.Script("GET v1/auth/me", {200, R"({"id":7,"email":"ada@example.test"})"});
    // The logout reply is deliberately not JSON: the client must succeed without parsing it.
    server.Script("POST v1/auth/logout", {200, "signed out, not JSON"});

    // Whitespace around the email is trimmed, but the password must arrive unchanged, since spaces
    // can be part of it. The body expected below shows both.
    const AuthReply login = Await(client.LoginAsync("  ada@example.test\t", " pass word  "));
    EXPECT_EQ(login.Token, "fvses_t0k3n");
    ASSERT_TRUE(login.User);
    EXPECT_EQ(login.User->Id, 7);
    EXPECT_EQ(login.User->Email, "ada@example.test");
    // Missing values are not refused by the client; they are sent as JSON null for the server to
    // judge.
    const AuthReply registered = Await(client.RegisterAsync(std::nullopt, std::nullopt));
    EXPECT_EQ(registered.Token, "fvses_t0k3n");
    EXPECT_EQ(Await(client.GetUserAsync("fvses_abc")).Id, 7);
    Await(client.LogoutAsync("fvses_abc"));

    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].route, "POST v1/auth/login");
    EXPECT_EQ(seen[0].body, R"({"email":"ada@example.test","password":" pass word  "})");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/json; charset=utf-8");
    // A login has no session yet, so it must carry no token.
    EXPECT_EQ(seen[0].Header("Authorization"), std::nullopt);
    EXPECT_EQ(seen[1].route, "POST v1/auth/register");
    EXPECT_EQ(seen[1].body, R"({"email":null,"password":null})");
    EXPECT_EQ(seen[2].route, "GET v1/auth/me");
    EXPECT_EQ(seen[2].Header("Authorization"), "Bearer fvses_abc");
    EXPECT_EQ(seen[2].body, "");
    EXPECT_EQ(seen[3].route, "POST v1/auth/logout");
    EXPECT_EQ(seen[3].Header("Authorization"), "Bearer fvses_abc");
    // The logout request is a POST without content, so it must not announce a content type.
    EXPECT_EQ(seen[3].Header("Content-Type"), std::nullopt);
}

TEST_F(FernvaleAuthClientTest, RefusesSuccessRepliesThatAreNotAValidSession) {
    // The rows cover a wrong or blank token, a missing token or user, ids that are zero or
    // negative, and a blank or missing email. An empty body and a JSON null are treated the same
    // way.
    const std::string invalidReplies[] = {
        R"({"token":"abc_t0k3n","user":{"id":7,"email":"ada@example.test"}})",
        R"({"token":"  ","user":{"id":7,"email":"ada@example.test"}})",
        R"({"user":{"id":7,"email":"ada@example.test"}})",
        R"({"token":"fvses_t0k3n"})",
        R"({"token":"fvses_t0k3n","user":null})",
        R"({"token":"fvses_t0k3n","user":{"id":0,"email":"ada@example.test"}})",
        R"({"token":"fvses_t0k3n","user":{"id":-3,"email":"ada@example.test"}})",
        R"({"token":"fvses_t0k3n","user":{"id":7,"email":" "}})",
        R"({"token":"fvses_t0k3n","user":{"id":7}})",
        "",
        "null",
    };
    for (const auto& body : invalidReplies) {
        SCOPED_TRACE(body);
        server.Script("POST v1/auth/login", {200, body});
        const auto failure = FailureOf<FernvaleAccountException>(client.LoginAsync("ada@example.test", "password1"));
        EXPECT_EQ(failure->Error(), "invalid_reply");
        // The server answered 200. The client reports 502, the status for a bad reply from
        // upstream, so that callers do not see a success status on a failure.
        EXPECT_EQ(failure->StatusCode(), 502);
        EXPECT_STREQ(failure->what(), "The sign-in server returned an unexpected response. Please try again.");
    }
    // The user route returns the user without a session around it, and the same rules for id and
    // email apply.
    for (const std::string& body : std::vector<std::string>{R"({"id":0,"email":"ada@example.test"})", R"({"id":7,"email":null})", "{}"}) {
        SCOPED_TRACE(body);
        server.Script("GET v1/auth/me", {200, body});
        EXPECT_EQ(FailureOf<FernvaleAccountException>(client.GetUserAsync("fvses_abc"))->Error(), "invalid_reply");
    }
    // A reply that is not JSON at all, or of the wrong types, is the JSON reader's failure.
    for (const std::string& body : std::vector<std::string>{"<html>ok</html>", R"({"token":5})", R"({"token":"fvses_x","user":{"id":"7"}})"}) {
        SCOPED_TRACE(body);
        server.Script("POST v1/auth/login", {200, body});
        const auto failure = FailureOf<Engine::Json::JsonException>(client.LoginAsync("ada@example.test", "password1"));
        // The third body holds a token before the value of the wrong type. The parse error must
        // not repeat it, since such messages may end up in logs.
        EXPECT_FALSE(Contains(failure->what(), "fvses_x"));
    }
}

TEST_F(FernvaleAuthClientTest, RequiresATokenForTheTokenRoutesAndSendsNothingWithout) {
    for (const std::optional<std::string>& token :
         {std::optional<std::string>(), std::optional<std::string>(""), std::optional<std::string>(" \t\n")}) {
        SCOPED_TRACE(token.value_or("(null)"));
        const auto user = client.GetUserAsync(token);
        const auto logout = client.LogoutAsync(token);
        // Checked before anything waits on the tasks: the calls themselves do not throw, and the
        // failure is already in the task when they return.
        ASSERT_TRUE(user.IsFaulted() && logout.IsFaulted()) << "failed inside the task, at once";
        for (const auto& failure : {FailureOf<Engine::ArgumentException>(user), FailureOf<Engine::ArgumentException>(logout)}) {
            EXPECT_EQ(failure->Message(), "A session token is required.");
            EXPECT_EQ(failure->ParamName(), "bearerToken");
        }
    }
    // A line break would end the Authorization header and let the rest of the token start a header
    // of its own. The token is refused as an argument, and the error text must not repeat it.
    const auto split = FailureOf<Engine::ArgumentException>(client.GetUserAsync("fvses_abc\r\nX-Injected: 1"));
    EXPECT_EQ(split->ParamName(), "bearerToken");
    EXPECT_FALSE(Contains(split->what(), "fvses_abc"));
    // Covers all the calls above, so the checks must run before a request is made.
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(FernvaleAuthClientTest, DisposingMidSignInCancelsIt) {
    server.Script("POST v1/auth/login", {200, kSession});
    // Held before the call, so that the reply cannot arrive before the client is destroyed.
    server.Hold({"POST v1/auth/login"});
    auto owned = std::make_unique<FernvaleAuthClient>(server.BaseUrl());
    const auto login = owned->LoginAsync("ada@example.test", "password1");
    // Waits until the request has reached the server. Without this the client might be destroyed
    // before sending anything, and the test would not cover a sign-in under way.
    ASSERT_TRUE(server.WaitHeld(1));
    owned.reset();
    // The task outlives the client and must end as cancelled rather than stay pending. The server
    // is released only afterwards, so the held reply cannot be what ended it.
    EXPECT_NO_THROW(FailureOf<Engine::OperationCanceled>(login));
    server.Release();

    client.Dispose();
    // A call made after disposal fails as an invalid operation, in contrast to the cancellation of
    // a call already running.
    EXPECT_NO_THROW(FailureOf<Engine::InvalidOperationException>(client.LoginAsync("ada@example.test", "password1")));
}

TEST(FernvaleAuthClientTransfer, WaitsThirtySecondsAndNeverFollowsARedirect) {
    const auto handler = std::make_shared<ManualHandler>();
    // The base address has no final slash. It has to be added before the route is resolved, or
    // "api" would be replaced by the route instead of being kept in front of it, as the full
    // address below shows.
    FernvaleAuthClient client(Uri::Parse("https://sign-in.example/api"), handler);
    const auto user = client.GetUserAsync("fvses_abc");
    // Guards the access to the first transfer, and shows that the request was started without
    // waiting on the task.
    ASSERT_EQ(handler->Count(), 1u);
    const auto transfer = handler->Transfer(0);
    EXPECT_EQ(transfer.timeout, std::chrono::seconds(30));
    EXPECT_FALSE(transfer.followRedirects);
    EXPECT_EQ(transfer.uri.ToString(), "https://sign-in.example/api/v1/auth/me");
    // Nothing answers by itself here, so the reply must be given before Await, which would
    // otherwise have nothing to wait for.
    handler->Complete(0, Engine::Net::HttpResponse(200, std::nullopt, R"({"id":3,"email":"b@example.test"})"));
    EXPECT_EQ(Await(user).Email, "b@example.test");
}

}  // namespace
