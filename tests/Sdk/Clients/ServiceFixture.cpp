/*
 * Runs a real HTTP server on a loopback port for client tests, and beside it a handler whose
 * replies the test gives by hand. The server records a request, parks it while its route is held,
 * and then answers from the route's script. One mutex guards the scripts, counters, record and
 * held set, and one condition variable joins the request threads to the test thread. Set up a
 * script or hold before sending the requests it should affect.
 */
#include "ServiceFixture.h"

#include <algorithm>

// cpp-httplib comes as a library built without ThreadSanitizer: the synchronisation of its inline
// atomics is not seen, so its lazily built static regexes look racy between its request threads.
// Only its own accesses are ignored.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libcpp-httplib.so\n"; }

namespace Fernvale::Sdk::Testing {

namespace {
constexpr std::string_view kBase = "/api/";
}

std::optional<std::string> Seen::Header(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::nullopt : std::optional<std::string>(it->second);
}

ScriptedServer::ScriptedServer() {
    // One request per connection, so stopping never waits on an idle keep-alive.
    server_.set_keep_alive_max_count(1);
    const auto serve = [this](const httplib::Request& req, httplib::Response& res) { Serve(req, res); };
    server_.Get(".*", serve);
    server_.Post(".*", serve);
    server_.Patch(".*", serve);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the server runs.
    while (!server_.is_running()) std::this_thread::yield();
}

ScriptedServer::~ScriptedServer() {
    // Must come first: a request thread parked on a held route wakes only through this, and the
    // join below would otherwise wait for it forever.
    Release();
    server_.stop();
    thread_.join();
}

Engine::Net::Uri ScriptedServer::BaseUrl() const {
    return Engine::Net::Uri::Parse("http://127.0.0.1:" + std::to_string(port_) + std::string(kBase));
}

void ScriptedServer::Script(const std::string& route, std::vector<Scripted> answers) {
    std::lock_guard lock(mutex_);
    scripts_[route] = std::move(answers);
    // Scripting a route again starts from its first new answer, while requests already recorded
    // stay.
    served_[route] = 0;
}

void ScriptedServer::Hold(std::vector<std::string> routes) {
    std::lock_guard lock(mutex_);
    held_ = std::set<std::string>(routes.begin(), routes.end());
    heldArrivals_ = 0;
}

bool ScriptedServer::WaitHeld(int count) {
    std::unique_lock lock(mutex_);
    // Gives false when kWait runs out first, so the caller must check the result.
    return changed_.wait_for(lock, kWait, [&] { return heldArrivals_ >= count; });
}

void ScriptedServer::Release() {
    std::lock_guard lock(mutex_);
    held_.clear();
    changed_.notify_all();
}

std::vector<Seen> ScriptedServer::Requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

size_t ScriptedServer::CountOf(const std::string& route) const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(std::count_if(seen_.begin(), seen_.end(), [&](const Seen& s) { return s.route == route; }));
}

void ScriptedServer::Serve(const httplib::Request& req, httplib::Response& res) {
    Scripted answer{404, ""};
    {
        // "GET /api/v1/city?x=1" becomes "GET v1/city". Without a '?', find gives npos and substr
        // keeps the whole target.
        const std::string target = req.target.substr(0, req.target.find('?'));
        const std::string route =
            req.method + " " + (target.starts_with(kBase) ? target.substr(kBase.size()) : target);
        std::unique_lock lock(mutex_);
        seen_.push_back({route, req.method, req.target, req.headers, req.body});
        if (held_.contains(route)) {
            ++heldArrivals_;
            changed_.notify_all();
            // Waiting gives up the mutex, so other requests are still served and Release can get
            // in.
            changed_.wait(lock, [&] { return !held_.contains(route); });
        }
        const auto it = scripts_.find(route);
        if (it != scripts_.end() && !it->second.empty()) {
            size_t& served = served_[route];
            // With two answers, successive requests get indexes 0, 1, 1 and so on.
            answer = it->second[std::min(served, it->second.size() - 1)];
            ++served;
        }
    }
    res.status = answer.status;
    if (answer.etag) res.set_header("ETag", *answer.etag);
    if (answer.location) res.set_header("Location", *answer.location);
    if (!answer.body.empty()) res.set_content(answer.body, "application/json");
}

Engine::Task<Engine::Net::HttpResponse> ManualHandler::SendAsync(Engine::Net::HttpTransfer transfer, std::stop_token) {
    std::lock_guard lock(mutex_);
    transfers_.push_back(std::move(transfer));
    // Added under the same lock as the transfer, so one index names both.
    promises_.emplace_back();
    return promises_.back().GetTask();
}

size_t ManualHandler::Count() const {
    std::lock_guard lock(mutex_);
    return transfers_.size();
}

Engine::Net::HttpTransfer ManualHandler::Transfer(size_t index) const {
    std::lock_guard lock(mutex_);
    // An index that has not arrived yet throws std::out_of_range.
    return transfers_.at(index);
}

void ManualHandler::Complete(size_t index, Engine::Net::HttpResponse response) {
    Engine::Promise<Engine::Net::HttpResponse> promise;
    {
        std::lock_guard lock(mutex_);
        promise = promises_.at(index);
    }
    // Done after the lock is dropped: a continuation run from here that sends again would
    // otherwise lock the same mutex twice.
    promise.TrySetValue(std::move(response));
}

}  // namespace Fernvale::Sdk::Testing
