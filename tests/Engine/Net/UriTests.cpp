/*
 * Feeds Uri tables of text and compares each answer with a hand-written one: parsing and its
 * refusals, the loopback check, escaping of path segments, and resolving a reference against a
 * base. The rows run inside loops, so SCOPED_TRACE adds the row's own text to a failure, which
 * would otherwise name just the shared line. The later tests build on the earlier ones: resolving
 * starts from a parsed base, and escaped segments are joined into references to show that they
 * survive resolution unchanged.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Engine/Core/Exceptions.h"
#include "Engine/Net/Uri.h"

namespace {

using Engine::ArgumentException;
using Engine::FormatException;
using Engine::Net::Uri;

struct ParseCase {
    std::string text;
    std::string scheme;
    std::optional<std::string> userInfo;
    std::string host;
    int port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;
    // The normalised text expected from ToString(). Scheme and host are in lower case, a default
    // port is dropped and an empty path becomes "/", while the case of user info, path, query and
    // fragment is kept.
    std::string absolute;
};

// Dot segments are removed while parsing. In "/a/./b/../c/.." the "." goes, the first ".." takes b
// with it and the last takes c, which leaves "/a/" with its closing slash. A ".." at the root has
// nothing to remove and is dropped, so "/../../x" becomes "/x".
TEST(Uri, ParsesAndNormalisesAbsoluteAddresses) {
    const ParseCase cases[] = {
        {"https://example.com", "https", {}, "example.com", 443, "/", {}, {}, "https://example.com/"},
        {"HTTP://User:Pw@Example.COM:8080/a/B?x=1&y=%20#Frag", "http", "User:Pw", "example.com", 8080, "/a/B", "x=1&y=%20",
         "Frag", "http://User:Pw@example.com:8080/a/B?x=1&y=%20#Frag"},
        {"http://127.0.0.1:80/v1/", "http", {}, "127.0.0.1", 80, "/v1/", {}, {}, "http://127.0.0.1/v1/"},
        {"https://h:443/api", "https", {}, "h", 443, "/api", {}, {}, "https://h/api"},
        {"https://h:8443", "https", {}, "h", 8443, "/", {}, {}, "https://h:8443/"},
        {"http://[::1]:8787/v1/", "http", {}, "[::1]", 8787, "/v1/", {}, {}, "http://[::1]:8787/v1/"},
        {"http://[FE80::AB]/", "http", {}, "[fe80::ab]", 80, "/", {}, {}, "http://[fe80::ab]/"},
        {"https://h:/x", "https", {}, "h", 443, "/x", {}, {}, "https://h/x"},
        {"https://h/a/./b/../c/..", "https", {}, "h", 443, "/a/", {}, {}, "https://h/a/"},
        {"https://h/../../x", "https", {}, "h", 443, "/x", {}, {}, "https://h/x"},
        {"https://h/?", "https", {}, "h", 443, "/", "", {}, "https://h/?"},
        {"https://h/#", "https", {}, "h", 443, "/", {}, "", "https://h/#"},
        {"https://@h/", "https", "", "h", 443, "/", {}, {}, "https://@h/"},
        {"https://h/p:@!$&'()*+,;=~?q/?#f/?", "https", {}, "h", 443, "/p:@!$&'()*+,;=~", "q/?", "f/?",
         "https://h/p:@!$&'()*+,;=~?q/?#f/?"},
        {"ftp://files.example/x", "ftp", {}, "files.example", -1, "/x", {}, {}, "ftp://files.example/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Uri uri = Uri::Parse(c.text);
        EXPECT_EQ(uri.Scheme(), c.scheme);
        EXPECT_EQ(uri.UserInfo(), c.userInfo);
        EXPECT_EQ(uri.Host(), c.host);
        EXPECT_EQ(uri.Port(), c.port);
        EXPECT_EQ(uri.Path(), c.path);
        EXPECT_EQ(uri.Query(), c.query);
        EXPECT_EQ(uri.Fragment(), c.fragment);
        EXPECT_EQ(uri.ToString(), c.absolute);
        // Holds only if normalising is stable: parsing text that is already normalised must change
        // nothing, and empty parts such as "?" or "@" must not get lost in writing.
        EXPECT_EQ(Uri::Parse(uri.ToString()), uri) << "the absolute form parses back to the same address";
        // An empty result compares unequal to the Uri, so this also checks that TryParse
        // succeeded.
        EXPECT_EQ(Uri::TryParse(c.text), uri);
    }
}

// Each text must fail through both entry points: Parse throws and TryParse returns an empty
// result. The rows cover a missing scheme or host, bad ports (99999 is above 65535), broken
// percent escapes, characters that must be escaped, and malformed bracketed hosts.
TEST(Uri, RefusesWhatIsNotAnAbsoluteAddress) {
    const std::string cases[] = {
        "",
        "example.com/x",
        "/relative/path",
        "v1/city",
        "mailto:someone@example.com",
        "https:/h/",
        "https://",
        "https:///path",
        "1http://h/",
        "ht tp://h/",
        "https://h:99999/",
        "https://h:8a/",
        "https://h:-1/",
        "https://h/a b",
        "https://h/a\tb",
        "https://h/%zz",
        "https://h/%4",
        "https://h/?q=%",
        "https://h/#<x>",
        "https://h/\"quoted\"",
        "https://h/a\\b",
        "http://[::1/",
        "http://[zz::1]/",
        "http://[::1]x/",
        "http://[fe80::1%25eth0]/",
        "https://ex ample.com/",
        "https://%65xample.com/",
        "https://h\xC3\xA9.com/",
        "https://u@h@x/",
        "https://us er@h/",
        std::string("https://h/a\0b", 13),
        "https://h/\r\nX-Injected: 1",
    };
    for (const auto& text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Uri::Parse(text), FormatException);
        EXPECT_FALSE(Uri::TryParse(text));
    }
}

// The exception text may end up in logs, so it must not repeat the address, whose user info can
// hold a password.
TEST(Uri, ParseFailureDoesNotQuoteTheText) {
    try {
        // The user info is well formed here; the raw space in the path is what makes the parse
        // fail.
        Uri::Parse("https://player:hunter2@h/a b");
        // Without this the test would pass unnoticed if Parse accepted the text, because the check
        // sits in the handler.
        FAIL() << "parsed";
    } catch (const FormatException& e) {
        EXPECT_EQ(std::string(e.what()).find("hunter2"), std::string::npos);
    }
}

TEST(Uri, LoopbackIsLocalhostOr127Slash8OrIpv6One) {
    const std::pair<std::string, bool> cases[] = {
        {"http://localhost/", true},
        {"http://LOCALHOST:8787/", true},
        {"http://127.0.0.1/", true},
        {"http://127.255.1.2:9/", true},
        {"http://[::1]/", true},
        {"http://[0:0:0:0:0:0:0:1]:8080/", true},
        {"https://user@localhost/", true},
        {"http://128.0.0.1/", false},
        {"http://126.255.255.255/", false},
        {"http://10.0.0.1/", false},
        {"http://0.0.0.0/", false},
        {"http://localhost.example.com/", false},
        {"http://mylocalhost/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost@example.com/", false},
        {"http://example.com/localhost", false},
        {"http://[::2]/", false},
        {"http://[::]/", false},
        {"http://[::ffff:127.0.0.1]/", false},
    };
    for (const auto& [text, loopback] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Uri::Parse(text).IsLoopback(), loopback);
    }
}

// Works byte by byte: a byte outside letters, digits and "-._~" becomes "%" and two upper-case hex
// digits, so a two-byte character gives two escapes. "%" is escaped as well ("100%" gives
// "100%25"), so escaping a text twice changes it again; callers must do it once.
TEST(Uri, EscapesEverythingOutsideTheUnreservedSetAsUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a/b c", "a%2Fb%20c"},
        {":/?#[]@", "%3A%2F%3F%23%5B%5D%40"},
        {"!$&'()*+,;=", "%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
        {"100%", "100%25"},
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\r\n\t", "%0D%0A%09"},
        {std::string("a\0b", 3), "a%00b"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},                 // été
        {"\xE6\x97\xA5\xE6\x9C\xAC", "%E6%97%A5%E6%9C%AC"},     // 日本
        {"\xF0\x9F\x98\x80", "%F0%9F%98%80"},                   // an emoji outside the BMP
        {"...", "..."},
        {".a", ".a"},
        {"a..", "a.."},
    };
    for (const auto& [segment, escaped] : cases) {
        SCOPED_TRACE(segment);
        EXPECT_EQ(Uri::EscapePathSegment(segment), escaped);
    }
}

// Dots are unreserved, so escaping would return "." and ".." unchanged and a later Resolve would
// remove them as dot segments. They are refused instead. Just these two exact texts are affected:
// "..." and ".a" pass in the test above.
TEST(Uri, RefusesDotSegments) {
    for (const std::string segment : {".", ".."}) {
        SCOPED_TRACE(segment);
        try {
            Uri::EscapePathSegment(segment);
            FAIL() << "escaped";
        } catch (const ArgumentException& e) {
            EXPECT_EQ(e.ParamName(), "segment");
        }
    }
}

// The ids contain characters that would otherwise change the structure. "../finish" becomes
// "..%2Ffinish", which is one segment and not a dot segment; "?x#y" becomes "%3Fx%23y" and starts
// no query or fragment; "%2E%2E" becomes "%252E%252E", so it no longer reads as escaped dots.
TEST(Uri, AnEscapedSegmentStaysOneSegmentUnderTheBase) {
    const Uri base = Uri::Parse("https://h/api/");
    for (const std::string id : {"a/b c", "../finish", "?x#y", "%2E%2E"}) {
        SCOPED_TRACE(id);
        const Uri uri = base.Resolve("v1/planet/cities/" + Uri::EscapePathSegment(id) + "/x");
        EXPECT_EQ(uri.Path(), "/api/v1/planet/cities/" + Uri::EscapePathSegment(id) + "/x");
        EXPECT_FALSE(uri.Query().has_value());
        EXPECT_FALSE(uri.Fragment().has_value());
    }
}

TEST(Uri, ResolvesReferencesAsRfc3986Does) {
    // The reference resolution examples of RFC 3986 section 5.4 (those with an authority).
    const Uri base = Uri::Parse("http://a/b/c/d;p?q");
    // A relative path replaces what follows the base's last "/", so "../g" starts from "/b/c/",
    // climbs to "/b/" and gives "/b/g". "?y" keeps the path and replaces the query, while "#s" and
    // "" keep both. Dots after "?" or "#" are plain text. The last row brings its own scheme, so
    // nothing is taken from the base, but the result is still normalised.
    const std::pair<std::string, std::string> cases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"g/", "http://a/b/c/g/"},
        {"/g", "http://a/g"},
        {"//g", "http://g/"},
        {"?y", "http://a/b/c/d;p?y"},
        {"g?y", "http://a/b/c/g?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g#s", "http://a/b/c/g#s"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {";x", "http://a/b/c/;x"},
        {"g;x", "http://a/b/c/g;x"},
        {"g;x?y#s", "http://a/b/c/g;x?y#s"},
        {"", "http://a/b/c/d;p?q"},
        {".", "http://a/b/c/"},
        {"./", "http://a/b/c/"},
        {"..", "http://a/b/"},
        {"../", "http://a/b/"},
        {"../g", "http://a/b/g"},
        {"../..", "http://a/"},
        {"../../", "http://a/"},
        {"../../g", "http://a/g"},
        {"../../../g", "http://a/g"},
        {"../../../../g", "http://a/g"},
        {"/./g", "http://a/g"},
        {"/../g", "http://a/g"},
        {"g.", "http://a/b/c/g."},
        {".g", "http://a/b/c/.g"},
        {"g..", "http://a/b/c/g.."},
        {"..g", "http://a/b/c/..g"},
        {"./../g", "http://a/b/g"},
        {"./g/.", "http://a/b/c/g/"},
        {"g/./h", "http://a/b/c/g/h"},
        {"g/../h", "http://a/b/c/h"},
        {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
        {"g;x=1/../y", "http://a/b/c/y"},
        {"g?y/./x", "http://a/b/c/g?y/./x"},
        {"g?y/../x", "http://a/b/c/g?y/../x"},
        {"g#s/./x", "http://a/b/c/g#s/./x"},
        {"g#s/../x", "http://a/b/c/g#s/../x"},
        {"https://Other:8443/x/../y", "https://other:8443/y"},
    };
    for (const auto& [reference, resolved] : cases) {
        SCOPED_TRACE(reference);
        EXPECT_EQ(base.Resolve(reference).ToString(), resolved);
    }
}

// The base passes on its scheme, user info, host and port. Its query and fragment are dropped once
// the reference has a path, as the "?k=1#f" row shows.
TEST(Uri, ResolvesServicePathsUnderTheBase) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"https://h/api/", "v1/city", "https://h/api/v1/city"},
        {"https://h/api", "v1/city", "https://h/v1/city"},  // without the trailing "/" the last segment is replaced
        {"http://127.0.0.1:8787/", "v1/city/terrain", "http://127.0.0.1:8787/v1/city/terrain"},
        {"https://u:p@h/api/", "health", "https://u:p@h/api/health"},
        {"https://h/api/?k=1#f", "v1/auth/me", "https://h/api/v1/auth/me"},
    };
    for (const auto& [base, reference, resolved] : cases) {
        SCOPED_TRACE(base + " + " + reference);
        EXPECT_EQ(Uri::Parse(base).Resolve(reference).ToString(), resolved);
    }
}

// References obey the same character rules as whole addresses. "g:h" brings its own scheme but no
// host, "//" announces a host and leaves it empty, and "//h:x/" has a port that is no number.
TEST(Uri, RefusesMalformedReferences) {
    const Uri base = Uri::Parse("https://h/api/");
    for (const std::string reference : {"a b", "v1/%zz", "g:h", "//", "//h:x/", "v1/\r\nHost: evil"}) {
        SCOPED_TRACE(reference);
        EXPECT_THROW(base.Resolve(reference), FormatException);
    }
}

}  // namespace
