#pragma once
// Fonts and text layout: faces found through fontconfig, shaped with HarfBuzz, measured with
// FreeType metrics. Plain text only (no markup). Layouts keep the shaped glyphs with their
// positions, so painting can draw exactly what was measured. Main thread only.
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "Engine/Ui/Geometry.h"

struct FT_FaceRec_;
struct FT_LibraryRec_;
struct hb_blob_t;
struct hb_font_t;
struct _FcConfig;

namespace Engine::Ui {

struct ResolvedStyle;

// A font as the style asks for it: a comma-separated list of families, a weight (400 normal,
// 700 bold) and the italic flag.
struct FontRequest {
    std::string families = "Inter";
    int weight = 400;
    bool italic = false;

    friend bool operator==(const FontRequest&, const FontRequest&) = default;
    friend bool operator<(const FontRequest& a, const FontRequest& b) {
        return std::tie(a.families, a.weight, a.italic) < std::tie(b.families, b.weight, b.italic);
    }
};

// One face of a font file. Metrics are in font units; divide by UnitsPerEm for ems.
class FontFace {
public:
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace();

    const std::string& Family() const { return family_; }
    float UnitsPerEm() const { return unitsPerEm_; }
    float Ascender() const { return ascender_; }  // above the baseline
    float LineHeight() const { return lineHeight_; }
    bool HasGlyph(char32_t codePoint) const;

    // For the glyph atlas of the painting code.
    FT_FaceRec_* FreeTypeFace() const { return ftFace_; }
    hb_font_t* HarfBuzzFont() const { return hbFont_; }

private:
    friend class FontLibrary;
    FontFace() = default;

    std::string family_;
    hb_blob_t* blob_ = nullptr;
    FT_FaceRec_* ftFace_ = nullptr;
    hb_font_t* hbFont_ = nullptr;
    float unitsPerEm_ = 1000;
    float ascender_ = 0;
    float lineHeight_ = 0;
};

// The faces that serve one request: the best match first, then the fallbacks that cover the
// characters it lacks (Inter, then DejaVu Sans).
struct FontSet {
    std::vector<std::shared_ptr<const FontFace>> faces;
    // The first face that has the character; the primary face when none has it.
    size_t FaceFor(char32_t codePoint) const;
};

class FontLibrary {
public:
    static FontLibrary& Shared();
    ~FontLibrary();

    // Never null; an empty set when no font could be found at all (text then measures empty).
    std::shared_ptr<const FontSet> Get(const FontRequest& request);

private:
    FontLibrary();
    std::shared_ptr<const FontFace> Open(const std::string& path, int index, const std::string& family);
    std::shared_ptr<const FontFace> Match(const std::string& family, const FontRequest& request, bool exact);

    FT_LibraryRec_* ft_ = nullptr;
    _FcConfig* fc_ = nullptr;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> faces_;
    std::map<FontRequest, std::shared_ptr<const FontSet>> sets_;
};

struct TextOptions {
    float fontSize = 12;
    float maxWidth = std::numeric_limits<float>::infinity();   // wrap or cut beyond this width
    float maxHeight = std::numeric_limits<float>::infinity();  // drop the lines beyond this height
    bool wrap = true;       // break lines at spaces and hyphens (inside words when a word is too long)
    bool ellipsis = false;  // end cut text with "…"
};

// A glyph with its pen position in points: x from the start of the line, y from the baseline
// (down is positive).
struct PositionedGlyph {
    uint32_t glyph;
    float x;
    float y;
    uint32_t cluster;  // byte offset of its character in the text
};

struct GlyphRun {
    const FontFace* face;
    std::vector<PositionedGlyph> glyphs;
};

struct TextLine {
    size_t begin = 0, end = 0;  // bytes of the text on this line (without the ellipsis)
    float width = 0;            // without trailing spaces, with the ellipsis
    float advance = 0;          // the pen after the last glyph, trailing spaces included
    float baseline = 0;         // from the top of the layout
    bool ellipsis = false;
    std::vector<GlyphRun> runs;
};

struct TextLayout {
    std::vector<TextLine> lines;
    Vec2 size;  // the widest line, and the lines' total height
    float fontSize = 0;
    float lineHeight = 0;
    bool truncated = false;  // lines were dropped or cut
};

// Lays the text out: "\n" breaks the line; an empty text is one empty line.
TextLayout LayoutText(std::string_view text, const FontRequest& font, const TextOptions& options);
Vec2 MeasureText(std::string_view text, const FontRequest& font, const TextOptions& options);

// The font and options of an element's resolved text style (white-space, text-overflow).
FontRequest FontOf(const ResolvedStyle& style);
TextOptions TextOptionsOf(const ResolvedStyle& style, float maxWidth, float maxHeight);

}  // namespace Engine::Ui
