/*
 * Turns style text into typed declarations, and declarations into the fields of a resolved style.
 * ParseDeclaration trims the value, expands shorthands and finds other names in the properties
 * table, whose kind selects the branch of ParseValue; the outcome is a list of declarations or an
 * error text. ResolvedStyle::Apply reads from each value the variant alternative that ParseValue
 * stores for that property, so the two must change together. InlineStyle keeps one value per
 * property and tells its element about real changes. The Differs methods sort a style change into
 * inherited, drawing and layout effects.
 */
#include "Engine/Ui/Style.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <span>
#include <tuple>

#include "Engine/Ui/Element.h"

namespace Engine::Ui {
namespace {

// A kind fixes both the syntax ParseValue accepts and the type it stores: Length for sizes,
// offsets and spacing, float for points, factors, numbers and angles, int for keywords and
// weights, LengthPair for translate and origin, Vec2 for scale. Apply must read that same type.
enum class Kind : uint8_t {
    Keyword,      // one of the property's keywords
    Size,         // auto | length | percent
    MaxSize,      // none | length | percent
    Offset,       // auto | length | percent (left, top, right, bottom)
    Spacing,      // length | percent (margin, padding)
    Points,       // non-negative length in points (borders, radii, font size)
    Factor,       // non-negative number (flex-grow, flex-shrink)
    Number,       // number (opacity)
    ColorValue,
    Translate,
    Scale,
    Angle,
    Origin,
    Family,
    Weight,
    ImageValue,  // none; images come from code
};

// The enum value is kept as an int so that one variant type serves all keyword properties; Apply
// casts it back to the property's own enum.
struct Keyword {
    std::string_view name;
    int value;
};

constexpr Keyword displayWords[] = {{"flex", int(Display::Flex)}, {"none", int(Display::None)}};
constexpr Keyword positionWords[] = {{"relative", int(Position::Relative)}, {"absolute", int(Position::Absolute)}};
constexpr Keyword directionWords[] = {{"column", int(FlexDirection::Column)},
                                      {"column-reverse", int(FlexDirection::ColumnReverse)},
                                      {"row", int(FlexDirection::Row)},
                                      {"row-reverse", int(FlexDirection::RowReverse)}};
constexpr Keyword wrapWords[] = {{"nowrap", int(FlexWrap::NoWrap)}, {"wrap", int(FlexWrap::Wrap)}};
// "auto" is left out here, so align-items rejects it in text, while align-self accepts it through
// the next table.
constexpr Keyword alignItemsWords[] = {{"flex-start", int(Align::FlexStart)},
                                       {"center", int(Align::Center)},
                                       {"flex-end", int(Align::FlexEnd)},
                                       {"stretch", int(Align::Stretch)}};
constexpr Keyword alignSelfWords[] = {{"auto", int(Align::Auto)},
                                      {"flex-start", int(Align::FlexStart)},
                                      {"center", int(Align::Center)},
                                      {"flex-end", int(Align::FlexEnd)},
                                      {"stretch", int(Align::Stretch)}};
constexpr Keyword justifyWords[] = {{"flex-start", int(Justify::FlexStart)},
                                    {"center", int(Justify::Center)},
                                    {"flex-end", int(Justify::FlexEnd)},
                                    {"space-between", int(Justify::SpaceBetween)},
                                    {"space-around", int(Justify::SpaceAround)},
                                    {"space-evenly", int(Justify::SpaceEvenly)}};
constexpr Keyword overflowWords[] = {{"visible", int(Overflow::Visible)}, {"hidden", int(Overflow::Hidden)}};
constexpr Keyword visibilityWords[] = {{"visible", int(Visibility::Visible)}, {"hidden", int(Visibility::Hidden)}};
constexpr Keyword fontStyleWords[] = {{"normal", int(FontStyle::Normal)}, {"italic", int(FontStyle::Italic)}};
constexpr Keyword textAlignWords[] = {{"left", int(TextAlign::Left)},
                                      {"center", int(TextAlign::Center)},
                                      {"right", int(TextAlign::Right)}};
constexpr Keyword whiteSpaceWords[] = {{"normal", int(WhiteSpace::Normal)}, {"nowrap", int(WhiteSpace::NoWrap)}};
constexpr Keyword textOverflowWords[] = {{"clip", int(TextOverflow::Clip)}, {"ellipsis", int(TextOverflow::Ellipsis)}};

// keywords is filled for Kind::Keyword and stays empty for the other kinds.
struct PropertyInfo {
    PropertyId id;
    std::string_view name;
    Kind kind;
    std::span<const Keyword> keywords = {};
};

// Info indexes this table by PropertyId, so a new row goes at the position of its id. Shorthands
// such as "margin" and "flex" have no row, since ParseDeclaration handles them before it looks
// here.
constexpr std::array<PropertyInfo, size_t(PropertyId::Count)> properties{{
    {PropertyId::Display, "display", Kind::Keyword, displayWords},
    {PropertyId::Position, "position", Kind::Keyword, positionWords},
    {PropertyId::FlexDirection, "flex-direction", Kind::Keyword, directionWords},
    {PropertyId::FlexWrap, "flex-wrap", Kind::Keyword, wrapWords},
    {PropertyId::FlexGrow, "flex-grow", Kind::Factor},
    {PropertyId::FlexShrink, "flex-shrink", Kind::Factor},
    {PropertyId::FlexBasis, "flex-basis", Kind::Size},
    {PropertyId::AlignItems, "align-items", Kind::Keyword, alignItemsWords},
    {PropertyId::AlignSelf, "align-self", Kind::Keyword, alignSelfWords},
    {PropertyId::JustifyContent, "justify-content", Kind::Keyword, justifyWords},
    {PropertyId::Width, "width", Kind::Size},
    {PropertyId::Height, "height", Kind::Size},
    {PropertyId::MinWidth, "min-width", Kind::Size},
    {PropertyId::MinHeight, "min-height", Kind::Size},
    {PropertyId::MaxWidth, "max-width", Kind::MaxSize},
    {PropertyId::MaxHeight, "max-height", Kind::MaxSize},
    {PropertyId::Left, "left", Kind::Offset},
    {PropertyId::Top, "top", Kind::Offset},
    {PropertyId::Right, "right", Kind::Offset},
    {PropertyId::Bottom, "bottom", Kind::Offset},
    {PropertyId::MarginLeft, "margin-left", Kind::Spacing},
    {PropertyId::MarginTop, "margin-top", Kind::Spacing},
    {PropertyId::MarginRight, "margin-right", Kind::Spacing},
    {PropertyId::MarginBottom, "margin-bottom", Kind::Spacing},
    {PropertyId::PaddingLeft, "padding-left", Kind::Spacing},
    {PropertyId::PaddingTop, "padding-top", Kind::Spacing},
    {PropertyId::PaddingRight, "padding-right", Kind::Spacing},
    {PropertyId::PaddingBottom, "padding-bottom", Kind::Spacing},
    {PropertyId::BorderLeftWidth, "border-left-width", Kind::Points},
    {PropertyId::BorderTopWidth, "border-top-width", Kind::Points},
    {PropertyId::BorderRightWidth, "border-right-width", Kind::Points},
    {PropertyId::BorderBottomWidth, "border-bottom-width", Kind::Points},
    {PropertyId::Overflow, "overflow", Kind::Keyword, overflowWords},
    {PropertyId::Visibility, "visibility", Kind::Keyword, visibilityWords},
    {PropertyId::BackgroundColor, "background-color", Kind::ColorValue},
    {PropertyId::BorderLeftColor, "border-left-color", Kind::ColorValue},
    {PropertyId::BorderTopColor, "border-top-color", Kind::ColorValue},
    {PropertyId::BorderRightColor, "border-right-color", Kind::ColorValue},
    {PropertyId::BorderBottomColor, "border-bottom-color", Kind::ColorValue},
    {PropertyId::BorderTopLeftRadius, "border-top-left-radius", Kind::Points},
    {PropertyId::BorderTopRightRadius, "border-top-right-radius", Kind::Points},
    {PropertyId::BorderBottomRightRadius, "border-bottom-right-radius", Kind::Points},
    {PropertyId::BorderBottomLeftRadius, "border-bottom-left-radius", Kind::Points},
    {PropertyId::Opacity, "opacity", Kind::Number},
    {PropertyId::Translate, "translate", Kind::Translate},
    {PropertyId::Scale, "scale", Kind::Scale},
    {PropertyId::Rotate, "rotate", Kind::Angle},
    {PropertyId::TransformOrigin, "transform-origin", Kind::Origin},
    {PropertyId::Color, "color", Kind::ColorValue},
    {PropertyId::FontFamily, "font-family", Kind::Family},
    {PropertyId::FontSize, "font-size", Kind::Points},
    {PropertyId::FontWeight, "font-weight", Kind::Weight},
    {PropertyId::FontStyle, "font-style", Kind::Keyword, fontStyleWords},
    {PropertyId::TextAlign, "text-align", Kind::Keyword, textAlignWords},
    {PropertyId::WhiteSpace, "white-space", Kind::Keyword, whiteSpaceWords},
    {PropertyId::TextOverflow, "text-overflow", Kind::Keyword, textOverflowWords},
    {PropertyId::BackgroundImage, "background-image", Kind::ImageValue},
}};

// Also catches a missing row: the array has Count entries, so a row left out leaves a zero-filled
// one at the end, whose id 0 does not match its index.
constexpr bool TableIsInIdOrder() {
    for (size_t i = 0; i < properties.size(); ++i)
        if (size_t(properties[i].id) != i) return false;
    return true;
}
static_assert(TableIsInIdOrder(), "the property table follows PropertyId");

// The id must be a real property; Count is one past the end of the table.
const PropertyInfo& Info(PropertyId id) { return properties[size_t(id)]; }

// A fixed set of characters, so neither the locale nor a negative char matters as it would with
// std::isspace.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Returns a view into the caller's text; text of nothing but white space becomes empty.
std::string_view TrimView(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Splits a value on white space, keeping parenthesised groups and quoted strings whole.
std::vector<std::string_view> Tokens(std::string_view value) {
    // The tokens are views into value, which must outlive them. "rgba(0, 0, 0, 0.5) red" gives two
    // tokens, because the spaces inside the parentheses do not split.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && IsSpace(value[i])) ++i;
        // Without this, white space at the end would add an empty token.
        if (i >= value.size()) break;
        const size_t start = i;
        int depth = 0;
        char quote = 0;
        // A parenthesis or quote that is not closed carries its token to the end of the value.
        while (i < value.size() && (depth > 0 || quote || !IsSpace(value[i]))) {
            const char c = value[i];
            // Inside quotes, parentheses are plain text and the other quote character does not
            // close the string.
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                --depth;
            }
            ++i;
        }
        out.push_back(value.substr(start, i - start));
    }
    return out;
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

std::optional<Color> ParseHexColor(std::string_view hex) {
    std::array<int, 8> d{};
    for (size_t i = 0; i < hex.size(); ++i) {
        auto v = HexDigit(hex[i]);
        if (!v) return std::nullopt;
        d[i] = *v;
    }
    // Two digits make one channel: "80" is 8 * 16 + 0 = 128, and 128 / 255 is about 0.5.
    auto pair = [&](size_t i) { return float(d[i] * 16 + d[i + 1]) / 255.0f; };
    // The short form stands for a doubled digit: "8" is 8 * 17 = 136, the same as "88".
    auto single = [&](size_t i) { return float(d[i] * 17) / 255.0f; };
    switch (hex.size()) {
        case 3: return Color::Rgba(single(0), single(1), single(2));
        case 4: return Color::Rgba(single(0), single(1), single(2), single(3));
        case 6: return Color::Rgba(pair(0), pair(2), pair(4));
        case 8: return Color::Rgba(pair(0), pair(2), pair(4), pair(6));
        default: return std::nullopt;
    }
}

// rgb(r, g, b) and rgba(r, g, b, a): channels 0 to 255, alpha 0 to 1.
std::optional<Color> ParseFunctionColor(std::string_view text) {
    const bool alpha = text.starts_with("rgba(");
    // The parenthesis is part of the prefix, so a space before it makes the colour invalid.
    if (!alpha && !text.starts_with("rgb(")) return std::nullopt;
    if (!text.ends_with(')')) return std::nullopt;
    // Skips the prefix, five characters for "rgba(" and four for "rgb(".
    std::string_view args = text.substr(alpha ? 5 : 4);
    args.remove_suffix(1);
    std::vector<float> values;
    while (true) {
        const size_t comma = args.find(',');
        // At the last argument comma is npos and substr takes the rest. An empty argument, as in
        // "rgb(1,,2)", fails as a number.
        auto v = StyleParse::ParseNumber(TrimView(args.substr(0, comma)));
        if (!v) return std::nullopt;
        values.push_back(*v);
        if (comma == std::string_view::npos) break;
        args.remove_prefix(comma + 1);
    }
    // The count must fit the name: rgb with an alpha, or rgba without one, is rejected.
    if (values.size() != (alpha ? 4u : 3u)) return std::nullopt;
    // Channels out of range are clamped, not rejected: 300 becomes 1, and 127.5 becomes 0.5.
    auto channel = [](float v) { return std::clamp(v, 0.0f, 255.0f) / 255.0f; };
    return Color::Rgba(channel(values[0]), channel(values[1]), channel(values[2]),
                       alpha ? std::clamp(values[3], 0.0f, 1.0f) : 1.0f);
}

std::optional<float> ParseAngle(std::string_view text) {
    constexpr float pi = 3.14159265358979f;
    struct Unit {
        std::string_view suffix;
        float toDegrees;
    };
    // Results are in degrees: "0.5turn" is 0.5 * 360 = 180. Text such as "100grad" ends in "rad"
    // but leaves "100g", which is not a number, so it fails.
    for (auto [suffix, factor] : {Unit{"deg", 1.0f}, Unit{"rad", 180.0f / pi}, Unit{"turn", 360.0f}}) {
        if (text.ends_with(suffix))
            if (auto v = StyleParse::ParseNumber(text.substr(0, text.size() - suffix.size()))) return *v * factor;
    }
    // A number without a unit is accepted if it is zero; "45" alone is rejected.
    if (auto v = StyleParse::ParseNumber(text); v && *v == 0) return 0.0f;
    return std::nullopt;
}

// The match is exact, so "Flex" does not find "flex".
std::optional<int> FindKeyword(std::span<const Keyword> words, std::string_view text) {
    for (const auto& w : words)
        if (w.name == text) return w.value;
    return std::nullopt;
}

// One origin component: a length, a percentage or a position keyword.
std::optional<Length> ParseOriginPart(std::string_view t) {
    // Keywords become percentages, so the axis a word belongs to is lost here; ParseValue checks
    // the order of the words itself.
    if (t == "left" || t == "top") return Length::Percent(0);
    if (t == "center") return Length::Percent(50);
    if (t == "right" || t == "bottom") return Length::Percent(100);
    return StyleParse::ParseLength(t);
}

std::string Unquote(std::string_view t) {
    // The size test keeps a single quote character from counting as both ends. Quotes that do not
    // match stay in the name.
    if (t.size() >= 2 && (t.front() == '"' || t.front() == '\'') && t.back() == t.front())
        return std::string(t.substr(1, t.size() - 2));
    return std::string(t);
}

using Result = std::variant<std::vector<Declaration>, std::string>;

std::string Invalid(const PropertyInfo& info, std::string_view value) {
    return "invalid value '" + std::string(value) + "' for " + std::string(info.name);
}

// A single-property value.
std::optional<StyleValue> ParseValue(const PropertyInfo& info, std::string_view value) {
    // Used by every kind but Family, which reads the value itself because an unquoted font name
    // may contain spaces.
    const auto tokens = Tokens(value);
    // Gives the sole token, so "width: 10px 5px" fails instead of dropping the second length.
    auto one = [&]() -> std::optional<std::string_view> {
        if (tokens.size() != 1) return std::nullopt;
        return tokens[0];
    };
    switch (info.kind) {
        case Kind::Keyword: {
            auto t = one();
            if (!t) return std::nullopt;
            if (auto k = FindKeyword(info.keywords, *t)) return StyleValue(*k);
            return std::nullopt;
        }
        case Kind::Size:
        case Kind::Offset:
        case Kind::MaxSize: {
            auto t = one();
            if (!t) return std::nullopt;
            // A maximum of "none" is stored as Auto too, so for max-width and max-height Auto
            // means no limit.
            if (*t == (info.kind == Kind::MaxSize ? "none" : "auto")) return StyleValue(Length::Auto());
            auto len = StyleParse::ParseLength(*t);
            // Offsets may be negative: "left: -10px" passes and "width: -10px" does not.
            if (!len || (info.kind != Kind::Offset && len->value < 0)) return std::nullopt;
            return StyleValue(*len);
        }
        case Kind::Spacing: {
            auto t = one();
            if (!t) return std::nullopt;
            // "auto" fails here, since ParseLength does not know the word.
            auto len = StyleParse::ParseLength(*t);
            if (!len) return std::nullopt;
            return StyleValue(*len);
        }
        case Kind::Points: {
            auto t = one();
            if (!t) return std::nullopt;
            // With percentages off, "50%" is read as a plain number and fails at the sign. The
            // bare float is stored, which is what Apply reads for borders, radii and font size.
            auto len = StyleParse::ParseLength(*t, false);
            if (!len || len->value < 0) return std::nullopt;
            return StyleValue(len->value);
        }
        case Kind::Factor:
        case Kind::Number: {
            auto t = one();
            if (!t) return std::nullopt;
            auto v = StyleParse::ParseNumber(*t);
            // Opacity has no range check here: 1.5 parses, and Apply clamps it to 1.
            if (!v || (info.kind == Kind::Factor && *v < 0)) return std::nullopt;
            return StyleValue(*v);
        }
        case Kind::ColorValue: {
            auto t = one();
            if (!t) return std::nullopt;
            if (auto c = StyleParse::ParseColor(*t)) return StyleValue(*c);
            return std::nullopt;
        }
        case Kind::ImageValue:
            // An empty optional is unequal to the word, so a value of several tokens falls through
            // to the failure below.
            if (one() == std::string_view("none")) return StyleValue(Image{});
            return std::nullopt;
        case Kind::Translate: {
            if (tokens.size() == 1 && tokens[0] == "none") return StyleValue(LengthPair{0.f, 0.f});
            if (tokens.empty() || tokens.size() > 2) return std::nullopt;
            auto x = StyleParse::ParseLength(tokens[0]);
            // A missing second length means no vertical move: "10px" becomes (10, 0).
            auto y = tokens.size() == 2 ? StyleParse::ParseLength(tokens[1]) : std::optional<Length>(0.f);
            if (!x || !y) return std::nullopt;
            return StyleValue(LengthPair{*x, *y});
        }
        case Kind::Scale: {
            // No scaling is a factor of 1 on both axes, not 0.
            if (tokens.size() == 1 && tokens[0] == "none") return StyleValue(Vec2{1, 1});
            if (tokens.empty() || tokens.size() > 2) return std::nullopt;
            auto x = StyleParse::ParseNumber(tokens[0]);
            // Unlike translate, one number serves both axes: "2" becomes (2, 2).
            auto y = tokens.size() == 2 ? StyleParse::ParseNumber(tokens[1]) : x;
            if (!x || !y) return std::nullopt;
            return StyleValue(Vec2{*x, *y});
        }
        case Kind::Angle: {
            auto t = one();
            if (!t) return std::nullopt;
            if (*t == "none") return StyleValue(0.0f);
            if (auto a = ParseAngle(*t)) return StyleValue(*a);
            return std::nullopt;
        }
        case Kind::Origin: {
            if (tokens.empty() || tokens.size() > 2) return std::nullopt;
            if (tokens.size() == 1) {
                auto v = ParseOriginPart(tokens[0]);
                if (!v) return std::nullopt;
                // A lone vertical word sets y and centres x, so "top" is (50%, 0%); other single
                // values set x and centre y, so "left" is (0%, 50%).
                if (tokens[0] == "top" || tokens[0] == "bottom") return StyleValue(LengthPair{Length::Percent(50), *v});
                return StyleValue(LengthPair{*v, Length::Percent(50)});
            }
            auto x = ParseOriginPart(tokens[0]);
            auto y = ParseOriginPart(tokens[1]);
            // With two parts x comes first: "left top" passes, "top left" does not. "center" fits
            // either place.
            if (!x || !y || tokens[0] == "top" || tokens[0] == "bottom" || tokens[1] == "left" || tokens[1] == "right")
                return std::nullopt;
            return StyleValue(LengthPair{*x, *y});
        }
        case Kind::Family: {
            // A comma-separated list of names, kept as "A,B" without quotes.
            std::string families;
            // For example, "'Open Sans', Arial" is kept as "Open Sans,Arial".
            std::string_view rest = value;
            while (!rest.empty()) {
                const size_t comma = rest.find(',');
                const std::string name = Unquote(TrimView(rest.substr(0, comma)));
                // An empty name between commas, as in "A,,B", makes the whole list invalid.
                if (name.empty()) return std::nullopt;
                if (!families.empty()) families += ',';
                families += name;
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
            if (families.empty()) return std::nullopt;
            return StyleValue(families);
        }
        case Kind::Weight: {
            auto t = one();
            if (!t) return std::nullopt;
            // The words become the numbers they stand for, so Apply sees an int either way.
            if (*t == "normal") return StyleValue(400);
            if (*t == "bold") return StyleValue(700);
            auto v = StyleParse::ParseNumber(*t);
            // Fractions are rejected because the weight is stored as an int: 450 passes, 450.5
            // does not.
            if (!v || *v < 1 || *v > 1000 || *v != std::floor(*v)) return std::nullopt;
            return StyleValue(int(*v));
        }
    }
    // Reached by a failed case that does not return itself, or by a Kind added without a case
    // above.
    return std::nullopt;
}

// The four sides of a 1-to-4-value shorthand, in the order top, right, bottom, left.
template <typename T, typename Parse>
std::optional<std::array<T, 4>> FourSides(std::string_view value, Parse parse) {
    const auto tokens = Tokens(value);
    // Needs one to four parts.
    if (tokens.empty() || tokens.size() > 4) return std::nullopt;
    std::vector<T> v;
    for (auto t : tokens) {
        auto parsed = parse(t);
        // One bad part fails the whole shorthand, so no side is set from a value that is partly
        // wrong.
        if (!parsed) return std::nullopt;
        v.push_back(*parsed);
    }
    switch (v.size()) {
        case 1: return std::array<T, 4>{v[0], v[0], v[0], v[0]};
        // "4px 8px" gives top and bottom 4, right and left 8. With three values, the left side
        // repeats the right.
        case 2: return std::array<T, 4>{v[0], v[1], v[0], v[1]};
        case 3: return std::array<T, 4>{v[0], v[1], v[2], v[1]};
        default: return std::array<T, 4>{v[0], v[1], v[2], v[3]};
    }
}

// The order of sides must match the array FourSides returns, since ParseDeclaration pairs them by
// index.
struct Shorthand {
    std::string_view name;
    // top, right, bottom, left (corners: top-left, top-right, bottom-right, bottom-left)
    std::array<PropertyId, 4> sides;
};

// The four properties of a row must share one Kind, because ParseDeclaration parses all four parts
// with the info of the first.
constexpr Shorthand sideShorthands[] = {
    {"margin", {PropertyId::MarginTop, PropertyId::MarginRight, PropertyId::MarginBottom, PropertyId::MarginLeft}},
    {"padding",
     {PropertyId::PaddingTop, PropertyId::PaddingRight, PropertyId::PaddingBottom, PropertyId::PaddingLeft}},
    {"border-width",
     {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth, PropertyId::BorderBottomWidth,
      PropertyId::BorderLeftWidth}},
    {"border-color",
     {PropertyId::BorderTopColor, PropertyId::BorderRightColor, PropertyId::BorderBottomColor,
      PropertyId::BorderLeftColor}},
    {"border-radius",
     {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius, PropertyId::BorderBottomRightRadius,
      PropertyId::BorderBottomLeftRadius}},
};

Result ParseFlex(std::string_view value) {
    const auto tokens = Tokens(value);
    // The numbers are stored as float and the basis as Length, the types Apply reads for these
    // three properties.
    auto make = [](float grow, float shrink, Length basis) {
        return std::vector<Declaration>{{PropertyId::FlexGrow, grow},
                                        {PropertyId::FlexShrink, shrink},
                                        {PropertyId::FlexBasis, basis}};
    };
    if (tokens.size() == 1 && tokens[0] == "none") return make(0, 0, Length::Auto());
    if (tokens.size() == 1 && tokens[0] == "auto") return make(1, 1, Length::Auto());
    if (tokens.empty() || tokens.size() > 3) return "invalid value '" + std::string(value) + "' for flex";
    auto grow = StyleParse::ParseNumber(tokens[0]);
    // The defaults for parts left out: "flex: 2" gives grow 2, shrink 1 and a basis of zero
    // length, not Auto.
    float shrink = 1;
    Length basis = 0.f;
    size_t next = 1;
    if (tokens.size() > next) {
        // The second part counts as shrink if it is a bare number, and otherwise is left for the
        // basis. "1 100px" keeps shrink at 1 and takes 100 as the basis, while "1 30" sets shrink
        // to 30.
        if (auto s = StyleParse::ParseNumber(tokens[next])) {
            shrink = *s;
            ++next;
        }
    }
    bool ok = grow && *grow >= 0 && shrink >= 0;
    if (ok && tokens.size() > next) {
        auto b = tokens[next] == "auto" ? std::optional<Length>(Length::Auto()) : StyleParse::ParseLength(tokens[next]);
        // The basis must be the last part: in "1 100px 5" it sits second with one part left over,
        // so the value is invalid.
        ok = b && next + 1 == tokens.size();
        if (ok) basis = *b;
    }
    if (!ok) return "invalid value '" + std::string(value) + "' for flex";
    return make(*grow, shrink, basis);
}

}  // namespace

// A linear search with an exact match; shorthand names are not found.
std::optional<PropertyId> FindProperty(std::string_view name) {
    for (const auto& p : properties)
        if (p.name == name) return p.id;
    return std::nullopt;
}

namespace StyleParse {

std::optional<float> ParseNumber(std::string_view text) {
    // std::from_chars does not accept a leading plus sign.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used, so "12abc" fails. from_chars also reads "inf" and "nan", which
    // the last test rejects, so callers can rely on a finite number.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<Length> ParseLength(std::string_view text, bool allowPercent) {
    // If percentages are not allowed, the sign stays in the text and makes ParseNumber fail below.
    if (allowPercent && text.ends_with('%')) {
        auto v = ParseNumber(text.substr(0, text.size() - 1));
        if (!v) return std::nullopt;
        return Length::Percent(*v);
    }
    // The unit is optional, so "12px" and "12" both mean 12 points; "px" alone leaves an empty
    // text, which fails.
    if (text.ends_with("px")) text.remove_suffix(2);
    auto v = ParseNumber(text);
    if (!v) return std::nullopt;
    return Length::Points(*v);
}

std::optional<Color> ParseColor(std::string_view text) {
    // Trimmed here because CustomProperties::Color passes its raw text straight in.
    text = TrimView(text);
    if (text.starts_with('#')) return ParseHexColor(text.substr(1));
    if (text == "transparent") return Color{};
    if (text == "black") return Color::Rgba(0, 0, 0);
    if (text == "white") return Color::Rgba(1, 1, 1);
    return ParseFunctionColor(text);
}

Result ParseDeclaration(std::string_view name, std::string_view value) {
    value = TrimView(value);
    // Tested after trimming, so a value of white space counts as missing.
    if (value.empty()) return "missing value for " + std::string(name);
    if (name == "flex") return ParseFlex(value);
    // Shorthands come before the table lookup, which would report their names as unknown.
    for (const auto& sh : sideShorthands) {
        if (name != sh.name) continue;
        const PropertyInfo& info = Info(sh.sides[0]);
        // Each part goes through ParseValue alone, so margin accepts just what margin-left does.
        auto sides = FourSides<StyleValue>(value, [&](std::string_view t) { return ParseValue(info, t); });
        if (!sides) return "invalid value '" + std::string(value) + "' for " + std::string(name);
        std::vector<Declaration> out;
        // A shorthand leaves no trace of itself: "margin: 4px" becomes four declarations, in the
        // order top, right, bottom, left.
        for (size_t i = 0; i < 4; ++i) out.push_back({sh.sides[i], (*sides)[i]});
        return out;
    }
    auto id = FindProperty(name);
    if (!id) return "unknown property '" + std::string(name) + "'";
    auto parsed = ParseValue(Info(*id), value);
    if (!parsed) return Invalid(Info(*id), value);
    return std::vector<Declaration>{{*id, std::move(*parsed)}};
}

}  // namespace StyleParse

// --- InlineStyle -------------------------------------------------------------------------------

const StyleValue* InlineStyle::Find(PropertyId id) const {
    // The result points into declarations_, so it must not be kept across a later set or clear.
    for (const auto& d : declarations_)
        if (d.id == id) return &d.value;
    return nullptr;
}

// Replaces the value in place or appends it, which keeps at most one entry per property;
// ClearValue relies on that when it erases a single match.
void InlineStyle::SetValue(PropertyId id, StyleValue value) {
    for (auto& d : declarations_) {
        if (d.id != id) continue;
        // Setting the same value again does not notify the element, so callers may repeat a set
        // freely.
        if (d.value == value) return;
        d.value = std::move(value);
        owner_.OnInlineStyleChanged();
        return;
    }
    declarations_.push_back({id, std::move(value)});
    owner_.OnInlineStyleChanged();
}

void InlineStyle::ClearValue(PropertyId id) {
    auto it = std::find_if(declarations_.begin(), declarations_.end(), [&](const auto& d) { return d.id == id; });
    // Clearing a property that is not set changes nothing and does not notify the element.
    if (it == declarations_.end()) return;
    declarations_.erase(it);
    owner_.OnInlineStyleChanged();
}

void InlineStyle::ClearAll() {
    if (declarations_.empty()) return;
    // One notification covers the whole set, however many values were dropped.
    declarations_.clear();
    owner_.OnInlineStyleChanged();
}

// --- CustomProperties ----------------------------------------------------------------------------

const std::string* CustomProperties::Raw(std::string_view name) const {
    // Null means the name is not set, which differs from a property set to empty text.
    auto it = values_.find(name);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<Color> CustomProperties::Color(std::string_view name) const {
    const std::string* raw = Raw(name);
    // Parsed on each call; a missing name and text that is not a colour both give nullopt.
    return raw ? StyleParse::ParseColor(*raw) : std::nullopt;
}

std::optional<float> CustomProperties::Float(std::string_view name) const {
    const std::string* raw = Raw(name);
    if (!raw) return std::nullopt;
    // Read as a length, so "12px" and "12" both give 12, while "50%" gives nullopt.
    auto len = StyleParse::ParseLength(*raw, false);
    return len ? std::optional<float>(len->value) : std::nullopt;
}

// --- ResolvedStyle -------------------------------------------------------------------------------

void ResolvedStyle::Apply(const Declaration& d) {
    // These lambdas are called just in the cases that need them: std::get throws
    // std::bad_variant_access if the declaration holds another type.
    auto len = [&] { return std::get<Length>(d.value); };
    auto num = [&] { return std::get<float>(d.value); };
    auto col = [&] { return std::get<Ui::Color>(d.value); };
    auto word = [&] { return std::get<int>(d.value); };
    switch (d.id) {
        case PropertyId::Display: display = Ui::Display(word()); break;
        case PropertyId::Position: position = Ui::Position(word()); break;
        case PropertyId::FlexDirection: flexDirection = Ui::FlexDirection(word()); break;
        case PropertyId::FlexWrap: flexWrap = Ui::FlexWrap(word()); break;
        // The parser already rejects negative factors; the limit is repeated for values set from
        // code, which do not pass through it.
        case PropertyId::FlexGrow: flexGrow = std::max(0.0f, num()); break;
        case PropertyId::FlexShrink: flexShrink = std::max(0.0f, num()); break;
        case PropertyId::FlexBasis: flexBasis = len(); break;
        // Auto has no meaning on the container itself, so a value set from code falls back to
        // Stretch. Text cannot produce it, as the keyword table leaves it out.
        case PropertyId::AlignItems: alignItems = Align(word()) == Align::Auto ? Align::Stretch : Align(word()); break;
        case PropertyId::AlignSelf: alignSelf = Align(word()); break;
        case PropertyId::JustifyContent: justifyContent = Justify(word()); break;
        case PropertyId::Width: width = len(); break;
        case PropertyId::Height: height = len(); break;
        case PropertyId::MinWidth: minWidth = len(); break;
        case PropertyId::MinHeight: minHeight = len(); break;
        case PropertyId::MaxWidth: maxWidth = len(); break;
        case PropertyId::MaxHeight: maxHeight = len(); break;
        case PropertyId::Left: left = len(); break;
        case PropertyId::Top: top = len(); break;
        case PropertyId::Right: right = len(); break;
        case PropertyId::Bottom: bottom = len(); break;
        case PropertyId::MarginLeft: marginLeft = len(); break;
        case PropertyId::MarginTop: marginTop = len(); break;
        case PropertyId::MarginRight: marginRight = len(); break;
        case PropertyId::MarginBottom: marginBottom = len(); break;
        case PropertyId::PaddingLeft: paddingLeft = len(); break;
        case PropertyId::PaddingTop: paddingTop = len(); break;
        case PropertyId::PaddingRight: paddingRight = len(); break;
        case PropertyId::PaddingBottom: paddingBottom = len(); break;
        case PropertyId::BorderLeftWidth: borderLeftWidth = std::max(0.0f, num()); break;
        case PropertyId::BorderTopWidth: borderTopWidth = std::max(0.0f, num()); break;
        case PropertyId::BorderRightWidth: borderRightWidth = std::max(0.0f, num()); break;
        case PropertyId::BorderBottomWidth: borderBottomWidth = std::max(0.0f, num()); break;
        case PropertyId::Overflow: overflow = Ui::Overflow(word()); break;
        case PropertyId::Visibility: visibility = Ui::Visibility(word()); break;
        case PropertyId::BackgroundColor: backgroundColor = col(); break;
        case PropertyId::BorderLeftColor: borderLeftColor = col(); break;
        case PropertyId::BorderTopColor: borderTopColor = col(); break;
        case PropertyId::BorderRightColor: borderRightColor = col(); break;
        case PropertyId::BorderBottomColor: borderBottomColor = col(); break;
        case PropertyId::BorderTopLeftRadius: borderTopLeftRadius = std::max(0.0f, num()); break;
        case PropertyId::BorderTopRightRadius: borderTopRightRadius = std::max(0.0f, num()); break;
        case PropertyId::BorderBottomRightRadius: borderBottomRightRadius = std::max(0.0f, num()); break;
        case PropertyId::BorderBottomLeftRadius: borderBottomLeftRadius = std::max(0.0f, num()); break;
        // Where text and code are both brought into range, as the parser lets numbers outside 0 to
        // 1 through.
        case PropertyId::Opacity: opacity = std::clamp(num(), 0.0f, 1.0f); break;
        case PropertyId::Translate: translate = std::get<LengthPair>(d.value); break;
        case PropertyId::Scale: scale = std::get<Vec2>(d.value); break;
        case PropertyId::Rotate: rotate = num(); break;
        case PropertyId::TransformOrigin: transformOrigin = std::get<LengthPair>(d.value); break;
        case PropertyId::Color: color = col(); break;
        case PropertyId::FontFamily: fontFamily = std::get<std::string>(d.value); break;
        case PropertyId::FontSize: fontSize = std::max(0.0f, num()); break;
        // Read as an int because "bold" and "700" alike arrive as the int 700.
        case PropertyId::FontWeight: fontWeight = std::clamp(word(), 1, 1000); break;
        case PropertyId::FontStyle: fontStyle = Ui::FontStyle(word()); break;
        case PropertyId::TextAlign: textAlign = Ui::TextAlign(word()); break;
        case PropertyId::WhiteSpace: whiteSpace = Ui::WhiteSpace(word()); break;
        case PropertyId::TextOverflow: textOverflow = Ui::TextOverflow(word()); break;
        case PropertyId::BackgroundImage: backgroundImage = std::get<Image>(d.value); break;
        // Not a property; it is listed so that the switch names the whole enum.
        case PropertyId::Count: break;
    }
}

// Overwrites these fields, so it must run before the element's own declarations are applied, or it
// would undo them. Fields not listed, such as sizes, margins and opacity, keep what they had.
void ResolvedStyle::InheritFrom(const ResolvedStyle& p) {
    visibility = p.visibility;
    color = p.color;
    fontFamily = p.fontFamily;
    fontSize = p.fontSize;
    fontWeight = p.fontWeight;
    fontStyle = p.fontStyle;
    textAlign = p.textAlign;
    whiteSpace = p.whiteSpace;
    custom = p.custom;
}

bool ResolvedStyle::InheritedDiffers(const ResolvedStyle& o) const {
    // The fields must be the ones InheritFrom copies; one missing here would let a change go by
    // without reaching the children. Custom properties are compared by identity first and then by
    // content, so two separate but equal sets do not count as a difference.
    return visibility != o.visibility || color != o.color || fontFamily != o.fontFamily || fontSize != o.fontSize ||
           fontWeight != o.fontWeight || fontStyle != o.fontStyle || textAlign != o.textAlign ||
           whiteSpace != o.whiteSpace || !(custom == o.custom || (custom && o.custom && *custom == *o.custom));
}

bool ResolvedStyle::DrawingDiffers(const ResolvedStyle& o) const {
    // Works by exclusion: opacity and the transform fields are made equal in a copy, and whatever
    // else differs counts. A field added to ResolvedStyle is therefore treated as drawing unless
    // it is excluded here.
    ResolvedStyle same = *this;
    same.opacity = o.opacity;
    same.translate = o.translate;
    same.scale = o.scale;
    same.rotate = o.rotate;
    same.transformOrigin = o.transformOrigin;
    return !(same == o);
}

bool ResolvedStyle::LayoutDiffers(const ResolvedStyle& o) const {
    // Works by listing, the opposite of DrawingDiffers: a new field that affects size or position
    // must be added by hand. Border widths belong here because they take up room, while border
    // colours do not. The tuple holds references into s, so no values are copied.
    auto box = [](const ResolvedStyle& s) {
        return std::tie(s.display, s.position, s.flexDirection, s.flexWrap, s.flexGrow, s.flexShrink, s.flexBasis,
                        s.alignItems, s.alignSelf, s.justifyContent, s.width, s.height, s.minWidth, s.minHeight,
                        s.maxWidth, s.maxHeight, s.left, s.top, s.right, s.bottom, s.marginLeft, s.marginTop,
                        s.marginRight, s.marginBottom, s.paddingLeft, s.paddingTop, s.paddingRight, s.paddingBottom,
                        s.borderLeftWidth, s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth);
    };
    // Text properties that can change the measured size or the line breaks. Colour and textAlign
    // are absent, so a change of those alone does not ask for a new layout.
    auto text = [](const ResolvedStyle& s) {
        return std::tie(s.fontFamily, s.fontSize, s.fontWeight, s.fontStyle, s.whiteSpace, s.textOverflow);
    };
    return box(*this) != box(o) || text(*this) != text(o);
}

}  // namespace Engine::Ui
