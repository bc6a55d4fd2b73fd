// Text measurement with the installed fonts: lines, wrapping, ellipsis and coverage.
#include <gtest/gtest.h>

#include "Engine/Core/Utf8.h"
#include "UiTestSupport.h"

namespace UiTest {
namespace {

// The default request, which the tests below expect to resolve to Inter.
const FontRequest body{};
constexpr float size = 20;

// Measures text on a single unwrapped line. The tests build their width limits from this, so they
// depend on no fixed font metrics.
float WidthOf(std::string_view text) { return MeasureText(text, body, {.fontSize = size, .wrap = false}).x; }

// Lines hold byte offsets into the laid-out text, so the same string must be passed here. An
// ellipsis is not part of the range and does not appear in the result.
std::vector<std::string> LinesOf(std::string_view text, const TextLayout& layout) {
    std::vector<std::string> lines;
    for (const auto& l : layout.lines) lines.emplace_back(text.substr(l.begin, l.end - l.begin));
    return lines;
}

TEST(Text, ALineBreakMakesTwoLinesOfTheSameWidth) {
    const TextLayout one = LayoutText("Ag", body, {.fontSize = size});
    const TextLayout two = LayoutText("Ag\nAg", body, {.fontSize = size});
    ASSERT_EQ(two.lines.size(), 2u);
    EXPECT_GT(one.lineHeight, size);  // a line is taller than the em
    EXPECT_FLOAT_EQ(two.size.y, 2 * one.size.y);
    EXPECT_FLOAT_EQ(two.size.x, one.size.x);
    EXPECT_FLOAT_EQ(two.lines[1].baseline - two.lines[0].baseline, one.lineHeight);
    EXPECT_EQ(LinesOf("Ag\nAg", two), (std::vector<std::string>{"Ag", "Ag"}));

    // Empty text still has one line and its full height, with zero width. In the same way, a break
    // at the very end opens a second, empty line.
    const TextLayout empty = LayoutText("", body, {.fontSize = size});
    EXPECT_EQ(empty.lines.size(), 1u);
    EXPECT_EQ(empty.size, (Vec2{0, one.lineHeight}));
    EXPECT_EQ(LayoutText("a\n", body, {.fontSize = size}).lines.size(), 2u);
    // Measurement scales with the size.
    EXPECT_NEAR(MeasureText("Ag", body, {.fontSize = 2 * size}).x, 2 * one.size.x, 0.01);
}

TEST(Text, TheUiFontCoversTheGameSymbols) {
    const auto set = FontLibrary::Shared().Get(body);
    // Stops here when no font was found, because front() on an empty list is undefined.
    ASSERT_FALSE(set->faces.empty());
    EXPECT_EQ(set->faces.front()->Family(), "Inter");
    for (char32_t cp : {U'\u2212', U'\u2192', U'\u2026', U'\u00B7', U'\u00D7', U'\u2014', U'\u00E8'})
        EXPECT_TRUE(set->faces.front()->HasGlyph(cp)) << std::hex << uint32_t(cp);
    // A character the UI font lacks comes from the fallback.
    const size_t snowman = set->FaceFor(U'\u2603');
    EXPECT_EQ(set->faces.at(snowman)->Family(), "DejaVu Sans");
    const TextLayout mixed = LayoutText("a\u2603b", body, {.fontSize = size});
    // A run holds glyphs of one face, so the fallback character in the middle splits the line into
    // three.
    ASSERT_EQ(mixed.lines[0].runs.size(), 3u);
    EXPECT_EQ(mixed.lines[0].runs[1].face, set->faces[snowman].get());
    // Glyph 0 is the font's mark for a missing character, so finding it would mean that the wrong
    // face was chosen.
    for (const auto& run : mixed.lines[0].runs)
        for (const auto& g : run.glyphs) EXPECT_NE(g.glyph, 0u);
}

TEST(Text, WrapsAtSpacesAndHyphensAndInsideTooLongWords) {
    struct Case {
        const char* text;
        // The limits are a measured prefix plus a little slack. With "abcd" and half an "e" there
        // is room for four letters but not for a fifth, so the word is cut there.
        float maxWidth;
        std::vector<std::string> lines;
    } cases[] = {
        {"logs and stone", WidthOf("logs and stone"), {"logs and stone"}},
        {"logs and stone", WidthOf("logs and") + 1, {"logs and ", "stone"}},
        {"logs and stone", WidthOf("stone") + 1, {"logs ", "and ", "stone"}},
        {"Saint-Aubin-sur-Mer", WidthOf("Saint-Aubin-") + 1, {"Saint-Aubin-", "sur-Mer"}},
        {"abcdefgh", WidthOf("abcd") + WidthOf("e") / 2, {"abcd", "efgh"}},
        {"one\n\ntwo", 1000, {"one", "", "two"}},
    };
    // A line keeps the space or hyphen it was broken after, as in "logs and ". The width check
    // still holds because a trailing space is not counted in the line's width.
    for (const auto& c : cases) {
        const TextLayout layout = LayoutText(c.text, body, {.fontSize = size, .maxWidth = c.maxWidth});
        EXPECT_EQ(LinesOf(c.text, layout), c.lines) << c.text << " in " << c.maxWidth;
        for (const auto& l : layout.lines) EXPECT_LE(l.width, c.maxWidth + 0.01f) << c.text;
    }
    // Trailing spaces of a line do not count.
    const TextLayout spaced = LayoutText("logs      and", body, {.fontSize = size, .maxWidth = WidthOf("logs") + 1});
    EXPECT_NEAR(spaced.lines[0].width, WidthOf("logs"), 0.01);
}

TEST(Text, EllipsisCutsWhatDoesNotFit) {
    const std::string text = "A city by the sea";
    const std::string dots = Engine::Utf8::Encode(U'\u2026');
    // Leaves room for "A city b" and the mark, with half a pixel to spare, so the following "y" no
    // longer fits.
    const float width = WidthOf("A city b") + WidthOf(dots) + 0.5f;

    const TextLayout cut = LayoutText(text, body, {.fontSize = size, .maxWidth = width, .wrap = false, .ellipsis = true});
    ASSERT_EQ(cut.lines.size(), 1u);
    EXPECT_TRUE(cut.truncated);
    EXPECT_TRUE(cut.lines[0].ellipsis);
    // The mark is reported by the flag and adds to the width, but the line's range ends at the
    // last character kept.
    EXPECT_EQ(LinesOf(text, cut), (std::vector<std::string>{"A city b"}));
    EXPECT_LE(cut.size.x, width);
    EXPECT_NEAR(cut.size.x, WidthOf("A city b") + WidthOf(dots), 0.5);  // kerning with the cut "y" aside
    // No space is left before the mark.
    const TextLayout atSpace = LayoutText(text, body, {.fontSize = size, .maxWidth = WidthOf("A city ") + WidthOf(dots),
                                                        .wrap = false, .ellipsis = true});
    // There is room for the space as well, yet the cut moves back in front of it.
    EXPECT_EQ(LinesOf(text, atSpace), (std::vector<std::string>{"A city"}));

    // Without an ellipsis the text is left whole and only flagged as truncated, so its width
    // exceeds the limit.
    const TextLayout clipped = LayoutText(text, body, {.fontSize = size, .maxWidth = width, .wrap = false});
    EXPECT_TRUE(clipped.truncated);
    EXPECT_FALSE(clipped.lines[0].ellipsis);
    EXPECT_NEAR(clipped.size.x, WidthOf(text), 0.01);  // overflows; clipping is the painter's

    // Wrapped text limited to two lines marks the cut on the second.
    const float lineHeight = cut.lineHeight;
    // Wrapping is left on here, and the height allows exactly two lines. The line height measured
    // above can be reused because font and size are the same.
    const TextLayout clamped = LayoutText(text, body, {.fontSize = size, .maxWidth = WidthOf("A city") + 1,
                                                        .maxHeight = 2 * lineHeight, .ellipsis = true});
    ASSERT_EQ(clamped.lines.size(), 2u);
    EXPECT_TRUE(clamped.lines[1].ellipsis);
    EXPECT_FALSE(clamped.lines[0].ellipsis);
    EXPECT_FLOAT_EQ(clamped.size.y, 2 * lineHeight);

    // Asking for an ellipsis must change nothing when the text fits.
    const TextLayout fits = LayoutText("sea", body, {.fontSize = size, .maxWidth = width, .wrap = false, .ellipsis = true});
    EXPECT_FALSE(fits.truncated);
    EXPECT_FALSE(fits.lines[0].ellipsis);
}

TEST(Text, GlyphsArePlacedLeftToRightWithTheirCharacters) {
    const std::string text = "Tab\u2212 1";
    const TextLayout layout = LayoutText(text, body, {.fontSize = size});
    ASSERT_EQ(layout.lines.size(), 1u);
    std::vector<PositionedGlyph> glyphs;
    // Joins the runs first, since a line may be split between faces. The positions must keep
    // rising across run borders too.
    for (const auto& run : layout.lines[0].runs) glyphs.insert(glyphs.end(), run.glyphs.begin(), run.glyphs.end());
    ASSERT_EQ(glyphs.size(), 6u);
    for (size_t i = 1; i < glyphs.size(); ++i) EXPECT_GT(glyphs[i].x, glyphs[i - 1].x);
    // Clusters are byte offsets and not character counts: T, a and b take bytes 0 to 2, the minus
    // sign 3 to 5, and the space is at 6.
    EXPECT_EQ(glyphs[3].cluster, 3u);  // the minus sign starts at byte 3
    EXPECT_EQ(glyphs[4].cluster, 6u);  // and takes three bytes
}

TEST(Text, WeightAndStyleChooseTheFace) {
    const FontRequest bold{"Inter", 700, false};
    const FontRequest italic{"Inter", 400, true};
    // Measured the same way each time, so a cache that mixed the fonts up would show.
    auto width = [](const FontRequest& font) { return MeasureText("Stocks", font, {.fontSize = size}).x; };
    // Measured once before and once after the bold face, and compared exactly, to show that the
    // bold request did not replace the regular one.
    const float regular = width(body);
    EXPECT_GT(width(bold), regular);
    EXPECT_EQ(width(body), regular);
    // Compares the face objects themselves, since two faces could give the same width.
    EXPECT_NE(FontLibrary::Shared().Get(italic)->faces.front(), FontLibrary::Shared().Get(body)->faces.front());
    // An unknown family falls back to the UI font.
    EXPECT_EQ(FontLibrary::Shared().Get({"No Such Family", 400, false})->faces.front()->Family(), "Inter");
}

}  // namespace
}  // namespace UiTest
