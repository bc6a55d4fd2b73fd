#pragma once
// HttpClient: requests under a base address with default headers, a time-out and a redirect
// switch, carried by a handler. The default handler is the process-wide curl worker: one thread
// driving one curl multi handle for every client, started on the first send and stopped at exit.
#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

#include "Engine/Async/Task.h"
#include "Engine/Net/HttpMessages.h"
#include "Engine/Net/Uri.h"

namespace Engine::Net {

// A request as a client hands it to its handler.
struct HttpTransfer {
    HttpMethod method;
    Uri uri;              // absolute, http or https
    HttpHeaders headers;  // the client's defaults merged with the request's own
    std::optional<HttpContent> content;
    std::chrono::milliseconds timeout;
    bool followRedirects;
};

// Carries transfers to a server. The task completes through a Promise (its awaiters are posted,
// never resumed inside the handler); it fails with OperationCanceled when the token stops first,
// and with HttpRequestException when the transfer gets no usable reply.
class IHttpHandler {
public:
    virtual ~IHttpHandler() = default;
    virtual Task<HttpResponse> SendAsync(HttpTransfer transfer, std::stop_token token) = 0;
};

// The curl worker's handler. TLS peers and host names are always verified, gzip and deflate
// replies are decoded, verbose output is never on (it would print the Authorization header), and
// loopback addresses never go through a proxy. A followed redirect never leaves HTTPS for HTTP,
// and curl does not carry the Authorization header to another host.
std::shared_ptr<IHttpHandler> CurlHttpHandler();

struct HttpClientOptions {
    // Where relative targets resolve; end its path in "/" so that "v1/city" lands beneath it.
    std::optional<Uri> baseAddress{};
    HttpHeaders defaultHeaders{};
    // For the whole exchange, from connecting to the last byte of the body.
    std::chrono::milliseconds timeout = std::chrono::seconds(100);
    bool followRedirects = false;
};

class HttpClient {
public:
    // Throws ArgumentException for a base address that is not http or https, and
    // ArgumentOutOfRangeException for a time-out that is not positive. Null handler: the curl worker.
    explicit HttpClient(HttpClientOptions options = {}, std::shared_ptr<IHttpHandler> handler = nullptr);
    // Aborts the transfers still running: their tasks fail with OperationCanceled. Safe on any
    // thread while they run; nothing that completes them refers to the client.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& Options() const { return options_; }

    // Sends the request; safe from several threads at once. The task completes on the handler's
    // thread (see IHttpHandler) with any status the server answers: a 4xx or 5xx is a reply, not a
    // failure. The token cancels this request only. Throws ArgumentException at once when the
    // target does not resolve to an http or https address, or a GET carries content.
    Task<HttpResponse> SendAsync(HttpRequest request, std::stop_token token = {});

private:
    Uri ResolveTarget(const std::string& target) const;
    HttpHeaders MergeHeaders(const HttpHeaders& requestHeaders) const;

    HttpClientOptions options_;
    std::shared_ptr<IHttpHandler> handler_;
    std::stop_source lifetime_;
};

}  // namespace Engine::Net
