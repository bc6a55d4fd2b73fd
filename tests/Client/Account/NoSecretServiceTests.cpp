// The platform store where no Secret Service answers: the suite's session bus address leads
// nowhere, so nothing can reach a real keyring.
#include <gtest/gtest.h>

#include "Client/PlatformAccountSessionStore.h"
#include "Engine/Core/Log.h"

namespace {

using Engine::LogLevel;
using Fernvale::Client::PlatformAccountSessionStore;

TEST(NoSecretServiceTest, KeepsNothingAndSaysWhyWithoutTheRecord) {
    Engine::ScopedLogCapture log;
    PlatformAccountSessionStore store;
    const std::string record = R"({"Version":1,"Token":"fvses_secret-token","Email":"a@example.test","BaseUrl":"https://x.example/"})";

    EXPECT_EQ(store.Read(), std::nullopt);
    EXPECT_FALSE(store.Write(record));
    EXPECT_FALSE(store.Delete());

    const auto entries = log.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message.rfind("Couldn't read the saved Fernvale session: ", 0), 0u) << entries[0].message;
    EXPECT_EQ(entries[1].message.rfind("Couldn't save the Fernvale session: ", 0), 0u) << entries[1].message;
    EXPECT_EQ(entries[2].message.rfind("Couldn't remove the saved Fernvale session: ", 0), 0u) << entries[2].message;
    for (const auto& entry : entries) {
        EXPECT_EQ(entry.level, LogLevel::Warning);
        EXPECT_EQ(entry.message.find("fvses_"), std::string::npos) << entry.message;
    }
}

}  // namespace
