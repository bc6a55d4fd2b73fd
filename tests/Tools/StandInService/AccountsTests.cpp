/*
 * Exercises registration, sign-in, session lifetime and the pause after failed sign-ins on an
 * in-memory account store. Each call that depends on time takes it as a millisecond argument, so
 * expiry and waiting are tested by passing later numbers. Registering and logging in both hand out
 * a token, which Authenticate turns back into the account id until it expires or is logged out.
 */
#include <gtest/gtest.h>

#include "Tools/StandInService/Accounts.h"

namespace {

using namespace Fernvale::StandIn;

Accounts Make() {
    // Small limits keep the boundaries easy to compute: a session lasts 10,000 ms, and three
    // failures block sign-in for 5000 ms.
    return Accounts({.TokenPrefix = "test1_", .PasswordIterations = 1000, .SessionLifetimeMs = 10'000,
                     .MaxFailedLogins = 3, .FailureWindowMs = 5000});
}

TEST(Accounts, RegistrationTakesValidAddressesAndPasswordsOnce) {
    Accounts accounts = Make();
    struct Case {
        std::string email;
        std::string password;
        SignIn status;
    };
    // The rows share one store, so their order matters: the second needs the first to have taken
    // the address. The refused attempts for bo must leave nothing behind, or the later valid one
    // would report EmailTaken.
    const Case cases[] = {
        {"ada@example.com", "12345678", SignIn::Ok},
        {"ADA@example.com", "another password", SignIn::EmailTaken},  // addresses ignore case
        {"bo@example.com", "1234567", SignIn::InvalidRegistration},    // too short
        {"bo@example.com", std::string(257, 'x'), SignIn::InvalidRegistration},
        {"bo@example.com", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", SignIn::Ok},  // 8 characters
        {"no-at-sign.example.com", "12345678", SignIn::InvalidRegistration},
        {"two@@example.com", "12345678", SignIn::InvalidRegistration},
        {"cy@localhost", "12345678", SignIn::InvalidRegistration},
        {"cy d@example.com", "12345678", SignIn::InvalidRegistration},
        {"", "12345678", SignIn::InvalidRegistration},
    };
    for (const Case& c : cases) EXPECT_EQ(accounts.Register(c.email, c.password, 0).Status, c.status) << c.email;
}

TEST(Accounts, SignInOpensASessionUntilItExpiresOrEnds) {
    Accounts accounts = Make();
    const SignInResult registered = accounts.Register("ada@example.com", "pass word", 0);
    ASSERT_EQ(registered.Status, SignIn::Ok);
    EXPECT_TRUE(registered.Token.starts_with("test1_"));
    EXPECT_EQ(accounts.Authenticate(registered.Token, 0), registered.AccountId);

    const SignInResult login = accounts.Login("Ada@Example.com", "pass word", 1000);
    ASSERT_EQ(login.Status, SignIn::Ok);
    EXPECT_EQ(login.AccountId, registered.AccountId);
    EXPECT_NE(login.Token, registered.Token);
    EXPECT_EQ(accounts.EmailOf(login.AccountId), "ada@example.com");

    // The session opened at 1000 ends at 1000 + 10,000 = 11,000, and that moment is already
    // outside it.
    EXPECT_EQ(accounts.Authenticate(login.Token, 10'999), login.AccountId);
    EXPECT_FALSE(accounts.Authenticate(login.Token, 11'000));  // expired
    EXPECT_FALSE(accounts.Authenticate(login.Token, 0));       // and forgotten
    accounts.Logout(registered.Token);
    EXPECT_FALSE(accounts.Authenticate(registered.Token, 1));
    EXPECT_FALSE(accounts.Authenticate("", 0));
}

TEST(Accounts, WrongPasswordsPauseSignInForAWhile) {
    Accounts accounts = Make();
    accounts.Register("ada@example.com", "pass word", 0);
    // A wrong password and an unknown address give the same answer, so the reply does not tell
    // which addresses are registered.
    EXPECT_EQ(accounts.Login("ada@example.com", "pass Word", 0).Status, SignIn::InvalidCredentials);
    EXPECT_EQ(accounts.Login("nobody@example.com", "pass word", 0).Status, SignIn::InvalidCredentials);
    // A success clears the count.
    EXPECT_EQ(accounts.Login("ada@example.com", "pass word", 0).Status, SignIn::Ok);
    // Had the success not cleared the earlier failure, the third of these would already be the
    // fourth failure and be answered with RateLimited.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(accounts.Login("ada@example.com", "guess", 100).Status, SignIn::InvalidCredentials);
    // Even the right password waits until the window has passed.
    EXPECT_EQ(accounts.Login("ada@example.com", "pass word", 200).Status, SignIn::RateLimited);
    // The last failure was at 100, so the pause covers 100 + 5000 = 5100 and ends at 5101.
    // Spelling the address in capitals does not get round it, and the refused attempts do not
    // extend it.
    EXPECT_EQ(accounts.Login("ADA@example.com", "pass word", 5100).Status, SignIn::RateLimited);
    EXPECT_EQ(accounts.Login("ada@example.com", "pass word", 5101).Status, SignIn::Ok);
}

}  // namespace
