// The headers a client made by the connection settings sends, seen by a scripted service on
// 127.0.0.1.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Client/Settings/ConnectionSettings.h"
#include "Engine/Core/Platform.h"
#include "Sdk/FernvaleClient.h"
#include "tests/Client/Support/TempFolder.h"
#include "tests/Sdk/Clients/ServiceFixture.h"

namespace {

using Engine::PlatformKind;
using Fernvale::Client::Settings::ConnectionSettings;
using Fernvale::Sdk::Testing::Await;
using Fernvale::Sdk::Testing::ScriptedServer;

// One phone or desktop setup and the headers expected from it. No shippedBuild means that no build
// file is written; no expected header means that the request must not carry it at all.
struct HeaderCase {
    PlatformKind platform;
    std::optional<std::string> shippedBuild;
    std::optional<std::string> platformHeader;
    std::optional<std::string> buildHeader;
};

class CreateClientTest : public ::testing::TestWithParam<HeaderCase> {
protected:
    void SetUp() override {
        ConnectionSettings::ForgetInstalledBuildForTesting();
        server.Script("GET health", {200, R"({"ok":true,"catalogVersion":3})"});
    }
    void TearDown() override {
        Engine::Platform::ResetKindForTesting();
        ConnectionSettings::ForgetInstalledBuildForTesting();
    }
    // The request the service saw from a new client's health call.
    Fernvale::Sdk::Testing::Seen OneCall(const std::optional<std::string>& token) {
        // Each call makes a new client, so a build that stays the same over two calls is kept by
        // the settings and not by one client.
        const auto client = ConnectionSettings::CreateClient(server.BaseUrl(), token);
        EXPECT_TRUE(Await(client->GetHealthAsync())->Ok);
        const auto requests = server.Requests();
        EXPECT_FALSE(requests.empty());
        // The call has been awaited, so its request is the newest one the server holds.
        return requests.back();
    }

    Fernvale::Testing::OverlayFolder overlay;
    ScriptedServer server;
};

TEST_P(CreateClientTest, SendsPlatformAndBuildOnlyOnPhones) {
    Engine::Platform::SetKindForTesting(GetParam().platform);
    if (GetParam().shippedBuild) overlay.Write("Settings/ClientBuild.txt", *GetParam().shippedBuild);
    for (int call = 0; call < 2; ++call) {  // the build is read once: a changed file is not seen
        const auto seen = OneCall("fvses_abc");
        EXPECT_EQ(seen.Header("X-Fernvale-Platform"), GetParam().platformHeader);
        EXPECT_EQ(seen.Header("X-Fernvale-Build"), GetParam().buildHeader);
        EXPECT_EQ(seen.Header("Authorization"), "Bearer fvses_abc");
        // Written after the first pass, so the second would send 999 if the file were read again.
        // In the case without a shipped build the answer must stay "0" although a file now exists.
        overlay.Write("Settings/ClientBuild.txt", "999");
    }
}

// The desktop case ships a build of 123 and must still send neither header, so the platform
// decides and not the presence of the file.
INSTANTIATE_TEST_SUITE_P(Cases, CreateClientTest,
                         ::testing::Values(HeaderCase{PlatformKind::Other, "123", std::nullopt, std::nullopt},
                                           HeaderCase{PlatformKind::Android, std::nullopt, "android", "0"},
                                           HeaderCase{PlatformKind::Android, "  123\n", "android", "123"},
                                           HeaderCase{PlatformKind::IOS, "77", "ios", "77"}));

// Shares the fixture but runs without a parameter, so neither this test nor SetUp may call
// GetParam.
TEST_F(CreateClientTest, WithoutATokenNoAuthorizationIsSent) {
    EXPECT_EQ(OneCall(std::nullopt).Header("Authorization"), std::nullopt);
}

}  // namespace
