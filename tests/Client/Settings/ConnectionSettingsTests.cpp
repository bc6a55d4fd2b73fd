/*
 * Checks which service address the settings hand out, which addresses count as development ones,
 * and what a phone tells the service about itself. Address tests work on settings built in the
 * test or on static functions, with tables of cases. The platform kind and the installed build are
 * process-wide, so their fixture forgets the build before and after a test and resets the platform
 * afterwards, while an overlay folder stands in for the shipped build file. The last test clears
 * the overlays and reads the shipped settings themselves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Client/Settings/ConnectionSettings.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Platform.h"
#include "Engine/Core/Resources.h"
#include "Engine/Core/Utf8.h"
#include "tests/Client/Support/TempFolder.h"

namespace {

using Engine::PlatformKind;
using Engine::Net::Uri;
using Fernvale::Client::Settings::ConnectionSettings;

struct BaseUrlCase {
    const char* configured;
    bool replaced;
};

class ApiBaseUrlTest : public ::testing::TestWithParam<BaseUrlCase> {};

TEST_P(ApiBaseUrlTest, LoopbackGivesTheProductionAddressAsStored) {
    ConnectionSettings settings;
    settings.apiBaseUrl = GetParam().configured;
    settings.productionApiBaseUrl = "https://Play.Fernvale.example/api";  // not normalised on the way out
    // The capital letters must survive, which a round trip through a parsed and normalised address
    // could lose.
    EXPECT_EQ(settings.ApiBaseUrl(), GetParam().replaced ? "https://Play.Fernvale.example/api" : GetParam().configured);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApiBaseUrlTest,
                         ::testing::Values(BaseUrlCase{"http://127.0.0.1:8787/", true}, BaseUrlCase{"https://localhost:9000/x/", true},
                                           BaseUrlCase{"http://[::1]/", true}, BaseUrlCase{"http://127.42.0.9/", true},
                                           BaseUrlCase{"https://api.example.test/", false}, BaseUrlCase{"http://10.0.0.2:8787/", false},
                                           BaseUrlCase{"not a uri", false}, BaseUrlCase{"", false}));

TEST(ConnectionSettingsTest, DefaultsPointAtTheLocalServiceAndAreReplacedByProduction) {
    const ConnectionSettings defaults;
    EXPECT_EQ(defaults.apiBaseUrl, "http://127.0.0.1:8787/");
    // Holds because the default address is loopback, so the production one takes its place.
    EXPECT_EQ(defaults.ApiBaseUrl(), defaults.productionApiBaseUrl);
    EXPECT_EQ(Uri::Parse(defaults.productionApiBaseUrl).Scheme(), "https");
    EXPECT_FLOAT_EQ(defaults.refreshSeconds, 10.0f);
}

TEST(ConnectionSettingsTest, TunnelSuffixesAreFiveLowerCaseDomainsAfterADot) {
    ASSERT_EQ(ConnectionSettings::TunnelSuffixes.size(), 5u);
    for (std::string_view suffix : ConnectionSettings::TunnelSuffixes) {
        EXPECT_EQ(suffix.front(), '.') << suffix;
        EXPECT_EQ(Engine::Utf8::ToLowerAscii(suffix), suffix);
    }
}

struct DevCase {
    std::optional<std::string> address;
    bool dev;
};

class IsDevApiTest : public ::testing::TestWithParam<DevCase> {};

TEST_P(IsDevApiTest, LoopbackAndTunnelHostsOverHttpOrHttps) {
    const auto& text = GetParam().address;
    // A missing address is passed on as nullopt and never parsed; the answer for it must be false.
    const auto address = text ? std::optional<Uri>(Uri::Parse(*text)) : std::nullopt;
    EXPECT_EQ(ConnectionSettings::IsDevApi(address), GetParam().dev) << text.value_or("none");
}

INSTANTIATE_TEST_SUITE_P(Cases, IsDevApiTest,
                         ::testing::Values(DevCase{std::nullopt, false}, DevCase{"http://127.0.0.1/", true},
                                           DevCase{"https://localhost:9000/", true}, DevCase{"http://[::1]:8787/", true},
                                           DevCase{"https://ABC.TUNNEL.EXAMPLE/", true}, DevCase{"https://abc.tunnel.example/v1/", true},
                                           DevCase{"http://x.devtunnel.example/", true}, DevCase{"https://x.tunnel.example.net/", true},
                                           DevCase{"https://x.y.burrow.example.org/", true}, DevCase{"http://box.mesh.example.com:8787/", true},
                                           DevCase{"ftp://abc.tunnel.example/", false}, DevCase{"ftp://127.0.0.1/", false},
                                           DevCase{"https://abctunnel.example/", false},  // the suffix's dot is part of it
                                           DevCase{"https://tunnel.example/", false}, DevCase{"https://api.fernvale.example/", false},
                                           DevCase{"https://abc.tunnel.example.evil.test/", false}));

// The build is kept for the whole process once read. Forgetting it on both sides of a test keeps
// an earlier value out of this test and this test's value out of later ones.
class InstalledBuildTest : public ::testing::Test {
protected:
    void SetUp() override { ConnectionSettings::ForgetInstalledBuildForTesting(); }
    void TearDown() override {
        Engine::Platform::ResetKindForTesting();
        ConnectionSettings::ForgetInstalledBuildForTesting();
    }
    void ShipBuild(std::string_view text) const { overlay.Write("Settings/ClientBuild.txt", text); }

    Fernvale::Testing::OverlayFolder overlay;
};

TEST_F(InstalledBuildTest, DesktopSendsNeitherPlatformNorBuildAndNeverReadsIt) {
    Engine::Platform::SetKindForTesting(PlatformKind::Other);
    ShipBuild("41");
    EXPECT_EQ(ConnectionSettings::PlatformWord(), std::nullopt);
    EXPECT_EQ(ConnectionSettings::InstalledBuild(), std::nullopt);
    // Had the desktop read it, the first text would have been kept.
    ShipBuild("42");
    Engine::Platform::SetKindForTesting(PlatformKind::Android);
    EXPECT_EQ(ConnectionSettings::InstalledBuild(), "42");
}

TEST_F(InstalledBuildTest, PhonesNameThemselves) {
    Engine::Platform::SetKindForTesting(PlatformKind::Android);
    EXPECT_EQ(ConnectionSettings::PlatformWord(), "android");
    Engine::Platform::SetKindForTesting(PlatformKind::IOS);
    EXPECT_EQ(ConnectionSettings::PlatformWord(), "ios");
}

TEST_F(InstalledBuildTest, AMissingBuildIsZero) {
    Engine::Platform::SetKindForTesting(PlatformKind::IOS);
    // A phone without a build file still reports a value, "0", unlike the desktop, which reports
    // none.
    EXPECT_EQ(ConnectionSettings::InstalledBuild(), "0");
}

TEST_F(InstalledBuildTest, TheBuildIsTrimmedAndReadOncePerProcess) {
    Engine::Platform::SetKindForTesting(PlatformKind::Android);
    ShipBuild("  123\n");
    EXPECT_EQ(ConnectionSettings::InstalledBuild(), "123");
    // The second file must have no effect, since the first read has already fixed the answer at
    // 123.
    ShipBuild("124");
    EXPECT_EQ(ConnectionSettings::InstalledBuild(), "123");
}

TEST(ShippedConnectionSettingsTest, ReadCleanlyWithAnHttpsProductionAddress) {
    // Overlays would hide the shipped resource. The log capture has to exist before the settings
    // are read, so that a warning from reading them is caught.
    Engine::Resources::ClearOverlays();
    Engine::ScopedLogCapture log;
    const auto active = ConnectionSettings::Active();
    EXPECT_TRUE(log.Entries().empty());
    const Uri production = Uri::Parse(active->productionApiBaseUrl);
    EXPECT_EQ(production.Scheme(), "https");
    EXPECT_EQ(active->productionApiBaseUrl.back(), '/');
    // This ties the shipped file down: its apiBaseUrl must be loopback or equal to the production
    // address, or the two would differ here.
    EXPECT_EQ(active->ApiBaseUrl(), active->productionApiBaseUrl);
    EXPECT_GE(active->refreshSeconds, 1.0f);
}

}  // namespace
