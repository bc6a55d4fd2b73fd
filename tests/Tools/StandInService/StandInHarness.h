#pragma once
// The stand-in service on an ephemeral 127.0.0.1 port with a clock the test moves, and the task
// helpers of tests that talk to it over real HTTP.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "Engine/Async/Task.h"
#include "Engine/Net/Uri.h"
#include "Sdk/FernvaleAuthClient.h"
#include "Sdk/FernvaleClient.h"
#include "Tools/StandInService/StandInService.h"

namespace Fernvale::StandIn::Testing {

// Generous: only a broken build waits this long.
inline constexpr auto kWait = std::chrono::seconds(10);
inline constexpr int64_t Start = 1'800'000'000'000;
inline constexpr int64_t SessionLifetimeMs = 3'600'000;

template <class T>
T Await(const Engine::Task<T>& task) {
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    return task.Result();
}

// A copy of the task's failure, which must be an E.
template <class E, class T>
E FailureOf(const Engine::Task<T>& task) {
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    if (!task.Exception()) throw std::runtime_error("The task succeeded.");
    try {
        std::rethrow_exception(task.Exception());
    } catch (const E& e) {
        return e;
    }
}

// The service, started at construction and stopped with the harness.
class StandInHarness {
public:
    explicit StandInHarness(int32_t minimumBuild = 0)
        : service_({.Clock = [clock = clock_] { return clock->load(); }, .MinimumBuild = minimumBuild,
                    .PasswordIterations = 1000, .SessionLifetimeMs = SessionLifetimeMs}),
          base_(Engine::Net::Uri::Parse("http://127.0.0.1:" + std::to_string(service_.Start()) + "/")) {}

    // "http://127.0.0.1:<port>/".
    const Engine::Net::Uri& BaseUrl() const { return base_; }
    Sdk::FernvaleAuthClient SignIn() const { return Sdk::FernvaleAuthClient(base_); }
    std::unique_ptr<Sdk::FernvaleClient> Client(std::optional<std::string> token,
                                                std::optional<std::string> build = std::nullopt) const {
        return std::make_unique<Sdk::FernvaleClient>(base_, std::move(token), nullptr, nullptr, std::nullopt,
                                                     std::move(build));
    }
    // A new player's session token.
    std::string Register(const std::string& email) const {
        return *Await(SignIn().RegisterAsync(email, "correct horse")).Token;
    }
    // Moves the service's clock on.
    void Advance(int64_t ms) { clock_->fetch_add(ms); }

private:
    std::shared_ptr<std::atomic<int64_t>> clock_ = std::make_shared<std::atomic<int64_t>>(Start);
    StandInService service_;
    Engine::Net::Uri base_;
};

}  // namespace Fernvale::StandIn::Testing
