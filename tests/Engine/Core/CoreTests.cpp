/*
 * Covers the small building blocks of the core: log capture, UTF-8 handling, Base64, clocks and
 * argument exceptions. The text and Base64 tests feed in fixed byte strings, valid and malformed,
 * and compare exact results. The log capture and the fake clock replace shared state while they
 * are in scope, so the tests keep them in locals whose lifetime ends the change.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Base64.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Time.h"
#include "Engine/Core/Utf8.h"

namespace {

using namespace Engine;

TEST(Log, CaptureCollectsAndRestores) {
    {
        ScopedLogCapture capture;
        Log::Warning("City refresh failed: timeout");
        Log::Info("hello");
        try {
            throw std::runtime_error("boom");
        } catch (...) {
            // The exception is logged as an error, with its message appended to the prefix; it
            // makes the third entry.
            Log::Exception("Command failed: ", std::current_exception());
        }
        EXPECT_EQ(capture.Count(LogLevel::Warning, "City refresh failed"), 1u);
        EXPECT_EQ(capture.Count(LogLevel::Error, "Command failed: boom"), 1u);
        EXPECT_EQ(capture.Entries().size(), 3u);
    }
    ScopedLogCapture outer;
    {
        // Captures nest: the newest one takes the entries and the one around it sees nothing until
        // the inner one ends.
        ScopedLogCapture inner;
        Log::Info("inner");
        EXPECT_EQ(outer.Entries().size(), 0u);
    }
    Log::Info("outer");
    EXPECT_EQ(outer.Entries().size(), 1u);
}

TEST(Utf8, Utf16LengthCountsSurrogatePairsAsTwo) {
    struct Case {
        std::string text;
        size_t utf16;
        size_t codePoints;
    };
    // UTF-16 needs two units for a code point above U+FFFF. The tree is one code point but two
    // units, so between "a" and "z" it gives 1 + 2 + 1 = 4 units and 3 code points.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 3, 3},
        {"\xC3\xA9", 1, 1},              // é
        {"\xE2\x88\x92", 1, 1},          // minus sign
        {"\xF0\x9F\x8C\xB2", 2, 1},      // a tree emoji
        {"a\xF0\x9F\x8C\xB2z", 4, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8::Utf16Length(c.text), c.utf16) << c.text;
        EXPECT_EQ(Utf8::CodePointCount(c.text), c.codePoints) << c.text;
    }
}

TEST(Utf8, MalformedBytesDecodeAsReplacement) {
    EXPECT_FALSE(Utf8::IsValid("\xC3"));
    EXPECT_FALSE(Utf8::IsValid("\xED\xA0\x80"));  // a surrogate
    EXPECT_FALSE(Utf8::IsValid("\xC0\x80"));      // overlong
    EXPECT_TRUE(Utf8::IsValid("\xEF\xBF\xBD"));   // a literal U+FFFD
    // The lead byte C3 wants a continuation byte, which "x" is not. Only the broken byte is
    // replaced; the "x" is kept and decoded by itself.
    EXPECT_EQ(Utf8::ToCodePoints("\xC3x"), (std::vector<char32_t>{0xFFFD, U'x'}));
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
    EXPECT_EQ(Utf8::Trim("  a b \t\n"), "a b");
    EXPECT_EQ(Utf8::Trim("\xE3\x80\x80name\xC2\xA0"), "name");  // ideographic space, no-break space
    EXPECT_EQ(Utf8::Trim("\xE2\x80\x8B" "x"), "\xE2\x80\x8B" "x");  // zero-width space is not white space
    // The bytes in the middle are U+2028, the line separator, which counts as white space.
    EXPECT_TRUE(Utf8::IsNullOrWhiteSpace(" \xE2\x80\xA8 "));
    EXPECT_FALSE(Utf8::IsNullOrWhiteSpace(" . "));
    EXPECT_EQ(Utf8::TrimStart("  x "), "x ");
    EXPECT_EQ(Utf8::TrimEnd("  x "), "  x");
}

TEST(Base64, StrictStandardAlphabetWithPadding) {
    EXPECT_EQ(Base64::Decode(""), std::vector<uint8_t>{});
    // Four characters carry 6 bits each, 24 in all. "AAEC" stands for 0, 0, 4, 2, which regroup
    // into the bytes 0, 1, 2; one "=" leaves two bytes and two leave one.
    EXPECT_EQ(Base64::Decode("AAEC"), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(Base64::Decode("AAE="), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(Base64::Decode("/w=="), (std::vector<uint8_t>{255}));
    EXPECT_EQ(Base64::Encode(std::vector<uint8_t>{0, 1}), "AAE=");
    // White space, missing padding, a misplaced "=", the URL-safe alphabet: all fail.
    for (const char* bad : {"AA E", "AAE", "A", "AAEC\n", "A=EC", "AA=C", "_w==", "-w==", "AAE=AAEC"}) {
        EXPECT_THROW(Base64::Decode(bad), FormatException) << bad;
    }
}

TEST(Time, FakeUtcClockDrivesMillisecondsAndTicks) {
    Time::ScopedFakeUtcClock clock(1'700'000'000'000);
    EXPECT_EQ(Time::UtcNowMs(), 1'700'000'000'000);
    // Ticks count from an earlier origin than the Unix epoch, so the milliseconds are scaled first
    // and the epoch's own tick count is added.
    EXPECT_EQ(Time::UtcNowTicks(), 1'700'000'000'000 * Time::TicksPerMillisecond + Time::UnixEpochTicks);
    clock.Advance(60'000);
    EXPECT_EQ(Time::UtcNowMs(), 1'700'000'060'000);
}

TEST(Time, SystemTicksAgreeWithMilliseconds) {
    const int64_t ms = Time::UtcNowMs();
    const int64_t ticks = Time::UtcNowTicks();
    // The two clock reads happen at slightly different moments, so they may differ by up to a
    // second.
    EXPECT_NEAR(static_cast<double>((ticks - Time::UnixEpochTicks) / Time::TicksPerMillisecond), static_cast<double>(ms), 1000.0);
    const double a = Time::RealtimeSinceStartup();
    // Only asks that the time never goes backwards; two quick reads may be equal.
    EXPECT_GE(Time::RealtimeSinceStartup(), a);
}

TEST(Exceptions, ArgumentFailuresNameTheParameter) {
    ArgumentOutOfRangeException e("slewPermille", "1000", "must be at least 0 and below 1000");
    EXPECT_EQ(e.ParamName(), "slewPermille");
    EXPECT_EQ(e.ActualValue(), "1000");
    EXPECT_EQ(e.Message(), "must be at least 0 and below 1000");
    // The parameter name must also appear in what(), since a handler that knows only
    // std::exception sees nothing else.
    EXPECT_NE(std::string(e.what()).find("slewPermille"), std::string::npos);
    ArgumentNullException n("source");
    EXPECT_EQ(n.ParamName(), "source");
}

}  // namespace
