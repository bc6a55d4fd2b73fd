#pragma once
// Sign-in accounts and their sessions, in memory. Passwords are kept only as salted, iterated
// hashes (PBKDF2 with HMAC-SHA-256); session tokens are random and never logged.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Fernvale::StandIn {

struct AccountOptions {
    std::string TokenPrefix{};      // every session token begins with it
    int32_t PasswordIterations = 0;
    int64_t SessionLifetimeMs = 0;  // a token stops working this long after sign-in
    int32_t MaxFailedLogins = 0;    // failures within FailureWindowMs before sign-in pauses
    int64_t FailureWindowMs = 0;
};

// What a sign-in attempt came to.
enum class SignIn {
    Ok,
    InvalidRegistration,  // an e-mail or password the service does not take
    EmailTaken,
    InvalidCredentials,
    RateLimited,
};

struct SignInResult {
    SignIn Status = SignIn::InvalidCredentials;
    int32_t AccountId = 0;
    std::string Token{};
};

class Accounts {
public:
    explicit Accounts(AccountOptions options);

    // E-mail addresses compare without regard to ASCII case; the password must be 8 to 256
    // characters.
    SignInResult Register(std::string_view email, std::string_view password, int64_t now);
    SignInResult Login(std::string_view email, std::string_view password, int64_t now);
    // The account of a live session token, or none (also for an expired one).
    std::optional<int32_t> Authenticate(std::string_view token, int64_t now);
    void Logout(std::string_view token);
    const std::string& EmailOf(int32_t accountId) const;

private:
    struct Account {
        std::string Email{};
        std::vector<unsigned char> Salt{};
        std::vector<unsigned char> Hash{};
    };
    struct Session {
        int32_t AccountId = 0;
        int64_t ExpiresAt = 0;
    };
    struct Failures {
        int32_t Count = 0;
        int64_t Since = 0;
    };

    std::vector<unsigned char> HashOf(std::string_view password, const std::vector<unsigned char>& salt) const;
    SignInResult Open(int32_t accountId, int64_t now);

    AccountOptions options_;
    std::vector<Account> accounts_;                      // account id n at n - 1
    std::unordered_map<std::string, int32_t> byEmail_;   // lower-case e-mail → id
    std::unordered_map<std::string, Session> sessions_;  // token → session
    std::unordered_map<std::string, Failures> failures_;  // lower-case e-mail → recent failed logins
};

}  // namespace Fernvale::StandIn
