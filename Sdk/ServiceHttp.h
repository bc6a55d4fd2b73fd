#pragma once
// What the two service clients share: the HTTP client they own, which their exchanges in flight
// hold on to, and the reading of reply bodies. Not for other callers.
#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string_view>

#include "Engine/Async/Task.h"
#include "Engine/Json/Json.h"
#include "Engine/Net/HttpClient.h"

namespace Fernvale::Sdk::Detail {

// The owned HTTP client. Exchanges keep this object alive (never the service client itself), so
// a client may be disposed while they are in flight: Close aborts their transfers, and an
// exchange that resumes afterwards finds it closed.
class ServiceHttp {
public:
    explicit ServiceHttp(std::unique_ptr<Engine::Net::HttpClient> http);

    // Fails with InvalidOperationException once closed, before anything is sent.
    Engine::Task<Engine::Net::HttpResponse> SendAsync(Engine::Net::HttpRequest request, std::stop_token token);

    // Destroys the HTTP client: its transfers fail with OperationCanceled. Idempotent.
    void Close();
    bool IsClosed() const { return closed_.load(std::memory_order_acquire); }
    // For an exchange resuming after its send: fails with OperationCanceled once closed.
    void ThrowIfClosed() const;

private:
    mutable std::mutex mutex_;
    std::shared_ptr<Engine::Net::HttpClient> http_;  // null once closed
    std::atomic<bool> closed_{false};
};

// Adds a header value from outside (a token, a build text); a value that would split the header
// line fails with ArgumentException naming the caller's parameter, never quoting the value.
void AddHeader(Engine::Net::HttpHeaders& headers, std::string_view name, std::string_view value,
               const char* paramName);

// True for a body that holds nothing but JSON white space.
bool IsEmptyBody(std::string_view body);

// A reply body as a record: null for an empty body or a JSON null; JsonException for text that
// is not JSON or does not fit the record.
template <class T>
std::shared_ptr<const T> ReadReply(std::string_view body) {
    std::shared_ptr<const T> reply;
    if (!IsEmptyBody(body)) Engine::Json::Read(Engine::Json::Parse(body), reply);
    return reply;
}

}  // namespace Fernvale::Sdk::Detail
