/*
 * Checks header text on its way in, so that what HttpHeaders and HttpContent store can be written
 * into a header line as it stands. Lookups by name share one linear search, and a failure status
 * becomes an exception when the caller asks for that.
 */
#include "Engine/Net/HttpMessages.h"

#include <algorithm>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Utf8.h"

namespace Engine::Net {
namespace {

bool IsTokenChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

void CheckHeaderValue(std::string_view value, const char* paramName) {
    // The length of 3 is needed: without it the view would end at the NUL and that character would
    // go unchecked.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw ArgumentException("Header values cannot contain CR, LF or NUL characters.", paramName);
}

}  // namespace

std::string_view MethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get: return "GET";
        case HttpMethod::Post: return "POST";
        case HttpMethod::Patch: return "PATCH";
    }
    // Reached just for a value outside the enumerators, such as one made by a cast.
    return "GET";
}

void HttpHeaders::Add(std::string_view name, std::string_view value) {
    if (name.empty() || !std::all_of(name.begin(), name.end(), IsTokenChar))
        throw ArgumentException("Header names must be HTTP tokens.", "name");
    // Both checks come before the push, so a refused header leaves the list unchanged. A repeated
    // name is added again, not replaced.
    CheckHeaderValue(value, "value");
    entries_.push_back({std::string(name), std::string(value)});
}

// The pointer leads into entries_, so a later Add may invalidate it; null means no such name.
const HttpHeader* HttpHeaders::Find(std::string_view name) const {
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [name](const HttpHeader& h) { return Utf8::EqualsIgnoreCaseAscii(h.name, name); });
    return it == entries_.end() ? nullptr : &*it;
}

std::optional<std::string> HttpHeaders::Get(std::string_view name) const {
    const HttpHeader* header = Find(name);
    return header ? std::optional<std::string>(header->value) : std::nullopt;
}

bool HttpHeaders::Contains(std::string_view name) const { return Find(name) != nullptr; }

HttpContent::HttpContent(std::string body, std::string mediaType)
    : body_(std::move(body)), mediaType_(std::move(mediaType)) {
    // Reads the member because the parameter has already been moved from.
    CheckHeaderValue(mediaType_, "mediaType");
}

HttpContent HttpContent::Json(std::string json) {
    return HttpContent(std::move(json), "application/json; charset=utf-8");
}

void HttpResponse::EnsureSuccessStatusCode() const {
    if (!IsSuccessStatusCode())
        throw HttpRequestException(HttpRequestError::Status,
                                   "The server answered with HTTP status " + std::to_string(statusCode) + ".", statusCode);
}

}  // namespace Engine::Net
