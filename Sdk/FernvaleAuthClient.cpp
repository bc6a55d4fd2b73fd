/*
 * Turns a sign-in call into one HTTP exchange and a checked result. The public methods pass the
 * shared HTTP client by value to the coroutines Credentials, User and Logout, which build the
 * request and hand it to Exchange; that sends it and turns a failure status into an account
 * failure. Credentials and User then parse the text and refuse a reply that lacks valid fields. As
 * the coroutines hold no reference to the client object, they can outlast it, and Dispose ends
 * them by closing the shared HTTP client.
 */
#include "Sdk/FernvaleAuthClient.h"

#include <utility>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Utf8.h"
#include "Engine/Json/Json.h"
#include "Sdk/FernvaleClient.h"
#include "Sdk/ServiceHttp.h"

namespace Fernvale::Sdk {

using Engine::Task;
using Engine::Net::HttpMethod;
using Engine::Net::HttpRequest;
using Engine::Net::HttpResponse;
using Engine::Net::Uri;

namespace {

using Detail::ServiceHttp;

// The order matters. A 401 for "login" means wrong credentials and must be caught before the
// general 401, which means an expired session. Likewise a 400 gives invalid_credentials for
// "login" but falls to the last line for "register".
FernvaleAccountException AccountFailure(std::string_view action, int status) {
    if (action == "login" && (status == 400 || status == 401))
        return {"invalid_credentials", status, "That email and password didn't match. Please try again."};
    if (status == 401) return {"session_expired", status, "Your session has expired. Please sign in again."};
    if (status == 409) return {"email_taken", status, "An account with that email already exists. Try signing in."};
    if (status == 429) return {"rate_limited", status, "Too many attempts. Please wait a moment and try again."};
    if (status >= 500) return {"server_unavailable", status, "The sign-in server is unavailable. Please try again."};
    return {"invalid_registration", status, "Use a valid email and a password between 8 and 256 characters."};
}

// The 502 is set here, not received: the service answered with success, but the body failed the
// checks.
FernvaleAccountException InvalidReply() {
    return {"invalid_reply", 502, "The sign-in server returned an unexpected response. Please try again."};
}

bool IsValidUser(const AuthUser& user) { return user.Id > 0 && user.Email && !Engine::Utf8::IsNullOrWhiteSpace(*user.Email); }

HttpRequest Authorized(HttpMethod method, std::string path, const std::optional<std::string>& bearerToken) {
    if (!bearerToken || Engine::Utf8::IsNullOrWhiteSpace(*bearerToken))
        throw Engine::ArgumentException("A session token is required.", "bearerToken");
    HttpRequest request(method, std::move(path));
    Detail::AddHeader(request.headers, "Authorization", "Bearer " + *bearerToken, "bearerToken");
    return request;
}

// Sends the request and answers the reply's text for a success status; any other status fails
// with the account failure for the action. Refers to nothing but the HTTP client it was given.
Task<std::string> Exchange(std::shared_ptr<ServiceHttp> http, HttpRequest request, std::string action, std::stop_token token) {
    Task<HttpResponse> sending = http->SendAsync(std::move(request), std::move(token));
    const HttpResponse response = co_await sending.ContinueOnAnyThread();
    // A transfer can finish just as the client is closed; this keeps such a reply from being
    // delivered.
    http->ThrowIfClosed();
    if (!response.IsSuccessStatusCode()) throw AccountFailure(action, response.statusCode);
    co_return response.body;
}

Task<AuthReply> Credentials(std::shared_ptr<ServiceHttp> http, std::string action, std::optional<std::string> email,
                            std::optional<std::string> password, std::stop_token token) {
    CredentialsRequest body;
    if (email) body.Email = Engine::Utf8::Trim(*email);
    body.Password = std::move(password);
    // The action names the route and later picks the failure in AccountFailure, so a new action
    // needs a look there too.
    HttpRequest request(HttpMethod::Post, "v1/auth/" + action, Engine::Net::HttpContent::Json(Engine::Json::WriteText(body)));
    Task<std::string> exchange = Exchange(std::move(http), std::move(request), action, std::move(token));
    const std::string text = co_await exchange.ContinueOnAnyThread();
    const Reply<AuthReply> reply = Detail::ReadReply<AuthReply>(text);
    // The order guards each dereference: the reply is tested before its fields, and the user
    // before IsValidUser reads it.
    if (!reply || !FernvaleAuthClient::IsValidSessionToken(reply->Token) || !reply->User || !IsValidUser(*reply->User))
        throw InvalidReply();
    co_return *reply;
}

Task<AuthUser> User(std::shared_ptr<ServiceHttp> http, std::optional<std::string> bearerToken, std::stop_token token) {
    HttpRequest request = Authorized(HttpMethod::Get, "v1/auth/me", bearerToken);
    Task<std::string> exchange = Exchange(std::move(http), std::move(request), "me", std::move(token));
    const std::string text = co_await exchange.ContinueOnAnyThread();
    const Reply<AuthUser> user = Detail::ReadReply<AuthUser>(text);
    if (!user || !IsValidUser(*user)) throw InvalidReply();
    co_return *user;
}

Task<void> Logout(std::shared_ptr<ServiceHttp> http, std::optional<std::string> bearerToken, std::stop_token token) {
    HttpRequest request = Authorized(HttpMethod::Post, "v1/auth/logout", bearerToken);
    Task<std::string> exchange = Exchange(std::move(http), std::move(request), "logout", std::move(token));
    // Only the status counts: the reply's text is dropped unread, so an empty or non-JSON body
    // does not fail the sign-out.
    co_await exchange.ContinueOnAnyThread();
}

}  // namespace

// Tests the form alone; whether the service still accepts the token is learned by asking it, as
// GetUserAsync does.
bool FernvaleAuthClient::IsValidSessionToken(const std::optional<std::string>& token) {
    return token && !Engine::Utf8::IsNullOrWhiteSpace(*token) && token->starts_with(SessionTokenPrefix);
}

Uri FernvaleAuthClient::NormalizeBaseUrl(const Uri& baseUrl) {
    const bool secure = baseUrl.Scheme() == "https" || (baseUrl.Scheme() == "http" && baseUrl.IsLoopback());
    if (!secure || baseUrl.UserInfo() || baseUrl.Query() || baseUrl.Fragment())
        throw Engine::ArgumentException("The sign-in server must use HTTPS (or HTTP on localhost).", "baseUrl");
    // Routes such as v1/auth/login are relative, and standard URL resolution drops whatever
    // follows the last slash: a base path /game without its closing slash would lose game.
    if (baseUrl.Path().ends_with('/')) return baseUrl;
    // Appending to the whole text is right only because query and fragment were refused above; the
    // slash would otherwise land in them.
    return Uri::Parse(baseUrl.ToString() + "/");
}

FernvaleAuthClient::FernvaleAuthClient(const Uri& baseUrl, std::shared_ptr<Engine::Net::IHttpHandler> handler) {
    Engine::Net::HttpClientOptions options;
    options.baseAddress = NormalizeBaseUrl(baseUrl);
    options.timeout = Timeout;
    // The credentials never follow a redirect; a 3xx is a failure status like any other.
    options.followRedirects = false;
    http_ = std::make_shared<ServiceHttp>(std::make_unique<Engine::Net::HttpClient>(
        std::move(options), handler ? std::move(handler) : FernvaleClient::CreateDefaultHandler()));
}

FernvaleAuthClient::~FernvaleAuthClient() { Dispose(); }

// Closes the HTTP client but keeps the pointer, so later calls meet a closed client rather than
// null.
void FernvaleAuthClient::Dispose() { http_->Close(); }

Task<AuthReply> FernvaleAuthClient::LoginAsync(std::optional<std::string> email, std::optional<std::string> password,
                                               std::stop_token token) {
    return Credentials(http_, "login", std::move(email), std::move(password), std::move(token));
}

Task<AuthReply> FernvaleAuthClient::RegisterAsync(std::optional<std::string> email, std::optional<std::string> password,
                                                  std::stop_token token) {
    return Credentials(http_, "register", std::move(email), std::move(password), std::move(token));
}

Task<AuthUser> FernvaleAuthClient::GetUserAsync(std::optional<std::string> bearerToken, std::stop_token token) {
    return User(http_, std::move(bearerToken), std::move(token));
}

Task<void> FernvaleAuthClient::LogoutAsync(std::optional<std::string> bearerToken, std::stop_token token) {
    return Logout(http_, std::move(bearerToken), std::move(token));
}

}  // namespace Fernvale::Sdk
