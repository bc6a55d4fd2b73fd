/*
 * Parses, resolves and prints absolute addresses. Split cuts the text into views without judging
 * them; Parse then validates each part and stores it in normal form, with scheme and host in lower
 * case, dot segments removed and a default port dropped. Resolve builds a full address as text and
 * sends it through Parse, so a resolved address obeys the same rules as a parsed one. Origin and
 * ToString put the stored parts back together, and percent escapes are checked but never decoded.
 */
#include "Engine/Net/Uri.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>
#include <cstring>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Utf8.h"

namespace Engine::Net {
namespace {

constexpr auto npos = std::string_view::npos;

// The five parts of a reference as RFC 3986 appendix B splits it; absent parts are nullopt.
struct Reference {
    // The parts are views into the text given to Split and must not outlive it.
    std::optional<std::string_view> scheme;
    std::optional<std::string_view> authority;
    std::string_view path;
    // Empty differs from absent: "/a?" has an empty query, and the "?" survives into ToString.
    std::optional<std::string_view> query;
    std::optional<std::string_view> fragment;
};

// Finds the first character out of the set `any`. Returning the size instead of npos lets callers
// subtract positions without a check.
size_t FindOrEnd(std::string_view text, std::string_view any, size_t from) {
    const size_t found = text.find_first_of(any, from);
    return found == npos ? text.size() : found;
}

Reference Split(std::string_view text) {
    Reference r;
    size_t i = 0;
    // A colon ends a scheme only when it comes before any "/", "?" or "#": "v1/a:b" has no scheme,
    // while "a:b" has the scheme "a".
    if (const size_t colon = text.find_first_of(":/?#"); colon != npos && colon > 0 && text[colon] == ':') {
        r.scheme = text.substr(0, colon);
        i = colon + 1;
    }
    if (text.substr(i).starts_with("//")) {
        const size_t end = FindOrEnd(text, "/?#", i + 2);
        r.authority = text.substr(i + 2, end - i - 2);
        i = end;
    }
    const size_t pathEnd = FindOrEnd(text, "?#", i);
    r.path = text.substr(i, pathEnd - i);
    i = pathEnd;
    if (i < text.size() && text[i] == '?') {
        const size_t end = FindOrEnd(text, "#", i);
        r.query = text.substr(i + 1, end - i - 1);
        i = end;
    }
    if (i < text.size() && text[i] == '#') r.fragment = text.substr(i + 1);
    return r;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != npos; }

// Every character is unreserved, a sub-delimiter, one of `extra`, or (when allowed) a
// well-formed percent escape.
bool IsValidPart(std::string_view text, std::string_view extra, bool allowEscapes = true) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Without allowEscapes a "%" falls through to the next test and is refused like other
        // stray characters.
        if (c == '%' && allowEscapes) {
            if (i + 2 >= text.size() || !IsHex(text[i + 1]) || !IsHex(text[i + 2])) return false;
            i += 2;
        } else if (!IsUnreserved(c) && !IsSubDelim(c) && extra.find(c) == npos) {
            return false;
        }
    }
    return true;
}

bool IsValidScheme(std::string_view scheme) {
    if (scheme.empty() || !IsAlpha(scheme[0])) return false;
    for (char c : scheme)
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

bool ParseIpv6(std::string_view text, in6_addr& address) {
    // inet_pton needs a terminated string, which a view does not promise, hence the copy.
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

int DefaultPort(std::string_view scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    // No parsed port can equal -1, so under other schemes an explicit port is kept.
    return -1;
}

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view in) {
    std::string out;
    const auto popSegment = [&out] {
        const size_t slash = out.rfind('/');
        // With nothing left to pop, out stays empty, so ".." cannot climb above the root: "/../a"
        // becomes "/a".
        out.erase(slash == std::string::npos ? 0 : slash);
    };
    // "/a/b/../c" moves "/a" and "/b" to out; "/../c" then shrinks to "/c" and pops "/b", which
    // gives "/a/c".
    while (!in.empty()) {
        if (in.starts_with("../")) {
            in.remove_prefix(3);
        } else if (in.starts_with("./") || in.starts_with("/./")) {
            in.remove_prefix(2);
        } else if (in == "/.") {
            out += '/';
            break;
        } else if (in.starts_with("/../")) {
            in.remove_prefix(3);
            popSegment();
        } else if (in == "/..") {
            popSegment();
            out += '/';
            break;
        } else if (in == "." || in == "..") {
            break;
        } else {
            // The search starts at 1 to step over the segment's own leading slash; at least one
            // character moves each time, so the loop ends.
            const size_t next = FindOrEnd(in, "/", 1);
            out.append(in.substr(0, next));
            in.remove_prefix(next);
        }
    }
    return out;
}

[[noreturn]] void ThrowInvalid() { throw FormatException("The text is not a valid absolute address."); }

void AppendPart(std::string& out, char delimiter, const std::optional<std::string_view>& part) {
    if (part) out.append(1, delimiter).append(*part);
}

}  // namespace

