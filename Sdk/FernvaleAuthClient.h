#pragma once
// The sign-in client: signs the player in or up with e-mail and password, checks a stored session
// token and signs out, against the "v1/auth/" routes under the game service's address. Every
// failure status becomes a FernvaleAccountException carrying a code and the player's sentence;
// a success reply that is not a valid session fails as "invalid_reply" (status 502). A success
// reply that is not JSON fails with Engine::Json::JsonException; time-outs (30 s), cancellation
// and transport failures as the HTTP layer reports them. Redirects are never followed.
//
// Each operation continues on the thread that completes its transfer; the client keeps no state
// but its HTTP client, so operations may run at once, and Dispose aborts them (they fail with
// OperationCanceled).
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "Engine/Async/Task.h"
#include "Engine/Net/HttpClient.h"
#include "Engine/Net/Uri.h"
#include "Sdk/AuthRecords.h"
#include "Sdk/ServiceExceptions.h"

namespace Fernvale::Sdk {

namespace Detail {
class ServiceHttp;
}

class FernvaleAuthClient {
public:
    // Every session token the service issues begins with this (configuration).
    static constexpr std::string_view SessionTokenPrefix = "fvses_";
    static constexpr std::chrono::milliseconds Timeout = std::chrono::seconds(30);

    // Not null or white space, and beginning with SessionTokenPrefix (compared byte for byte).
    static bool IsValidSessionToken(const std::optional<std::string>& token);

    // The one rule for an acceptable service address: "https", or "http" on a loopback host, with
    // no user information, query or fragment. Answers it unchanged when its path ends in "/", else
    // with "/" appended. Anything else fails with ArgumentException ("The sign-in server must use
    // HTTPS (or HTTP on localhost).", "baseUrl").
    static Engine::Net::Uri NormalizeBaseUrl(const Engine::Net::Uri& baseUrl);

    // Normalises the address first, so a bad one fails here. Without a handler, the game-service
    // client's default handler.
    explicit FernvaleAuthClient(const Engine::Net::Uri& baseUrl, std::shared_ptr<Engine::Net::IHttpHandler> handler = nullptr);
    ~FernvaleAuthClient();
    FernvaleAuthClient(const FernvaleAuthClient&) = delete;
    FernvaleAuthClient& operator=(const FernvaleAuthClient&) = delete;

    // The e-mail is sent with white space trimmed from both ends, the password exactly as given.
    Engine::Task<AuthReply> LoginAsync(std::optional<std::string> email, std::optional<std::string> password,
                                       std::stop_token token = {});
    Engine::Task<AuthReply> RegisterAsync(std::optional<std::string> email, std::optional<std::string> password,
                                          std::stop_token token = {});
    // Whether the token is still accepted. A null, empty or blank token fails with
    // ArgumentException ("A session token is required.", "bearerToken"), nothing sent.
    Engine::Task<AuthUser> GetUserAsync(std::optional<std::string> bearerToken, std::stop_token token = {});
    // Ends the session on the service; the same token rule.
    Engine::Task<void> LogoutAsync(std::optional<std::string> bearerToken, std::stop_token token = {});

    // Aborts the operations in flight. Idempotent.
    void Dispose();

private:
    // Shared with the operations in flight, which never refer to the client itself.
    std::shared_ptr<Detail::ServiceHttp> http_;
};

}  // namespace Fernvale::Sdk
