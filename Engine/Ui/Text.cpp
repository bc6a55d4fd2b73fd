/*
 * Turns a string and a font request into lines of positioned glyphs. LayoutText gets a FontSet
 * from FontLibrary, which finds and opens the faces once per request, and takes the shaped
 * paragraphs from ShapeCache. Shaping works in ems and ignores the width, so one cached result
 * serves different font sizes and widths; BreakLines and PlaceLine scale it afterwards. Clusters
 * count bytes from the start of their paragraph, lines and glyphs from the start of the text, and
 * Paragraph::offset leads from one to the other. The library and the cache are shared statics
 * without locks.
 */
#include "Engine/Ui/Text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Engine/Core/Log.h"
#include "Engine/Core/Utf8.h"
#include "Engine/Ui/Style.h"

namespace Engine::Ui {
namespace {

// The families tried after the requested ones, for characters they lack.
constexpr std::string_view fallbackFamilies[] = {"Inter", "DejaVu Sans"};
constexpr char32_t ellipsisChar = U'\u2026';
// Slack in points, so that text laid out at exactly its measured width is not wrapped or cut over
// a rounding error.
constexpr float epsilon = 0.001f;

std::vector<std::string> SplitFamilies(std::string_view list) {
    std::vector<std::string> out;
    while (!list.empty()) {
        const size_t comma = list.find(',');
        std::string name = Utf8::Trim(list.substr(0, comma));
        if (!name.empty()) out.push_back(std::move(name));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return out;
}

// One shaped glyph, in ems.
struct ShapedGlyph {
    uint32_t id;
    float dx, dy, advance;
};

// The glyphs of one character (or of a grapheme HarfBuzz keeps together).
struct Cluster {
    // While ShapeRun fills the list, an end of 0 marks a cluster whose end is not known yet; no
    // finished cluster can end at 0.
    uint32_t begin, end;  // bytes of the paragraph
    uint32_t firstGlyph, glyphCount;
    float advance;  // ems
    uint16_t face;
    bool space;
    bool breakAfter;  // a line may end after it
};

struct Paragraph {
    uint32_t offset;  // of the paragraph in the text
    std::vector<Cluster> clusters;
    std::vector<ShapedGlyph> glyphs;
};

struct Shaped {
    std::vector<Paragraph> paragraphs;
};

// The whole paragraph goes into the buffer with the run marked inside it, so HarfBuzz sees the
// neighbouring text as context and reports clusters as byte offsets in the paragraph, not in the
// run.
void ShapeRun(const FontSet& set, size_t face, std::string_view paragraph, size_t begin, size_t end, Paragraph& out) {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, paragraph.data(), int(paragraph.size()), unsigned(begin), int(end - begin));
    // Set before the guess, which fills in just what is unset. Left to right keeps the cluster
    // offsets ascending, and the closing of clusters below relies on that.
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    const FontFace& f = *set.faces[face];
    hb_shape(f.HarfBuzzFont(), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, nullptr);
    const float em = 1.0f / f.UnitsPerEm();
    for (unsigned i = 0; i < count; ++i) {
        // A new offset opens a cluster and closes the one before it: offsets 0, 1 and 3 in a run
        // ending at 4 become [0, 1), [1, 3) and [3, 4). Glyphs sharing an offset add to the same
        // cluster.
        if (i == 0 || info[i].cluster != info[i - 1].cluster) {
            if (!out.clusters.empty() && out.clusters.back().end == 0) out.clusters.back().end = info[i].cluster;
            out.clusters.push_back({info[i].cluster, 0, uint32_t(out.glyphs.size()), 0, 0, uint16_t(face), false, false});
        }
        Cluster& c = out.clusters.back();
        // After shaping, codepoint holds the glyph index in the face. The y offset changes sign
        // because HarfBuzz counts upwards and the layout downwards.
        out.glyphs.push_back({info[i].codepoint, float(pos[i].x_offset) * em, -float(pos[i].y_offset) * em,
                              float(pos[i].x_advance) * em});
        c.glyphCount++;
        c.advance += float(pos[i].x_advance) * em;
    }
    if (!out.clusters.empty() && out.clusters.back().end == 0) out.clusters.back().end = uint32_t(end);
    hb_buffer_destroy(buffer);
}

// Shapes one paragraph, choosing for every character the first face that has it.
Paragraph ShapeParagraph(const FontSet& set, std::string_view paragraph, uint32_t offset) {
    Paragraph out{offset, {}, {}};
    size_t runStart = 0, runFace = 0;
    bool haveRun = false;
    size_t i = 0;
    while (i < paragraph.size()) {
        const size_t at = i;
        const char32_t cp = Utf8::Decode(paragraph, i);
        // White space and marks stay with the run around them when its face has them.
        size_t face = set.FaceFor(cp);
        // FaceFor may name the primary face for a space between two words served by face 1;
        // staying with face 1 shapes them as one run instead of three.
        if (haveRun && face != runFace && set.faces[runFace]->HasGlyph(cp) && (Utf8::IsWhiteSpace(cp) || cp < 0x20))
            face = runFace;
        if (!haveRun) {
            runStart = at;
            runFace = face;
            haveRun = true;
        } else if (face != runFace) {
            ShapeRun(set, runFace, paragraph, runStart, at, out);
            runStart = at;
            runFace = face;
        }
    }
    if (haveRun) ShapeRun(set, runFace, paragraph, runStart, paragraph.size(), out);
    for (auto& c : out.clusters) {
        size_t p = c.begin;
        const char32_t cp = Utf8::Decode(paragraph, p);
        c.space = Utf8::IsWhiteSpace(cp);
        c.breakAfter = c.space || cp == U'-';
    }
    return out;
}

class ShapeCache {
public:
    // Shaping knows neither size nor width, so the key is just the font set's address and the
    // text. Callers share ownership of the result, which keeps it valid after the cache is
    // emptied.
    std::shared_ptr<const Shaped> Get(const std::shared_ptr<const FontSet>& set, std::string_view text) {
        const FontSet* font = set.get();
        std::string key(reinterpret_cast<const char*>(&font), sizeof(font));
        key.append(text);
        if (auto it = entries_.find(key); it != entries_.end()) return it->second.shaped;
        if (entries_.size() >= capacity) entries_.clear();  // simple and bounded; hot texts come back at once
        auto shaped = std::make_shared<Shaped>();
        size_t start = 0;
        // Runs at least once, so an empty text still gives one empty paragraph. A text ending in a
        // newline gets an empty last one: "a" plus a newline gives paragraphs at offsets 0 and 2.
        while (true) {
            const size_t newline = text.find('\n', start);
            const size_t end = newline == std::string_view::npos ? text.size() : newline;
            shaped->paragraphs.push_back(ShapeParagraph(*set, text.substr(start, end - start), uint32_t(start)));
            if (newline == std::string_view::npos) break;
            start = newline + 1;
        }
        entries_.emplace(std::move(key), Entry{set, shaped});
        return shaped;
    }

private:
    static constexpr size_t capacity = 4096;
    struct Entry {
        std::shared_ptr<const FontSet> set;  // keeps the key's address from being reused
        std::shared_ptr<const Shaped> shaped;
    };
    std::unordered_map<std::string, Entry> entries_;
};

ShapeCache& Cache() {
    static ShapeCache cache;
    return cache;
}

// Clusters [begin, end) of a paragraph placed as one line.
TextLine PlaceLine(const FontSet& set, const Paragraph& p, size_t begin, size_t end, float size) {
    TextLine line;
    line.begin = p.offset + (begin < p.clusters.size() ? p.clusters[begin].begin : 0);
    line.end = line.begin;
    float x = 0, width = 0;
    for (size_t i = begin; i < end; ++i) {
        const Cluster& c = p.clusters[i];
        const FontFace* face = set.faces[c.face].get();
        if (line.runs.empty() || line.runs.back().face != face) line.runs.push_back({face, {}});
        for (uint32_t g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g) {
            const ShapedGlyph& sg = p.glyphs[g];
            line.runs.back().glyphs.push_back({sg.id, x + sg.dx * size, sg.dy * size, p.offset + c.begin});
            x += sg.advance * size;
        }
        line.end = p.offset + c.end;
        // Trailing spaces move the pen but not the width: two letters of 5 points and a space of 3
        // give width 10 and advance 13.
        if (!c.space) width = x;
    }
    line.width = width;
    line.advance = x;
    return line;
}

// Breaks a paragraph into lines of clusters no wider than maxWidth (ems are scaled by size).
std::vector<std::pair<size_t, size_t>> BreakLines(const Paragraph& p, float maxWidth, float size) {
    std::vector<std::pair<size_t, size_t>> lines;
    const auto& c = p.clusters;
    size_t start = 0;
    float width = 0;
    size_t lastBreak = SIZE_MAX;  // a line may end after this cluster
    for (size_t i = 0; i < c.size(); ++i) {
        const float advance = c[i].advance * size;
        // Spaces never start a new line, they hang past the edge. The check i > start leaves at
        // least one cluster on each line, so the loop ends even when maxWidth is 0.
        while (!c[i].space && i > start && width + advance > maxWidth + epsilon) {
            // Breaks after the last space or hyphen, or else right before cluster i, inside the
            // word. With clusters of 5 points and maxWidth 20, "ab cde" overflows at "d" and
            // breaks after the space, into [0, 3) and [3, 6).
            const size_t end = lastBreak != SIZE_MAX && lastBreak >= start ? lastBreak + 1 : i;
            lines.emplace_back(start, end);
            start = end;
            lastBreak = SIZE_MAX;
            width = 0;
            for (size_t k = start; k < i; ++k) width += c[k].advance * size;
        }
        width += advance;
        if (c[i].breakAfter) lastBreak = i;
    }
    // An empty paragraph gives the range (0, 0) and so keeps its line.
    lines.emplace_back(start, c.size());
    return lines;
}

// Cuts the line's end so that it fits maxWidth with "…" after it (the "…" alone when nothing fits).
void Ellipsize(const std::shared_ptr<const FontSet>& set, const Paragraph& p, size_t begin, size_t end, float size,
               float maxWidth, TextLine& line) {
    static const std::string ellipsisText = Utf8::Encode(ellipsisChar);
    // This reference relies on the cache's own entry, so nothing here may call Get again while
    // dots is in use.
    const Paragraph& dots = Cache().Get(set, ellipsisText)->paragraphs.front();
    float dotsWidth = 0;
    for (const auto& g : dots.glyphs) dotsWidth += g.advance * size;

    // Shortens one cluster at a time. With letters of 5 points, a "…" of 10 and maxWidth 18, four
    // letters need 30, then 25, then 20, and one letter with 15 fits.
    line = PlaceLine(*set, p, begin, end, size);
    while (end > begin && line.width + dotsWidth > maxWidth + epsilon) line = PlaceLine(*set, p, begin, --end, size);
    if (end > begin && p.clusters[end - 1].space) {  // no space before the "…"
        while (end > begin && p.clusters[end - 1].space) --end;
        line = PlaceLine(*set, p, begin, end, size);
    }
    const uint32_t cut = uint32_t(line.end);
    float x = line.width;
    for (const auto& c : dots.clusters) {
        const FontFace* face = set->faces[c.face].get();
        if (line.runs.empty() || line.runs.back().face != face) line.runs.push_back({face, {}});
        for (uint32_t g = c.firstGlyph; g < c.firstGlyph + c.glyphCount; ++g) {
            line.runs.back().glyphs.push_back({dots.glyphs[g].id, x + dots.glyphs[g].dx * size, dots.glyphs[g].dy * size, cut});
            x += dots.glyphs[g].advance * size;
        }
    }
    line.width = line.advance = x;
    line.ellipsis = true;
}

}  // namespace

// --- Fonts ---------------------------------------------------------------------------------------

FontFace::~FontFace() {
    // FreeType reads the font straight from the blob's memory, so the blob is let go after the
    // face.
    if (hbFont_) hb_font_destroy(hbFont_);
    if (ftFace_) FT_Done_Face(ftFace_);
    if (blob_) hb_blob_destroy(blob_);
}

bool FontFace::HasGlyph(char32_t codePoint) const {
    hb_codepoint_t glyph = 0;
    // Glyph 0 is the font's missing-character glyph and counts as not having the character.
    return hb_font_get_nominal_glyph(hbFont_, codePoint, &glyph) && glyph != 0;
}

size_t FontSet::FaceFor(char32_t codePoint) const {
    for (size_t i = 0; i < faces.size(); ++i)
        if (faces[i]->HasGlyph(codePoint)) return i;
    return 0;
}

FontLibrary& FontLibrary::Shared() {
    static FontLibrary library;
    return library;
}

FontLibrary::FontLibrary() {
    if (FT_Init_FreeType(&ft_) != 0) {
        ft_ = nullptr;
        Log::Error("The font rasteriser could not start; text will measure empty.");
    }
    fc_ = FcInitLoadConfigAndFonts();  // our own configuration, so the process-wide one stays untouched
    if (!fc_) Log::Error("The font configuration could not be loaded; text will measure empty.");
}

FontLibrary::~FontLibrary() {
    // FT_Done_FreeType also destroys faces still open, so the library drops its references first
    // and lets the FontFace destructors close them.
    sets_.clear();
    faces_.clear();
    if (ft_) FT_Done_FreeType(ft_);
    if (fc_) FcConfigDestroy(fc_);
}

std::shared_ptr<const FontFace> FontLibrary::Open(const std::string& path, int index, const std::string& family) {
    auto key = std::make_pair(path, index);
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    if (!ft_) return nullptr;
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (!blob) {
        Log::Warning("Could not read the font file " + path + ".");
        return nullptr;
    }
    // Owned from here on, so an early return frees the blob through the destructor. The
    // constructor is private, which rules out make_shared.
    std::shared_ptr<FontFace> face(new FontFace());
    face->family_ = family;
    face->blob_ = blob;
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    if (FT_New_Memory_Face(ft_, reinterpret_cast<const FT_Byte*>(data), FT_Long(length), index, &face->ftFace_) != 0) {
        face->ftFace_ = nullptr;
        Log::Warning("Could not open the font " + path + ".");
        return nullptr;
    }
    // The font holds its own reference to the face, and the face to the blob, so the local
    // reference can go at once.
    hb_face_t* hbFace = hb_face_create(blob, unsigned(index));
    face->hbFont_ = hb_font_create(hbFace);
    hb_face_destroy(hbFace);
    const FT_Face ft = face->ftFace_;
    // Fonts without scalable outlines report 0 here; 1000 keeps the later divisions valid. Scaling
    // HarfBuzz by the same number makes it report font units, so an advance of 500 becomes 0.5 em
    // in ShapeRun.
    const int upem = ft->units_per_EM > 0 ? ft->units_per_EM : 1000;
    hb_font_set_scale(face->hbFont_, upem, upem);
    face->unitsPerEm_ = float(upem);
    face->ascender_ = float(ft->ascender);
    face->lineHeight_ = float(ft->height > 0 ? ft->height : ft->ascender - ft->descender);
    // Kept until the library is destroyed; the bare face pointers in layouts depend on it.
    faces_.emplace(std::move(key), face);
    return face;
}

// fontconfig answers with its nearest font even when the family is missing. With exact set, a
// match counts just when one of its family names equals the wanted one, so that a substitute does
// not take the place of a later family in the list.
std::shared_ptr<const FontFace> FontLibrary::Match(const std::string& family, const FontRequest& request,
                                                   bool exact) {
    if (!fc_) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(request.weight));
    FcPatternAddInteger(pattern, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(fc_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(fc_, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;

    std::shared_ptr<const FontFace> face;
    FcChar8* file = nullptr;
    int index = 0;
    bool familyMatches = !exact;
    FcChar8* name = nullptr;
    for (int i = 0; !familyMatches && FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        familyMatches = Utf8::EqualsIgnoreCaseAscii(reinterpret_cast<const char*>(name), family);
    if (familyMatches && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        face = Open(reinterpret_cast<const char*>(file), index, family);
    }
    FcPatternDestroy(match);
    return face;
}

std::shared_ptr<const FontSet> FontLibrary::Get(const FontRequest& request) {
    if (auto it = sets_.find(request); it != sets_.end()) return it->second;
    auto set = std::make_shared<FontSet>();
    auto add = [&](std::shared_ptr<const FontFace> face) {
        if (face && std::find(set->faces.begin(), set->faces.end(), face) == set->faces.end())
            set->faces.push_back(std::move(face));
    };
    for (const auto& family : SplitFamilies(request.families)) add(Match(family, request, true));
    for (auto family : fallbackFamilies) add(Match(std::string(family), request, true));
    if (set->faces.empty()) add(Match("sans-serif", request, false));
    if (set->faces.empty()) Log::Error("No font was found for '" + request.families + "'; text will measure empty.");
    sets_.emplace(request, set);
    return set;
}

// --- Layout --------------------------------------------------------------------------------------

TextLayout LayoutText(std::string_view text, const FontRequest& font, const TextOptions& options) {
    TextLayout layout;
    const float size = std::max(0.0f, options.fontSize);
    layout.fontSize = size;
    // The library comes to life before the cache in Cache(), so at exit the cache is destroyed
    // first and lets its faces go while FreeType is still running.
    const auto set = FontLibrary::Shared().Get(font);
    if (set->faces.empty()) return layout;
    const FontFace& primary = *set->faces.front();
    layout.lineHeight = primary.LineHeight() / primary.UnitsPerEm() * size;
    const float ascent = primary.Ascender() / primary.UnitsPerEm() * size;
    const float maxWidth = std::isnan(options.maxWidth) ? std::numeric_limits<float>::infinity() : options.maxWidth;
    size_t maxLines = SIZE_MAX;
    // At least one line stays, however low the box. A line height of 12 and a maxHeight of 30 give
    // 2 lines.
    if (!std::isnan(options.maxHeight) && std::isfinite(options.maxHeight) && layout.lineHeight > 0)
        maxLines = std::max<size_t>(1, size_t(std::floor((options.maxHeight + epsilon) / layout.lineHeight)));

    // Held for the whole call, because the spans point into it and Ellipsize may empty the cache
    // when it asks for the "…".
    const auto shaped = Cache().Get(set, text);
    struct Span {
        const Paragraph* paragraph;
        size_t begin, end;  // clusters
    };
    std::vector<Span> spans;
    for (const Paragraph& p : shaped->paragraphs) {
        if (!options.wrap) {
            spans.push_back({&p, 0, p.clusters.size()});
            continue;
        }
        for (auto [begin, end] : BreakLines(p, maxWidth, size)) spans.push_back({&p, begin, end});
    }
    const bool dropped = spans.size() > maxLines;
    if (dropped) spans.resize(maxLines);
    layout.truncated = dropped;
    for (size_t i = 0; i < spans.size(); ++i) {
        const Span& span = spans[i];
        TextLine line = PlaceLine(*set, *span.paragraph, span.begin, span.end, size);
        const bool tooWide = line.width > maxWidth + epsilon;
        layout.truncated = layout.truncated || tooWide;
        // The text goes on past the last line shown, or past the line's end.
        if (options.ellipsis && (tooWide || (dropped && i + 1 == spans.size())))
            Ellipsize(set, *span.paragraph, span.begin, span.end, size, maxWidth, line);
        if (span.begin == span.end) line.begin = line.end = span.paragraph->offset;
        // The third line with a line height of 12 and an ascent of 9 has its baseline at 33.
        line.baseline = float(i) * layout.lineHeight + ascent;
        layout.lines.push_back(std::move(line));
    }
    float width = 0;
    for (const auto& l : layout.lines) width = std::max(width, l.width);
    layout.size = {width, float(layout.lines.size()) * layout.lineHeight};
    return layout;
}

Vec2 MeasureText(std::string_view text, const FontRequest& font, const TextOptions& options) {
    return LayoutText(text, font, options).size;
}

FontRequest FontOf(const ResolvedStyle& style) {
    return {style.fontFamily, style.fontWeight, style.fontStyle == FontStyle::Italic};
}

TextOptions TextOptionsOf(const ResolvedStyle& style, float maxWidth, float maxHeight) {
    TextOptions o;
    o.fontSize = style.fontSize;
    o.maxWidth = maxWidth;
    o.maxHeight = maxHeight;
    o.wrap = style.whiteSpace == WhiteSpace::Normal;
    o.ellipsis = style.textOverflow == TextOverflow::Ellipsis;
    return o;
}

}  // namespace Engine::Ui
