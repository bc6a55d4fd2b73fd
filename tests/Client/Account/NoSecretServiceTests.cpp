// The platform store where no Secret Service answers: the suite's session bus address leads
// nowhere, so nothing can reach a real keyring.
#include <gtest/gtest.h>

#include <filesystem>

#include "Client/AccountSession.h"
#include "Client/ClientStartup.h"
#include "Client/PlatformAccountSessionStore.h"
#include "Client/Settings/AudioPreferences.h"
#include "Client/UI/Kit/UiScale.h"
#include "Client/UI/Menu/MainMenuRoot.h"
#include "Engine/App/Audio.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Preferences.h"
#include "Sdk/AuthRecords.h"
#include "Sdk/FernvaleAuthClient.h"
#include "tests/Client/Support/TempFolder.h"

namespace {

using Engine::LogLevel;
using Fernvale::Client::AccountSession;
using Fernvale::Client::PlatformAccountSessionStore;

// All three calls fail by their return value, without throwing, and each logs one warning, so the
// entries can be checked in call order.
TEST(NoSecretServiceTest, KeepsNothingAndSaysWhyWithoutTheRecord) {
    Engine::ScopedLogCapture log;
    PlatformAccountSessionStore store;
    // Holds a recognisable token start, "fvses_", which the loop below looks for in each warning.
    const std::string record = R"({"Version":1,"Token":"fvses_secret-token","Email":"a@example.test","BaseUrl":"https://x.example/"})";

    EXPECT_EQ(store.Read(), std::nullopt);
    EXPECT_FALSE(store.Write(record));
    EXPECT_FALSE(store.Delete());

    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    // rfind with position 0 can match only at the start, so this means "begins with". The cause
    // that follows differs between systems and is printed if the check fails.
    EXPECT_EQ(entries[0].message.rfind("Couldn't read the saved Fernvale session: ", 0), 0u) << entries[0].message;
    EXPECT_EQ(entries[1].message.rfind("Couldn't save the Fernvale session: ", 0), 0u) << entries[1].message;
    EXPECT_EQ(entries[2].message.rfind("Couldn't remove the saved Fernvale session: ", 0), 0u) << entries[2].message;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, LogLevel::Warning);
        EXPECT_EQ(entry.message.find("fvses_"), std::string::npos) << entry.message;
    }
}

TEST(NoSecretServiceTest, ASignInLastsUntilTheAppClosesWithBothWarnings) {
    Engine::ScopedLogCapture log;
    AccountSession::Reset();
    // A store that cannot be read counts as having no account: the session starts signed out and
    // logs the reason.
    EXPECT_FALSE(AccountSession::IsSignedIn());
    EXPECT_EQ(log.Count(LogLevel::Warning, "Couldn't read the saved Fernvale session: "), 1u);

    // Removes the read warning, so that the two entries counted below come from the sign-in alone.
    log.Sink().Clear();
    Fernvale::Sdk::AuthReply reply;
    reply.Token = std::string(Fernvale::Sdk::FernvaleAuthClient::SessionTokenPrefix) + "secret";
    reply.User = Fernvale::Sdk::AuthUser{3, "a@example.test"};
    AccountSession::SignIn(reply, Engine::Net::Uri::Parse("https://x.example/"));
    EXPECT_TRUE(AccountSession::IsSignedIn());
    const auto entries = log.Entries();
    // The store logs first, with the cause, and then the session logs what it means for the user.
    // Neither stops the sign-in.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message.rfind("Couldn't save the Fernvale session: ", 0), 0u) << entries[0].message;
    EXPECT_EQ(entries[1].message, "Couldn't save the Fernvale session in secure storage; this sign-in will last until the app closes.");

    // Nothing was saved, so dropping the memory ends the account.
    AccountSession::Reset();
    EXPECT_FALSE(AccountSession::IsSignedIn());
}

TEST(ClientStartupTest, RestoresTheAccountThenAppliesTheAudioAndMotionPreferences) {
    Fernvale::Testing::TempFolder folder;
    // Has to come before the first Shared() call below, so that the values go to the temporary
    // folder and not to the user's own preferences.
    Engine::Preferences::UseSharedFile(folder.Path() / "preferences.json");
    Engine::Preferences::Shared().SetFloat(Fernvale::Client::Settings::AudioPreferences::VolumeKey, 0.5f);
    Engine::Preferences::Shared().SetInt(Fernvale::Client::Settings::AudioPreferences::MutedKey, 1);
    Engine::Preferences::Shared().SetInt(Fernvale::Client::UI::MainMenuRoot::ReducedMotionKey, 1);
    // A static flag that an earlier test may have left on; cleared so that the true value below
    // must come from the hooks.
    Fernvale::Client::UI::UiScale::ReducedMotion = false;
    Engine::ScopedLogCapture log;

    Engine::StartupHooks hooks;
    Fernvale::Client::AddStartupHooks(hooks);
    hooks.Run();

    EXPECT_TRUE(Fernvale::Client::Settings::AudioPreferences::Muted());
    EXPECT_FLOAT_EQ(Fernvale::Client::Settings::AudioPreferences::Volume(), 0.5f);
    // Muting wins over the saved volume: 0.5 is still reported by the preferences, but the output
    // is at 0.
    EXPECT_FLOAT_EQ(Engine::Audio::MasterVolume(), 0);
    EXPECT_TRUE(Fernvale::Client::UI::UiScale::ReducedMotion);
    // No service answers here, so the failed read is the visible sign that a hook tried to restore
    // the account.
    EXPECT_EQ(log.Count(LogLevel::Warning, "Couldn't read the saved Fernvale session: "), 1u);  // the account was restored
    // This also relies on the Set calls above changing values in memory without writing the file.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "preferences.json"));  // restoring saves nothing
}

}  // namespace
