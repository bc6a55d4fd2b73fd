#pragma once
// The pieces of an HTTP exchange: method, headers, content, request, response and the failure of a
// request that got no usable reply.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine::Net {

enum class HttpMethod { Get, Post, Patch };

// "GET", "POST", "PATCH".
std::string_view MethodName(HttpMethod method);

struct HttpHeader {
    std::string name;
    std::string value;
};

// Request headers in the order added. Names are compared ignoring ASCII case.
class HttpHeaders {
public:
    // Adds a header; the value's format is not checked (an entity tag goes out exactly as kept),
    // but a value holding CR, LF or NUL, which would end the header line early, is refused with
    // ArgumentException, as is a name that is not an HTTP token. Neither message quotes the value.
    void Add(std::string_view name, std::string_view value);

    // The first value under the name.
    std::optional<std::string> Get(std::string_view name) const;
    bool Contains(std::string_view name) const;
    const std::vector<HttpHeader>& Entries() const { return entries_; }

private:
    const HttpHeader* Find(std::string_view name) const;
    std::vector<HttpHeader> entries_;
};

// A request body with its media type.
class HttpContent {
public:
    // Throws ArgumentException when the media type could not travel as a header value.
    HttpContent(std::string body, std::string mediaType);
    // UTF-8 JSON text, sent as "application/json; charset=utf-8".
    static HttpContent Json(std::string json);

    const std::string& Body() const { return body_; }
    const std::string& MediaType() const { return mediaType_; }

private:
    std::string body_;
    std::string mediaType_;
};

// Requests and responses have constructors, not aggregate initialisation: GCC 12 destroys an
// aggregate temporary twice when its full-expression holds a co_await, which is where requests
// are built.
struct HttpRequest {
    // The target resolves against the client's base address ("v1/city" under "https://host/api/"),
    // or is absolute. Without content the request has no body (a POST then goes out with no content
    // type and length 0).
    HttpRequest(HttpMethod method, std::string target, std::optional<HttpContent> content = std::nullopt)
        : method(method), target(std::move(target)), content(std::move(content)) {}

    HttpMethod method;
    std::string target;
    // Sent in addition to the client's default headers, replacing defaults of the same name.
    HttpHeaders headers;
    std::optional<HttpContent> content;
};

// The final reply; redirects that were followed are not kept.
struct HttpResponse {
    HttpResponse() = default;
    HttpResponse(int statusCode, std::optional<std::string> etag, std::string body)
        : statusCode(statusCode), etag(std::move(etag)), body(std::move(body)) {}

    int statusCode = 0;
    // The "ETag" header exactly as the server sent it (quotes and weak marker included).
    std::optional<std::string> etag;
    // Decoded from gzip or deflate when the server sent it so.
    std::string body;

    bool IsSuccessStatusCode() const { return statusCode >= 200 && statusCode <= 299; }
    // Throws HttpRequestException with HttpRequestError::Status unless the status is 2xx.
    void EnsureSuccessStatusCode() const;
};

enum class HttpRequestError {
    Status,            // a reply whose status is a failure (from EnsureSuccessStatusCode)
    Timeout,           // no complete reply within the client's time-out
    Connection,        // the host could not be resolved or reached, or the connection broke
    SecureConnection,  // TLS negotiation or certificate verification failed
    InvalidResponse,   // the reply could not be read: bad framing or encoding, too many redirects
};

// A request that got no usable reply. Its message may name the method and the address without
// user information or query, never a header value. Cancellation is not this: it fails with
// Engine::OperationCanceled.
class HttpRequestException : public std::runtime_error {
public:
    HttpRequestException(HttpRequestError error, const std::string& message, std::optional<int> statusCode = {})
        : std::runtime_error(message), error_(error), statusCode_(statusCode) {}

    HttpRequestError Error() const { return error_; }
    // The reply's status for HttpRequestError::Status.
    std::optional<int> StatusCode() const { return statusCode_; }

private:
    HttpRequestError error_;
    std::optional<int> statusCode_;
};

}  // namespace Engine::Net
