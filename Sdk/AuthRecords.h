#pragma once
// The records of the sign-in routes ("v1/auth/..."). Wire conventions: Sdk/Wire.h.
#include <cstdint>
#include <optional>
#include <string>

namespace Fernvale::Sdk {

// A signed-in account.
struct AuthUser {
    int32_t Id = 0;  // valid only above 0
    std::optional<std::string> Email{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("id", self.Id);
        io("email", self.Email);
    }
};

// The answer of a sign-in or a registration.
struct AuthReply {
    std::optional<std::string> Token{};  // the session token
    std::optional<AuthUser> User{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("token", self.Token);
        io("user", self.User);
    }
};

// The body of "v1/auth/login" and "v1/auth/register".
struct CredentialsRequest {
    std::optional<std::string> Email{};
    std::optional<std::string> Password{};
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("email", self.Email);
        io("password", self.Password);
    }
};

}  // namespace Fernvale::Sdk