std::optional<Uri> Uri::TryParse(std::string_view text) {
    try {
        // Other exceptions, such as a failed allocation, still reach the caller.
        return Parse(text);
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

Uri Uri::Parse(std::string_view text) {
    const Reference r = Split(text);
    // The authority is required too, so "mailto:x" is refused.
    if (!r.scheme || !r.authority || !IsValidScheme(*r.scheme)) ThrowInvalid();

    Uri uri;
    uri.scheme_ = Utf8::ToLowerAscii(*r.scheme);

    std::string_view authority = *r.authority;
    // Splits at the first "@"; a second one stays in the host or port and fails the checks there.
    if (const size_t at = authority.find('@'); at != npos) {
        const std::string_view userInfo = authority.substr(0, at);
        if (!IsValidPart(userInfo, ":")) ThrowInvalid();
        uri.userInfo_ = std::string(userInfo);
        authority.remove_prefix(at + 1);
    }

    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == npos) ThrowInvalid();
        // The brackets stay part of the host, so it can be printed unchanged; IsLoopback strips
        // them again.
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty() && rest[0] != ':') ThrowInvalid();
        if (!rest.empty()) port = rest.substr(1);
        in6_addr address;
        if (!ParseIpv6(host.substr(1, host.size() - 2), address)) ThrowInvalid();
    } else {
        // A bare IPv6 address fails here: "::1" leaves an empty host.
        if (const size_t colon = authority.find(':'); colon != npos) {
            host = authority.substr(0, colon);
            port = authority.substr(colon + 1);
        }
        // Registered names only as plain ASCII: international names arrive in their ASCII form.
        if (host.empty() || !IsValidPart(host, "", false)) ThrowInvalid();
    }
    uri.host_ = Utf8::ToLowerAscii(host);

    if (!port.empty()) {
        // from_chars would accept a leading minus sign, so the digits are checked first. A number
        // too large for int comes back as an error.
        if (!std::all_of(port.begin(), port.end(), IsDigit)) ThrowInvalid();
        int value = 0;
        const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || value > 65535) ThrowInvalid();
        if (value != DefaultPort(uri.scheme_)) uri.port_ = value;
    }

    if (!IsValidPart(r.path, ":@/")) ThrowInvalid();
    if (r.query && !IsValidPart(*r.query, ":@/?")) ThrowInvalid();
    if (r.fragment && !IsValidPart(*r.fragment, ":@/?")) ThrowInvalid();
    // A path after an authority starts with "/", and so does what is left of it.
    uri.path_ = r.path.empty() ? std::string(1, '/') : RemoveDotSegments(r.path);
    if (r.query) uri.query_ = std::string(*r.query);
    if (r.fragment) uri.fragment_ = std::string(*r.fragment);
    return uri;
}

Uri Uri::Resolve(std::string_view reference) const {
    const Reference r = Split(reference);
    // A reference with its own scheme ignores this address entirely.
    if (r.scheme) return Parse(reference);

    // Compose the target (RFC 3986 section 5.2.2) and let Parse validate and normalise it.
    std::string target;
    target.append(scheme_).append("://");
    if (r.authority) {
        target.append(*r.authority).append(r.path);
        AppendPart(target, '?', r.query);
    } else {
        if (userInfo_) target.append(*userInfo_).append("@");
        // Skips the scheme and "://" at the front of Origin, already written above, so that user
        // information can stand between them and the host.
        target.append(Origin(), scheme_.size() + 3);
        if (r.path.empty()) {
            target += path_;
            if (r.query)
                AppendPart(target, '?', r.query);
            else if (query_)
                target.append("?").append(*query_);
        } else {
            // Keeps the base path up to its last slash: "x" under "/api/v1" gives "/api/x", under
            // "/api/v1/" it gives "/api/v1/x".
            if (!r.path.starts_with('/')) target.append(path_, 0, path_.rfind('/') + 1);
            target.append(r.path);
            AppendPart(target, '?', r.query);
        }
    }
    // This address's own fragment is not carried over.
    AppendPart(target, '#', r.fragment);
    return Parse(target);
}

std::string Uri::EscapePathSegment(std::string_view segment) {
    // Dots are unreserved and would pass unescaped, and RemoveDotSegments would then drop the
    // segment or its parent.
    if (segment == "." || segment == "..")
        throw ArgumentException("A path segment cannot be \".\" or \"..\".", "segment");
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(segment.size());
    for (const char c : segment) {
        if (IsUnreserved(c)) {
            out += c;
        } else {
            // char may be signed, and a negative value would index outside the table. "/" is 0x2F
            // and becomes "%2F".
            const auto byte = static_cast<unsigned char>(c);
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
        }
    }
    return out;
}

int Uri::Port() const { return port_ ? *port_ : DefaultPort(scheme_); }

bool Uri::IsLoopback() const {
    if (host_ == "localhost") return true;
    // In host byte order the top byte is the first octet, so the whole 127.x.x.x range matches.
    if (in_addr v4; inet_pton(AF_INET, host_.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    // Comparing the binary form makes "[0:0:0:0:0:0:0:1]" equal to "[::1]".
    return host_.starts_with('[') && ParseIpv6(std::string_view(host_).substr(1, host_.size() - 2), v6) &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

// Leaves out user information, which ToString includes.
std::string Uri::Origin() const {
    std::string origin;
    origin.append(scheme_).append("://").append(host_);
    if (port_) origin.append(":").append(std::to_string(*port_));
    return origin;
}

std::string Uri::ToString() const {
    std::string text;
    text.append(scheme_).append("://");
    if (userInfo_) text.append(*userInfo_).append("@");
    text.append(Origin(), scheme_.size() + 3).append(path_);
    if (query_) text.append("?").append(*query_);
    if (fragment_) text.append("#").append(*fragment_);
    return text;
}

}  // namespace Engine::Net
