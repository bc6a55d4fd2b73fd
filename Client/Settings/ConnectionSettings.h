#pragma once
// Where the game service is, how often the city refreshes, and what counts as a development
// service. The shipped values and the tunnel suffixes are described in README.md beside this file.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Client/SettingsAsset.h"
#include "Engine/Net/Uri.h"

namespace Fernvale::Sdk {
class FernvaleClient;
}

namespace Fernvale::Client::Settings {

class ConnectionSettings final : public SettingsAsset<ConnectionSettings> {
public:
    static constexpr std::string_view TypeName = "ConnectionSettings";

    // Hosts under these domains are development services reached through a tunnel: four public
    // HTTP tunnelling services and one private overlay network.
    static constexpr std::array<std::string_view, 5> TunnelSuffixes{
        ".tunnel.example", ".devtunnel.example", ".tunnel.example.net", ".burrow.example.org", ".mesh.example.com"};

    std::string apiBaseUrl = "http://127.0.0.1:8787/";
    std::string productionApiBaseUrl = "https://api.fernvale.example/";
    float refreshSeconds = 10;

    template <class Io, class Self>
    static void JsonFields(Io& io, Self& self) {
        io("apiBaseUrl", self.apiBaseUrl, {"The game service's address: absolute, ending in \"/\"."});
        io("productionApiBaseUrl", self.productionApiBaseUrl,
           {"Used in place of a loopback apiBaseUrl: a device cannot reach the development machine's loopback service."});
        io("refreshSeconds", self.refreshSeconds, {"Seconds between city refreshes.", 1});
    }

    // The service address to use: apiBaseUrl as stored, except that a loopback address gives
    // productionApiBaseUrl. Text that is no absolute address is handed on for the caller to refuse.
    std::string ApiBaseUrl() const;

    // Whether an address is a development service: http or https on a loopback host or on a host
    // under one of the tunnel suffixes (ignoring case). No address is none.
    static bool IsDevApi(const std::optional<Engine::Net::Uri>& address);

    // A new game-service client for the address and bearer token, which tells the service the
    // platform word and the installed build on phones and neither elsewhere.
    static std::shared_ptr<Sdk::FernvaleClient> CreateClient(const Engine::Net::Uri& address, std::optional<std::string> token);

    // The platform word the service expects from phones ("android", "ios"); none elsewhere.
    static std::optional<std::string_view> PlatformWord();
    // On phones the installed build number: the text resource "Settings/ClientBuild" trimmed, "0"
    // when it is missing, read once per process. None elsewhere, where the resource is never read.
    static std::optional<std::string> InstalledBuild();
    static void ForgetInstalledBuildForTesting();
};

}  // namespace Fernvale::Client::Settings
