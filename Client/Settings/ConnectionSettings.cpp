/*
 * Picks the service address, recognises development addresses and builds service clients.
 * ApiBaseUrl returns only text, while CreateClient needs a parsed address, so the caller parses in
 * between. CreateClient adds the platform word and the build number by itself; PlatformWord
 * decides both, since InstalledBuild returns none wherever it does.
 */
#include "Client/Settings/ConnectionSettings.h"

#include <algorithm>

#include "Engine/Core/Platform.h"
#include "Engine/Core/Resources.h"
#include "Engine/Core/Utf8.h"
#include "Sdk/FernvaleClient.h"

namespace Fernvale::Client::Settings {
namespace {

// Empty until the first call of InstalledBuild on a phone, then kept for the process unless reset.
// No lock guards it.
std::optional<std::string> installedBuild;

}  // namespace

std::string ConnectionSettings::ApiBaseUrl() const {
    const auto address = Engine::Net::Uri::TryParse(apiBaseUrl);
    // Text that fails to parse has no address to test, so it takes the last branch unchanged.
    return address && address->IsLoopback() ? productionApiBaseUrl : apiBaseUrl;
}

bool ConnectionSettings::IsDevApi(const std::optional<Engine::Net::Uri>& address) {
    if (!address) return false;
    if (address->Scheme() != "http" && address->Scheme() != "https") return false;
    if (address->IsLoopback()) return true;
    // Each suffix starts with a dot, so a bare domain or a name that merely ends in the same
    // letters does not match.
    return std::ranges::any_of(TunnelSuffixes, [&](std::string_view suffix) {
        return Engine::Utf8::EndsWithIgnoreCaseAscii(address->Host(), suffix);
    });
}

std::shared_ptr<Sdk::FernvaleClient> ConnectionSettings::CreateClient(const Engine::Net::Uri& address, std::optional<std::string> token) {
    const auto platform = PlatformWord();
    return std::make_shared<Sdk::FernvaleClient>(address, std::move(token), nullptr, nullptr,
                                                 platform ? std::optional<std::string>(*platform) : std::nullopt, InstalledBuild());
}

std::optional<std::string_view> ConnectionSettings::PlatformWord() {
    switch (Engine::Platform::Kind()) {
        case Engine::PlatformKind::Android: return "android";
        case Engine::PlatformKind::IOS: return "ios";
        default: return std::nullopt;
    }
}

std::optional<std::string> ConnectionSettings::InstalledBuild() {
    if (!PlatformWord()) return std::nullopt;
    if (!installedBuild) {
        const auto text = Engine::Resources::LoadText("Settings/ClientBuild");
        installedBuild = text ? Engine::Utf8::Trim(*text) : "0";
    }
    return installedBuild;
}

void ConnectionSettings::ForgetInstalledBuildForTesting() { installedBuild.reset(); }

}  // namespace Fernvale::Client::Settings
