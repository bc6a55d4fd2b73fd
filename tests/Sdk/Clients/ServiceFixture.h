#pragma once
// Test fixtures for the service clients: a scripted HTTP server on 127.0.0.1 inside the test
// process, a handler whose transfers the test completes by hand, and task helpers.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Async/Task.h"
#include "Engine/Net/HttpClient.h"
#include "Engine/Net/Uri.h"

namespace Fernvale::Sdk::Testing {

using namespace std::chrono_literals;

// Generous: only a broken build waits this long.
inline constexpr auto kWait = 10s;

template <typename T>
T Await(const Engine::Task<T>& task) {
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    return task.Result();
}

// A failure caught from a task. It keeps the task, and so the thrown object: the task's state
// is then released only after every read made here, in an order ThreadSanitizer sees (the counts
// libstdc++ keeps inside an exception are out of its sight, so a thrown object freed by the
// network thread after a read here would look like a race).
template <typename E>
class Caught {
public:
    template <typename T>
    Caught(const Engine::Task<T>& task, const E& error) : task_(std::make_shared<Engine::Task<T>>(task)), error_(&error) {}
    const E* operator->() const { return error_; }
    const E& operator*() const { return *error_; }

private:
    std::shared_ptr<const void> task_;
    const E* error_;
};

// The task's failure, which must be an E (any other failure propagates and fails the test).
template <typename E, typename T>
Caught<E> FailureOf(const Engine::Task<T>& task) {
    if (!task.Wait(kWait)) throw std::runtime_error("The task did not complete in time.");
    const std::exception_ptr failure = task.Exception();
    if (!failure) throw std::runtime_error("The task succeeded.");
    try {
        std::rethrow_exception(failure);
    } catch (const E& e) {
        return Caught<E>(task, e);
    }
}

// One scripted answer.
struct Scripted {
    int status = 200;
    std::string body;
    std::optional<std::string> etag{};
    std::optional<std::string> location{};  // makes it a redirect
};

// A request as the server saw it.
struct Seen {
    std::string route;  // "GET v1/city"
    std::string method;
    std::string target;  // as sent, escapes included
    httplib::Headers headers;
    std::string body;

    std::optional<std::string> Header(const std::string& name) const;
};

// Serves scripted answers under "/api/" on an ephemeral loopback port, on its own threads, and
// records every request before answering it.
class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    // "http://127.0.0.1:<port>/api/".
    Engine::Net::Uri BaseUrl() const;

    // Answers for a route, given as method and path under "/api/" ("GET v1/city"): each request
    // takes the next answer and the last one repeats. An unscripted route answers 404, empty.
    void Script(const std::string& route, std::vector<Scripted> answers);
    void Script(const std::string& route, Scripted answer) { Script(route, std::vector<Scripted>{std::move(answer)}); }

    // Requests of the routes wait (after being recorded) until Release.
    void Hold(std::vector<std::string> routes);
    // True once that many held requests have arrived since Hold.
    bool WaitHeld(int count);
    void Release();

    std::vector<Seen> Requests() const;
    size_t CountOf(const std::string& route) const;

private:
    void Serve(const httplib::Request& req, httplib::Response& res);

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::vector<Scripted>> scripts_;
    std::map<std::string, size_t> served_;
    std::vector<Seen> seen_;
    std::set<std::string> held_;
    int heldArrivals_ = 0;
};

// A handler whose transfers wait until the test completes them, token or no token (as a reply
// that arrives just as its client goes away).
class ManualHandler final : public Engine::Net::IHttpHandler {
public:
    Engine::Task<Engine::Net::HttpResponse> SendAsync(Engine::Net::HttpTransfer transfer, std::stop_token token) override;

    size_t Count() const;
    Engine::Net::HttpTransfer Transfer(size_t index) const;
    void Complete(size_t index, Engine::Net::HttpResponse response);

private:
    mutable std::mutex mutex_;
    std::vector<Engine::Net::HttpTransfer> transfers_;
    std::vector<Engine::Promise<Engine::Net::HttpResponse>> promises_;
};

}  // namespace Fernvale::Sdk::Testing
