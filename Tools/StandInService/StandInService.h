#pragma once
// The stand-in game service: every route the game-service and sign-in clients call, served over
// HTTP on 127.0.0.1 only, with in-memory state and the Sdk's own rules. A fixture for integration
// tests and local play, not a product.
//
// Handlers run on the HTTP server's thread pool; one lock guards all state, so requests are
// served one after another. Every reply is JSON; bad input (malformed JSON, wrong types, unknown
// ids, a missing or expired token, an oversized body) gets a clear error reply with
// {"ok": false, "error": code}. Session tokens begin with the sign-in client's prefix.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace Fernvale::StandIn {

// The data file next to the program's sources.
std::filesystem::path DefaultDataPath();

struct ServiceOptions {
    std::filesystem::path DataPath = DefaultDataPath();
    // The service's clock in Unix milliseconds; the system's UTC clock when empty. Tests move it.
    std::function<int64_t()> Clock{};
    // Game routes answer 426 "update_required" to a client whose X-Fernvale-Build is below this.
    int32_t MinimumBuild = 0;
    int32_t PasswordIterations = 100'000;
    int64_t SessionLifetimeMs = 30LL * 24 * 60 * 60 * 1000;
    int32_t MaxFailedLogins = 5;  // within FailureWindowMs, then 429 until the window passes
    int64_t FailureWindowMs = 60'000;
    size_t MaxBodyBytes = 64 * 1024;
    int64_t Seed = 1;  // the planets offered to new players grow from it
};

class StandInService {
public:
    // Loads the game data; fails with std::runtime_error when it is unusable.
    explicit StandInService(ServiceOptions options = {});
    ~StandInService();  // stops
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // Listens on 127.0.0.1 (port 0: a free one) and serves on the server's own threads until
    // Stop. Answers the port; fails with std::runtime_error when it cannot listen.
    int Start(int port = 0);
    // Stops listening and waits for the requests in progress. Safe to call twice.
    void Stop();
    int Port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace Fernvale::StandIn
