#include "Sdk/ServiceHttp.h"

#include "Engine/Core/Exceptions.h"

namespace Fernvale::Sdk::Detail {

using Engine::Net::HttpClient;

ServiceHttp::ServiceHttp(std::unique_ptr<HttpClient> http) : http_(std::move(http)) {}

Engine::Task<Engine::Net::HttpResponse> ServiceHttp::SendAsync(Engine::Net::HttpRequest request, std::stop_token token) {
    std::shared_ptr<HttpClient> http;
    {
        std::lock_guard lock(mutex_);
        http = http_;
    }
    if (!http) throw Engine::InvalidOperationException("The Fernvale client has been disposed.");
    return http->SendAsync(std::move(request), std::move(token));
}

void ServiceHttp::Close() {
    std::shared_ptr<HttpClient> closing;
    {
        std::lock_guard lock(mutex_);
        closed_.store(true, std::memory_order_release);
        closing = std::move(http_);
    }
    // Destroyed here, outside the lock, unless a send on another thread still holds it for a
    // moment; either way its transfers are aborted once the last holder lets go.
}

void ServiceHttp::ThrowIfClosed() const {
    if (IsClosed()) throw Engine::OperationCanceled("The Fernvale client was disposed.");
}

void AddHeader(Engine::Net::HttpHeaders& headers, std::string_view name, std::string_view value, const char* paramName) {
    try {
        headers.Add(name, value);
    } catch (const Engine::ArgumentException& e) {
        throw Engine::ArgumentException(e.Message(), paramName);
    }
}

bool IsEmptyBody(std::string_view body) { return body.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace Fernvale::Sdk::Detail
