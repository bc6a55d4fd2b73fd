// The platform store against a real Secret Service: run through with-keyring.sh, which starts a
// private session bus and keyring for it.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <string>

#include "Client/AccountSession.h"
#include "Client/PlatformAccountSessionStore.h"
#include "Engine/Core/Log.h"
#include "Sdk/AuthRecords.h"
#include "Sdk/FernvaleAuthClient.h"

namespace {

using Fernvale::Client::AccountSession;
using Fernvale::Client::PlatformAccountSessionStore;

// Why the keyring tests cannot run here; empty when they can.
std::string SkipReason() {
    // getenv answers null for an unset variable, which must be ruled out before a string is made
    // from it. This check comes first, so that without the flag the service is not even contacted.
    const char* isPrivate = std::getenv("FERNVALE_PRIVATE_KEYRING");
    if (isPrivate == nullptr || std::string(isPrivate) != "1")
        return "needs the private keyring session of with-keyring.sh (dbus-run-session and gnome-keyring-daemon), "
               "so that the user's own keyring is never touched";
    GError* error = nullptr;
    // On success the caller owns a reference to the service and gives it back below. On failure
    // error is set instead, and its text is copied before it is freed.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (error != nullptr) {
        std::string reason = std::string("no Secret Service answers: ") + error->message;
        g_error_free(error);
        return reason;
    }
    g_object_unref(service);
    return {};
}

class KeyringStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, so the service is probed once per process and later tests reuse the answer.
        static const std::string reason = SkipReason();
        // GTEST_SKIP returns from SetUp, so the delete below is not reached and the test body does
        // not run.
        if (!reason.empty()) GTEST_SKIP() << reason;
        // The keyring outlives a test, so each one starts by removing what the last may have left.
        ASSERT_TRUE(store.Delete());
    }

    PlatformAccountSessionStore store;
    Engine::ScopedLogCapture log;
};

TEST_F(KeyringStoreTest, KeepsReplacesAndRemovesTheRecord) {
    EXPECT_EQ(store.Read(), std::nullopt);
    const std::string first = R"({"Version":1,"Token":"fvses_first","Email":"ada@example.test","BaseUrl":"https://api.fernvale.example/"})";
    // The ë takes two bytes in UTF-8, so this also checks that such text comes back unchanged.
    // Writing it must replace the first record, not add another.
    const std::string second = R"({"Version":1,"Token":"fvses_second","Email":"zoë@example.test","BaseUrl":"https://api.fernvale.example/"})";
    ASSERT_TRUE(store.Write(first));
    EXPECT_EQ(store.Read(), first);
    ASSERT_TRUE(store.Write(second));
    EXPECT_EQ(store.Read(), second);
    EXPECT_TRUE(store.Delete());
    EXPECT_EQ(store.Read(), std::nullopt);
    EXPECT_TRUE(store.Delete());  // nothing left to remove is no failure
    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(KeyringStoreTest, ASecondStoreSeesTheSameRecord) {
    ASSERT_TRUE(store.Write("{\"Version\":1}"));
    // Instance() is a different object from the fixture's store, so the record can only have come
    // through the keyring. Its delete must be visible to the first store as well.
    EXPECT_EQ(PlatformAccountSessionStore::Instance()->Read(), "{\"Version\":1}");
    EXPECT_TRUE(PlatformAccountSessionStore::Instance()->Delete());
    EXPECT_EQ(store.Read(), std::nullopt);
}

TEST_F(KeyringStoreTest, ASignedInAccountSurvivesARestartUntilSignedOut) {
    // Without an argument, Reset works on the platform store, which is why the direct reads
    // through store see the same record.
    AccountSession::Reset();
    ASSERT_FALSE(AccountSession::IsSignedIn());
    Fernvale::Sdk::AuthReply reply;
    reply.Token = std::string(Fernvale::Sdk::FernvaleAuthClient::SessionTokenPrefix) + "kept";
    reply.User = Fernvale::Sdk::AuthUser{11, "ada@example.test"};
    const auto address = Engine::Net::Uri::Parse("https://api.fernvale.example/");
    AccountSession::SignIn(reply, address);

    // Drops what is in memory, so the token and e-mail checked next have to come from the keyring.
    AccountSession::Reset();  // the next run
    EXPECT_EQ(AccountSession::TokenFor(address), reply.Token);
    EXPECT_EQ(AccountSession::Email(), "ada@example.test");

    AccountSession::Clear(std::nullopt);
    // Resetting again proves that Clear removed the saved record and did not merely forget the
    // account in memory.
    AccountSession::Reset();
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(store.Read(), std::nullopt);
    EXPECT_TRUE(log.Entries().empty());
}

}  // namespace
