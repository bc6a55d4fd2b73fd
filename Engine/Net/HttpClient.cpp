/*
 * Turns a request into a self-contained HttpTransfer and passes it to the handler. SendAsync
 * resolves the target and merges the headers before it calls the handler, so a bad request throws
 * on the calling thread. A running transfer can be stopped from two sides: the caller's token and
 * the client's own stop source, which the destructor triggers.
 */
#include "Engine/Net/HttpClient.h"

#include "Engine/Async/Cancellation.h"
#include "Engine/Core/Exceptions.h"

namespace Engine::Net {
namespace {

bool IsHttp(const Uri& uri) { return uri.Scheme() == "http" || uri.Scheme() == "https"; }

}  // namespace

HttpClient::HttpClient(HttpClientOptions options, std::shared_ptr<IHttpHandler> handler)
    : options_(std::move(options)), handler_(handler ? std::move(handler) : CurlHttpHandler()) {
    if (options_.baseAddress && !IsHttp(*options_.baseAddress))
        throw ArgumentException("The base address must be an HTTP or HTTPS address.", "baseAddress");
    // Zero is refused as well, because curl reads a time-out of 0 as no limit.
    if (options_.timeout <= std::chrono::milliseconds::zero())
        throw ArgumentOutOfRangeException("timeout", std::to_string(options_.timeout.count()),
                                          "The time-out must be positive.");
}

HttpClient::~HttpClient() { lifetime_.request_stop(); }

Task<HttpResponse> HttpClient::SendAsync(HttpRequest request, std::stop_token token) {
    if (request.method == HttpMethod::Get && request.content)
        throw ArgumentException("A GET request cannot carry content.", "request");
    HttpTransfer transfer{request.method, ResolveTarget(request.target), MergeHeaders(request.headers),
                          std::move(request.content), options_.timeout, options_.followRedirects};
    // A token that can never stop needs no linked source; the client's own token is enough.
    if (!token.stop_possible()) return handler_->SendAsync(std::move(transfer), lifetime_.get_token());

    auto link = std::make_shared<LinkedStopSource>(std::initializer_list<std::stop_token>{token, lifetime_.get_token()});
    Task<HttpResponse> task = handler_->SendAsync(std::move(transfer), link->Token());
    // The link lives until the transfer ends, so that both the caller's token and the end of the
    // client still reach it.
    task.OnCompleted([link] {});
    return task;
}

Uri HttpClient::ResolveTarget(const std::string& target) const {
    try {
        Uri uri = options_.baseAddress ? options_.baseAddress->Resolve(target) : Uri::Parse(target);
        if (IsHttp(uri)) return uri;
    } catch (const FormatException&) {
    }
    throw ArgumentException("The request target must resolve to an absolute HTTP or HTTPS address.", "request");
}

HttpHeaders HttpClient::MergeHeaders(const HttpHeaders& requestHeaders) const {
    HttpHeaders merged;
    // Defaults are skipped rather than overwritten, since Add appends. With a default "A: 1", a
    // request holding "a: 2" and "a: 3" sends both of its own and not the default.
    for (const auto& header : options_.defaultHeaders.Entries())
        if (!requestHeaders.Contains(header.name)) merged.Add(header.name, header.value);
    for (const auto& header : requestHeaders.Entries()) merged.Add(header.name, header.value);
    return merged;
}

}  // namespace Engine::Net
