#pragma once
// The signed-in account of the process: the session token the game service issued, the player's
// e-mail address, the service address the token belongs to, and a one-shot message telling the
// main menu why the last session ended. It outlives scene loads, and restarts through the secure
// store. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Client/IAccountSessionStore.h"
#include "Engine/Net/Uri.h"
#include "Sdk/AuthRecords.h"

namespace Fernvale::Client {

class AccountSession {
public:
    AccountSession() = delete;

    // The start-up hook: the platform's store, then the valid account it holds, if any; no message.
    static void Reset();
    // The same over another store.
    static void Reset(std::shared_ptr<IAccountSessionStore> store);

    // Keeps a newly signed-in account and saves it. A reply without a valid token and user throws
    // ArgumentException ("A valid signed-in account is required.", "reply"), and a refused address
    // throws as FernvaleAuthClient::NormalizeBaseUrl does; either way nothing changes.
    static void SignIn(const Sdk::AuthReply& reply, const Engine::Net::Uri& baseUrl);
    // The token when signed in for that service address; none otherwise. The address is
    // normalised only while signed in, and a refused one then throws as NormalizeBaseUrl does.
    static std::optional<std::string> TokenFor(const Engine::Net::Uri& baseUrl);
    // Forgets the account, deletes the saved record and keeps the reason as the message (none
    // clears a pending one).
    static void Clear(std::optional<std::string> reason);
    // The message, which is cleared.
    static std::optional<std::string> ConsumeMessage();

    static bool IsSignedIn() { return token_.has_value() && baseUrl_.has_value(); }
    static const std::optional<std::string>& Email() { return email_; }
    // The normalised address the token belongs to.
    static const std::optional<Engine::Net::Uri>& BaseUrl() { return baseUrl_; }

private:
    struct StoredAccountSession;

    static void Persist();
    static void Restore();
    static void ResetMemory();

    inline static std::optional<std::string> token_;
    inline static std::optional<std::string> message_;
    inline static std::shared_ptr<IAccountSessionStore> store_;
    inline static std::optional<std::string> email_;
    inline static std::optional<Engine::Net::Uri> baseUrl_;
};

}  // namespace Fernvale::Client
