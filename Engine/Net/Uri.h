#pragma once
// Absolute addresses with an authority ("scheme://[userinfo@]host[:port]/path?query#fragment"),
// parsed strictly: characters outside those RFC 3986 allows in each part fail the parse rather
// than being escaped on the caller's behalf. A parsed address is normalised: scheme and host in
// lower case, a default port dropped, dot segments removed, an empty path written "/".
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Net {

class Uri {
public:
    // Throws FormatException (whose message never quotes the text) when it is not such an address.
    static Uri Parse(std::string_view text);
    // The same, answering none where Parse throws.
    static std::optional<Uri> TryParse(std::string_view text);

    // The reference resolved against this address (RFC 3986 section 5): a relative path, an absolute
    // path, a query, a fragment or a whole address. Throws FormatException when it is malformed.
    Uri Resolve(std::string_view reference) const;

    // Percent-encodes a path segment taken from data: every byte outside the unreserved set
    // (letters, digits, "-", ".", "_", "~") as %XX, so UTF-8 text is encoded byte by byte. Throws
    // ArgumentException for "." and "..", which would move the request to another path.
    static std::string EscapePathSegment(std::string_view segment);

    const std::string& Scheme() const { return scheme_; }
    const std::optional<std::string>& UserInfo() const { return userInfo_; }
    // Lower case; an IPv6 literal keeps its brackets.
    const std::string& Host() const { return host_; }
    // The explicit port, else the scheme's default (80, 443), else -1.
    int Port() const;
    const std::string& Path() const { return path_; }
    // Without the "?" and "#"; present but empty for an address ending in "?" or "#".
    const std::optional<std::string>& Query() const { return query_; }
    const std::optional<std::string>& Fragment() const { return fragment_; }

    // "localhost", an IPv4 address in 127.0.0.0/8 or the IPv6 address ::1.
    bool IsLoopback() const;
    // "scheme://host[:port]": the address without user information, path, query or fragment.
    std::string Origin() const;
    // The normalised absolute form.
    std::string ToString() const;

    friend bool operator==(const Uri&, const Uri&) = default;

private:
    Uri() = default;

    std::string scheme_;
    std::optional<std::string> userInfo_;
    std::string host_;
    std::optional<int> port_;  // only when it is not the scheme's default
    std::string path_;
    std::optional<std::string> query_;
    std::optional<std::string> fragment_;
};

}  // namespace Engine::Net
