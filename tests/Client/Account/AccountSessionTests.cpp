/*
 * Signs accounts in, restores them from saved text, refuses bad input and clears accounts, all
 * through the static AccountSession with a ScriptedStore standing in for secure storage. The
 * fixture hands the same store to AccountSession::Reset again to imitate a new run, so what
 * survives is what the store's saved text holds, while account and message in memory are lost.
 * Each restart also empties the captured log, so a test counts the warnings raised since then. Two
 * parameterised suites reuse this fixture: one puts damaged records in the store before a restart,
 * the other passes damaged replies to SignIn over an existing account.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <optional>
#include <string>

#include "Client/AccountSession.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Utf8.h"
#include "Sdk/FernvaleAuthClient.h"
#include "tests/Client/Account/ScriptedStore.h"

namespace {

using Engine::LogLevel;
using Engine::Net::Uri;
using Fernvale::Client::AccountSession;
using Fernvale::Sdk::AuthReply;
using Fernvale::Sdk::AuthUser;
using Fernvale::Testing::ScriptedStore;

// Taken from the SDK constant, so the cases follow if the prefix changes. It has to stay above
// Token, because variables in one file are initialised in the order they are defined.
const std::string Prefix(Fernvale::Sdk::FernvaleAuthClient::SessionTokenPrefix);
const std::string Token = Prefix + "t0k3n";
constexpr const char* Discarded = "Discarded an invalid saved Fernvale session: ";

// Takes optionals so that a case can leave out the token or the user. It has no default arguments,
// so a bare Reply() picks the overload below.
AuthReply Reply(std::optional<std::string> token, std::optional<AuthUser> user) {
    AuthReply reply;
    reply.Token = std::move(token);
    reply.User = std::move(user);
    return reply;
}
// The defaults make a reply that SignIn accepts, so a case that changes one argument tests that
// one fault.
AuthReply Reply(const std::string& token = Token, int32_t id = 7, const std::string& email = "ada@example.test") {
    return Reply(token, AuthUser{id, email});
}

// The prefix compares byte for byte.
std::string OtherCase(std::string text) {
    // Swaps the case of letters, so "aB_" becomes "Ab_"; characters without case stay as they are.
    // The cast before islower is needed because a negative char is not a valid argument for it.
    for (char& c : text) c = std::islower(static_cast<unsigned char>(c)) ? static_cast<char>(std::toupper(c)) : static_cast<char>(std::tolower(c));
    return text;
}

// Writes the keys in the order SignIn is expected to save them, since one test compares the whole
// text. Nothing is escaped: arguments go in as raw JSON, so a case can pass a JSON escape such as
// backslash and t.
std::string Record(int version, const std::string& token, const std::string& email, const std::string& baseUrl) {
    return "{\"Version\":" + std::to_string(version) + ",\"Token\":\"" + token + "\",\"Email\":\"" + email +
           "\",\"BaseUrl\":\"" + baseUrl + "\"}";
}

class AccountSessionTest : public ::testing::Test {
protected:
    void SetUp() override { Restart(); }
    // The session is static and outlives the fixture, so an empty store is put in place and a test
    // elsewhere does not start from this test's account.
    void TearDown() override { AccountSession::Reset(std::make_shared<ScriptedStore>()); }

    // A new run of the game over what the store holds now.
    void Restart() {
        // Cleared before the reset, not after, so that a warning logged while the saved record is
        // being restored is still counted.
        log.Sink().Clear();
        AccountSession::Reset(store);
    }
    std::vector<Engine::LogEntry> Warnings() const { return log.Entries(); }

    // Shared with the session, which lets a test change the answers or read the counters after
    // handing the store over.
    std::shared_ptr<ScriptedStore> store = std::make_shared<ScriptedStore>();
    Engine::ScopedLogCapture log;
};

TEST_F(AccountSessionTest, SignInWritesTheRecordInKeyOrderAndARestartRestoresIt) {
    // The capital in the host and the missing final slash are deliberate: the record must hold the
    // lower-case host and "/path/".
    AccountSession::SignIn(Reply(), Uri::Parse("https://Host.example/path"));
    // An ASSERT, because the next line indexes the first write and must not run on an empty list.
    ASSERT_EQ(store->writes.size(), 1u);
    EXPECT_EQ(store->writes[0], Record(1, Token, "ada@example.test", "https://host.example/path/"));

    Restart();
    EXPECT_TRUE(AccountSession::IsSignedIn());
    EXPECT_EQ(AccountSession::Email(), "ada@example.test");
    EXPECT_EQ(AccountSession::BaseUrl(), Uri::Parse("https://host.example/path/"));
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://host.example/path/")), Token);
    EXPECT_TRUE(Warnings().empty());
    EXPECT_EQ(store->deletes, 0);
}

TEST_F(AccountSessionTest, ARestoredAddressGetsItsSlashAndMatchesEitherWay) {
    store->saved = Record(1, Token, "ada@example.test", "https://api.example.test/game");
    Restart();
    ASSERT_TRUE(AccountSession::IsSignedIn());
    EXPECT_EQ(AccountSession::BaseUrl()->ToString(), "https://api.example.test/game/");
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://api.example.test/game")), Token);
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://api.example.test/game/")), Token);
    // Still the same server: scheme and host ignore case, and 443 is the default port of https.
    // The two lines below differ in path or port, and get no token.
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("HTTPS://API.example.test:443/game")), Token);
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://api.example.test/other/")), std::nullopt);
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://api.example.test:8443/game/")), std::nullopt);
}

TEST_F(AccountSessionTest, NothingSavedStartsSignedOutSilently) {
    // The deletes counter is not reset between passes, so 0 after the second pass covers both. The
    // restart inside the loop gives each value its own run and an empty log.
    for (std::optional<std::string> saved : {std::optional<std::string>(), std::optional<std::string>("")}) {
        store->saved = saved;
        Restart();
        EXPECT_FALSE(AccountSession::IsSignedIn());
        EXPECT_TRUE(Warnings().empty());
        EXPECT_EQ(store->deletes, 0);
    }
}

// A case's name as a test name, which may hold only letters, digits and underscores.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // Names that differ only in replaced characters would become equal, and GoogleTest refuses
    // duplicates. "blank e-mail" becomes "blank_e_mail".
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

struct InvalidRecord {
    const char* name;
    std::string text;
    std::string warning;  // after the "Discarded ..." prefix
    bool whole = true;    // else how the warning begins
    // GoogleTest finds this by argument lookup and prints the short name instead of the object's
    // bytes.
    friend void PrintTo(const InvalidRecord& c, std::ostream* out) { *out << c.name; }
};

class InvalidRecordTest : public AccountSessionTest, public ::testing::WithParamInterface<InvalidRecord> {};

TEST_P(InvalidRecordTest, IsDiscardedAndDeletedWithAWarningFreeOfTheToken) {
    store->saved = GetParam().text;
    Restart();
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(AccountSession::Email(), std::nullopt);
    EXPECT_EQ(AccountSession::BaseUrl(), std::nullopt);
    // One delete per bad record: it is removed when found, so the next run does not meet it again.
    EXPECT_EQ(store->deletes, 1);
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].level, LogLevel::Warning);
    const std::string expected = Discarded + GetParam().warning;
    // For text that is not JSON the message goes on with a byte position, so only its beginning is
    // compared; the other cases must match to the last character.
    if (GetParam().whole)
        EXPECT_EQ(warnings[0].message, expected);
    else
        EXPECT_EQ(warnings[0].message.substr(0, expected.size()), expected);
    // Searches for the tail of the token, so a token printed without its prefix is caught too.
    EXPECT_EQ(warnings[0].message.find("t0k3n"), std::string::npos);
}

const std::string Invalid = "The saved account session is invalid.";
// The logged text includes the parameter name in brackets. The refused-address test below compares
// Message(), which comes without it.
const std::string Insecure = "The sign-in server must use HTTPS (or HTTP on localhost). (Parameter 'baseUrl')";

// Each case spoils one thing. Those with a missing key or a wrong type are spelled out by hand,
// because Record always writes all four keys as the right types. The case cut short ends inside
// the token, so it also shows that the parser's error does not quote the text it failed on.
INSTANTIATE_TEST_SUITE_P(
    Cases, InvalidRecordTest,
    ::testing::Values(
        InvalidRecord{"another version", Record(2, Token, "a@example.test", "https://x.example/"), Invalid},
        InvalidRecord{"no version", R"({"Token":")" + Token + R"(","Email":"a@example.test","BaseUrl":"https://x.example/"})", Invalid},
        InvalidRecord{"token without the prefix", Record(1, "abcdef_t0k3n", "a@example.test", "https://x.example/"), Invalid},
        InvalidRecord{"blank token", Record(1, "   ", "a@example.test", "https://x.example/"), Invalid},
        InvalidRecord{"blank e-mail", Record(1, Token, " \\t", "https://x.example/"), Invalid},
        InvalidRecord{"no e-mail", R"({"Version":1,"Token":")" + Token + R"(","BaseUrl":"https://x.example/"})", Invalid},
        InvalidRecord{"relative address", Record(1, Token, "a@example.test", "api/v1/"), Invalid},
        InvalidRecord{"plain http elsewhere", Record(1, Token, "a@example.test", "http://example.com/"), Insecure},
        InvalidRecord{"a query", Record(1, Token, "a@example.test", "https://x.example/?k=v"), Insecure},
        InvalidRecord{"not JSON", "saved by something else", "Invalid JSON: the text is not JSON (error at byte", false},
        InvalidRecord{"cut short", R"({"Version":1,"Token":")" + Token, "Invalid JSON: the text is not JSON (error at byte", false},
        InvalidRecord{"a list", "[1]", "Invalid JSON: expected an object, found a list."},
        InvalidRecord{"a token of another type", R"({"Version":1,"Token":7,"Email":"a@example.test","BaseUrl":"https://x.example/"})",
                      "Invalid JSON at Token: expected a string, found an integer out of range."}),
    CaseName<InvalidRecord>);

struct BadReply {
    const char* name;
    AuthReply reply;
    friend void PrintTo(const BadReply& c, std::ostream* out) { *out << c.name; }
};

class BadReplyTest : public AccountSessionTest, public ::testing::WithParamInterface<BadReply> {};

TEST_P(BadReplyTest, IsRefusedAndKeepsThePreviousAccount) {
    AccountSession::SignIn(Reply(), Uri::Parse("https://x.example/"));
    AccountSession::Clear("kept message");
    AccountSession::SignIn(Reply(Prefix + "first"), Uri::Parse("https://x.example/"));
    // Counted after the setup, which has saved twice; a refused reply must leave it at 2.
    const size_t writes = store->writes.size();
    try {
        // The address is acceptable and differs from the first one, so the error has to come from
        // the reply, and a partly applied sign-in would show in the token lookup below.
        AccountSession::SignIn(GetParam().reply, Uri::Parse("https://y.example/"));
        ADD_FAILURE() << "accepted " << GetParam().name;
    } catch (const Engine::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "A valid signed-in account is required.");
        EXPECT_EQ(e.ParamName(), "reply");
    }
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://x.example/")), Prefix + "first");
    EXPECT_EQ(AccountSession::Email(), "ada@example.test");
    EXPECT_EQ(store->writes.size(), writes);
}

// Ids must be positive: both 0 and -4 are refused. The prefix with its case swapped shows that a
// token with the right letters in the wrong case is not accepted.
INSTANTIATE_TEST_SUITE_P(Cases, BadReplyTest,
                         ::testing::Values(BadReply{"user id 0", Reply(Token, 0)}, BadReply{"negative user id", Reply(Token, -4)},
                                           BadReply{"token without prefix", Reply("abcdef_t0k3n")},
                                           BadReply{"prefix in another case", Reply(OtherCase(Prefix) + "x")},
                                           BadReply{"blank token", Reply("  ")}, BadReply{"no token", Reply(std::nullopt, AuthUser{7, "a@example.test"})},
                                           BadReply{"blank e-mail", Reply(Token, 7, " ")}, BadReply{"no e-mail", Reply(Token, AuthUser{7, std::nullopt})},
                                           BadReply{"no user", Reply(Token, std::nullopt)}),
                         CaseName<BadReply>);

TEST_F(AccountSessionTest, ARefusedAddressFailsBeforeAnythingChanges) {
    AccountSession::SignIn(Reply(Prefix + "first"), Uri::Parse("https://x.example/"));
    try {
        // The reply is valid here, so the plain http address alone causes the refusal.
        AccountSession::SignIn(Reply(), Uri::Parse("http://example.com/"));
        ADD_FAILURE() << "accepted plain http";
    } catch (const Engine::ArgumentException& e) {
        EXPECT_EQ(e.Message(), "The sign-in server must use HTTPS (or HTTP on localhost).");
    }
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://x.example/")), Prefix + "first");
    // The one write belongs to the first sign-in: the address is checked before the store is
    // called.
    EXPECT_EQ(store->writes.size(), 1u);
}

TEST_F(AccountSessionTest, PlainHttpOnLoopbackIsAccepted) {
    // Saved without a final slash and looked up with one; the session must treat both as the same
    // address.
    AccountSession::SignIn(Reply(), Uri::Parse("http://127.0.0.1:8787"));
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("http://127.0.0.1:8787/")), Token);
}

TEST_F(AccountSessionTest, SignedOutTokenForIsNoneEvenForARefusedAddress) {
    // With nobody signed in the answer is none, and a plain http address does not make the lookup
    // throw.
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("http://example.com/")), std::nullopt);
    EXPECT_EQ(AccountSession::TokenFor(Uri::Parse("https://x.example/")), std::nullopt);
}

TEST_F(AccountSessionTest, TheMessageIsReadOnceAndSigningInDropsIt) {
    AccountSession::SignIn(Reply(), Uri::Parse("https://x.example/"));
    AccountSession::Clear("Your session has expired. Please sign in again.");
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(AccountSession::Email(), std::nullopt);
    EXPECT_EQ(store->saved, std::nullopt);
    // Reading takes the message away, so the second call finds none and a screen shows it once.
    EXPECT_EQ(AccountSession::ConsumeMessage(), "Your session has expired. Please sign in again.");
    EXPECT_EQ(AccountSession::ConsumeMessage(), std::nullopt);

    AccountSession::Clear("Signed out.");
    AccountSession::SignIn(Reply(), Uri::Parse("https://x.example/"));
    EXPECT_EQ(AccountSession::ConsumeMessage(), std::nullopt);

    AccountSession::Clear("Signed out.");
    AccountSession::Clear(std::nullopt);  // clears a pending message
    EXPECT_EQ(AccountSession::ConsumeMessage(), std::nullopt);

    // The message is held in memory and is not part of the saved record, so a restart loses it.
    AccountSession::Clear("Before the restart.");
    Restart();
    EXPECT_EQ(AccountSession::ConsumeMessage(), std::nullopt);
}

TEST_F(AccountSessionTest, AFailedSaveKeepsTheAccountForThisRunOnly) {
    // ScriptedStore still notes the attempt but leaves saved empty, so the restart further down
    // finds nothing to restore.
    store->writeSucceeds = false;
    AccountSession::SignIn(Reply(), Uri::Parse("https://x.example/"));
    EXPECT_TRUE(AccountSession::IsSignedIn());
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Couldn't save the Fernvale session in secure storage; this sign-in will last until the app closes.");
    Restart();
    EXPECT_FALSE(AccountSession::IsSignedIn());
}

TEST_F(AccountSessionTest, AFailedDeleteStillSignsOutInMemory) {
    AccountSession::SignIn(Reply(), Uri::Parse("https://x.example/"));
    // Set after signing in, so the save succeeds and the single warning comes from the delete.
    // ScriptedStore keeps its saved text when a delete fails, so the signed-out state checked here
    // is the one in memory.
    store->deleteSucceeds = false;
    AccountSession::Clear(std::nullopt);
    EXPECT_FALSE(AccountSession::IsSignedIn());
    const auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message, "Couldn't remove the saved Fernvale session from secure storage.");
}

}  // namespace
