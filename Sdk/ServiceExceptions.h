#pragma once
// The game service's failures that the interface tells apart by their kind. None carries a token
// or a password.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "Sdk/ServiceRecords.h"

namespace Fernvale::Sdk {

// The game service answered 401: the session token is no longer accepted.
class FernvaleAuthException : public std::runtime_error {
public:
    FernvaleAuthException() : std::runtime_error("The Fernvale API rejected the credentials.") {}
};

// The game service answered 426 with "update_required": this build is too old.
class FernvaleUpdateException : public std::runtime_error {
public:
    explicit FernvaleUpdateException(std::shared_ptr<const ClientReleaseReply> release)
        : std::runtime_error("A Fernvale update is required."), release_(std::move(release)) {}
    // The release read from the 426 reply.
    const std::shared_ptr<const ClientReleaseReply>& Release() const { return release_; }

private:
    std::shared_ptr<const ClientReleaseReply> release_;
};

// A sign-in route failed; the message is the sentence the player sees.
class FernvaleAccountException : public std::runtime_error {
public:
    FernvaleAccountException(std::string error, int32_t statusCode, const std::string& message)
        : std::runtime_error(message), error_(std::move(error)), statusCode_(statusCode) {}
    // A short code: "invalid_credentials", "session_expired", "email_taken", "rate_limited",
    // "server_unavailable", "invalid_registration" or "invalid_reply".
    const std::string& Error() const { return error_; }
    // The HTTP status that caused it (502 for a reply that is not a valid session).
    int32_t StatusCode() const { return statusCode_; }

private:
    std::string error_;
    int32_t statusCode_;
};

}  // namespace Fernvale::Sdk
