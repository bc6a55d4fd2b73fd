/*
 * Registers and signs in accounts kept in memory. Register and Login both end in Open, which
 * issues a random token and stores its session; Authenticate maps that token back to an account id
 * until it expires or Logout removes it. Addresses are lower-cased before they are looked up, so
 * byEmail_ and failures_ share one key. The current time comes in from the caller, in
 * milliseconds.
 */
#include "Tools/StandInService/Accounts.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <stdexcept>

#include "Engine/Core/Utf8.h"

namespace Fernvale::StandIn {
namespace {

constexpr size_t SaltBytes = 16;
constexpr size_t HashBytes = 32;
constexpr size_t TokenBytes = 24;

std::vector<unsigned char> RandomBytes(size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(count)) != 1) throw std::runtime_error("no random bytes");
    return bytes;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (const unsigned char b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// One "@" between a non-empty local part and a dotted domain, nothing that is white space or a
// control character, and no longer than an address can be.
bool IsEmail(std::string_view email) {
    if (email.size() > 254) return false;
    if (std::ranges::any_of(email, [](unsigned char c) { return c <= ' ' || c == 127; })) return false;
    const size_t at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view domain = email.substr(at + 1);
    const size_t dot = domain.find('.');
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

bool IsPassword(std::string_view password) {
    // Counts code points, not bytes: eight characters of four bytes each make 8, not 32.
    const size_t length = Engine::Utf8::CodePointCount(password);
    return Engine::Utf8::IsValid(password) && length >= 8 && length <= 256;
}

}  // namespace

Accounts::Accounts(AccountOptions options) : options_(std::move(options)) {}

// The iteration count is not stored with an account, so a kept hash can be matched only while the
// option holds the same value.
std::vector<unsigned char> Accounts::HashOf(std::string_view password, const std::vector<unsigned char>& salt) const {
    std::vector<unsigned char> hash(HashBytes);
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                          options_.PasswordIterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
        throw std::runtime_error("password hashing failed");
    return hash;
}

// The 24 random bytes give 48 hex digits after the prefix. Earlier sessions of the account stay
// open.
SignInResult Accounts::Open(int32_t accountId, int64_t now) {
    std::string token = options_.TokenPrefix + Hex(RandomBytes(TokenBytes));
    sessions_[token] = {.AccountId = accountId, .ExpiresAt = now + options_.SessionLifetimeMs};
    return {.Status = SignIn::Ok, .AccountId = accountId, .Token = std::move(token)};
}

SignInResult Accounts::Register(std::string_view email, std::string_view password, int64_t now) {
    if (!IsEmail(email) || !IsPassword(password)) return {.Status = SignIn::InvalidRegistration};
    const std::string key = Engine::Utf8::ToLowerAscii(email);
    if (byEmail_.contains(key)) return {.Status = SignIn::EmailTaken};
    Account account{.Email = std::string(email), .Salt = RandomBytes(SaltBytes)};
    account.Hash = HashOf(password, account.Salt);
    accounts_.push_back(std::move(account));
    // Ids start at 1 and follow the position in accounts_, so that list must not be reordered or
    // erased from.
    const auto id = static_cast<int32_t>(accounts_.size());
    byEmail_.emplace(key, id);
    return Open(id, now);
}

SignInResult Accounts::Login(std::string_view email, std::string_view password, int64_t now) {
    const std::string key = Engine::Utf8::ToLowerAscii(email);
    Failures& failures = failures_[key];
    // The window opens with the first failure.
    if (failures.Count == 0 || now - failures.Since > options_.FailureWindowMs) failures = {.Count = 0, .Since = now};
    // Tested before the password is hashed, so during the pause even the right password is
    // refused. Refused attempts are not counted and do not extend the window.
    if (failures.Count >= options_.MaxFailedLogins) return {.Status = SignIn::RateLimited};

    const auto found = byEmail_.find(key);
    if (found != byEmail_.end()) {
        const Account& account = accounts_[size_t(found->second - 1)];
        const std::vector<unsigned char> hash = HashOf(password, account.Salt);
        // Compares in a time that does not depend on where the bytes differ; both hashes are
        // HashBytes long.
        if (CRYPTO_memcmp(hash.data(), account.Hash.data(), hash.size()) == 0) {
            // This ends the life of the failures reference, which must not be used afterwards.
            failures_.erase(key);
            return Open(found->second, now);
        }
    }
    // An unknown address and a wrong password both count as a failure and get the same status.
    ++failures.Count;
    return {.Status = SignIn::InvalidCredentials};
}

std::optional<int32_t> Accounts::Authenticate(std::string_view token, int64_t now) {
    const auto found = sessions_.find(std::string(token));
    if (found == sessions_.end()) return std::nullopt;
    // A session is over at ExpiresAt itself and is dropped when its token is next presented.
    if (now >= found->second.ExpiresAt) {
        sessions_.erase(found);
        return std::nullopt;
    }
    return found->second.AccountId;
}

void Accounts::Logout(std::string_view token) { sessions_.erase(std::string(token)); }

// An id that was not handed out, 0 included, throws std::out_of_range. The reference may dangle
// once another account is registered.
const std::string& Accounts::EmailOf(int32_t accountId) const { return accounts_.at(size_t(accountId - 1)).Email; }

}  // namespace Fernvale::StandIn
