#pragma once
// Style values: the properties of the dialect (README.md), inline styles written from code, and
// the resolved style of an element after the cascade.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "Engine/Ui/Geometry.h"

namespace Engine::Render {
class Texture;
}

namespace Engine::Ui {

class Element;

enum class Display : uint8_t { Flex, None };
enum class Position : uint8_t { Relative, Absolute };
enum class FlexDirection : uint8_t { Column, ColumnReverse, Row, RowReverse };
enum class FlexWrap : uint8_t { NoWrap, Wrap };
enum class Align : uint8_t { Auto, FlexStart, Center, FlexEnd, Stretch };
enum class Justify : uint8_t { FlexStart, Center, FlexEnd, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : uint8_t { Visible, Hidden };
enum class Visibility : uint8_t { Visible, Hidden };
enum class WhiteSpace : uint8_t { Normal, NoWrap };
enum class TextOverflow : uint8_t { Clip, Ellipsis };
enum class TextAlign : uint8_t { Left, Center, Right };
enum class FontStyle : uint8_t { Normal, Italic };

// A length in points or in percent of a reference size; Auto also stands for "none" (max sizes).
struct Length {
    enum class Unit : uint8_t { Auto, Points, Percent };
    Unit unit = Unit::Auto;
    float value = 0;

    constexpr Length() = default;
    // Implicit: points are the unit of plain numbers.
    constexpr Length(float points) : unit(Unit::Points), value(points) {}
    static constexpr Length Points(float v) { return Length(v); }
    static constexpr Length Percent(float v) { return {Unit::Percent, v}; }
    static constexpr Length Auto() { return {}; }

    bool IsAuto() const { return unit == Unit::Auto; }
    // The value in points against a reference size; NaN when auto or when the reference is unknown.
    float Resolve(float reference) const {
        switch (unit) {
            case Unit::Points: return value;
            case Unit::Percent: return reference * value / 100.0f;
            case Unit::Auto: break;
        }
        return NaN;
    }
    friend bool operator==(const Length&, const Length&) = default;

private:
    constexpr Length(Unit u, float v) : unit(u), value(v) {}
};

// Two lengths, x then y: translate and transform-origin.
struct LengthPair {
    Length x;
    Length y;
    friend bool operator==(const LengthPair&, const LengthPair&) = default;
};

enum class PropertyId : uint8_t {
    Display, Position, FlexDirection, FlexWrap, FlexGrow, FlexShrink, FlexBasis,
    AlignItems, AlignSelf, JustifyContent,
    Width, Height, MinWidth, MinHeight, MaxWidth, MaxHeight,
    Left, Top, Right, Bottom,
    MarginLeft, MarginTop, MarginRight, MarginBottom,
    PaddingLeft, PaddingTop, PaddingRight, PaddingBottom,
    BorderLeftWidth, BorderTopWidth, BorderRightWidth, BorderBottomWidth,
    Overflow, Visibility,
    BackgroundColor, BorderLeftColor, BorderTopColor, BorderRightColor, BorderBottomColor,
    BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
    Opacity, Translate, Scale, Rotate, TransformOrigin,
    Color, FontFamily, FontSize, FontWeight, FontStyle, TextAlign, WhiteSpace, TextOverflow,
    BackgroundImage,
    Count
};

// A picture drawn by the renderer: the background image of a box (stretched over it).
using Image = std::shared_ptr<Render::Texture>;

// enums are stored as int; FontWeight is an int too.
using StyleValue = std::variant<Length, float, int, Color, LengthPair, Vec2, std::string, Image>;

struct Declaration {
    PropertyId id;
    StyleValue value;
};

// The property of a CSS name ("min-width").
std::optional<PropertyId> FindProperty(std::string_view cssName);

// A property together with the C++ type of its value, so inline reads and writes are typed.
template <typename T>
struct StyleKey {
    PropertyId id;

    static StyleValue ToValue(T v) {
        if constexpr (std::is_enum_v<T>) return static_cast<int>(v);
        else return v;
    }
    static T FromValue(const StyleValue& v) {
        if constexpr (std::is_enum_v<T>) return static_cast<T>(std::get<int>(v));
        else return std::get<T>(v);
    }
};

// The typed keys, named as the CSS properties: Prop::Width is "width".
namespace Prop {
inline constexpr StyleKey<Ui::Display> Display{PropertyId::Display};
inline constexpr StyleKey<Ui::Position> Position{PropertyId::Position};
inline constexpr StyleKey<Ui::FlexDirection> FlexDirection{PropertyId::FlexDirection};
inline constexpr StyleKey<Ui::FlexWrap> FlexWrap{PropertyId::FlexWrap};
inline constexpr StyleKey<float> FlexGrow{PropertyId::FlexGrow};
inline constexpr StyleKey<float> FlexShrink{PropertyId::FlexShrink};
inline constexpr StyleKey<Length> FlexBasis{PropertyId::FlexBasis};
inline constexpr StyleKey<Align> AlignItems{PropertyId::AlignItems};
inline constexpr StyleKey<Align> AlignSelf{PropertyId::AlignSelf};
inline constexpr StyleKey<Justify> JustifyContent{PropertyId::JustifyContent};
inline constexpr StyleKey<Length> Width{PropertyId::Width};
inline constexpr StyleKey<Length> Height{PropertyId::Height};
inline constexpr StyleKey<Length> MinWidth{PropertyId::MinWidth};
inline constexpr StyleKey<Length> MinHeight{PropertyId::MinHeight};
inline constexpr StyleKey<Length> MaxWidth{PropertyId::MaxWidth};
inline constexpr StyleKey<Length> MaxHeight{PropertyId::MaxHeight};
inline constexpr StyleKey<Length> Left{PropertyId::Left};
inline constexpr StyleKey<Length> Top{PropertyId::Top};
inline constexpr StyleKey<Length> Right{PropertyId::Right};
inline constexpr StyleKey<Length> Bottom{PropertyId::Bottom};
inline constexpr StyleKey<Length> MarginLeft{PropertyId::MarginLeft};
inline constexpr StyleKey<Length> MarginTop{PropertyId::MarginTop};
inline constexpr StyleKey<Length> MarginRight{PropertyId::MarginRight};
inline constexpr StyleKey<Length> MarginBottom{PropertyId::MarginBottom};
inline constexpr StyleKey<Length> PaddingLeft{PropertyId::PaddingLeft};
inline constexpr StyleKey<Length> PaddingTop{PropertyId::PaddingTop};
inline constexpr StyleKey<Length> PaddingRight{PropertyId::PaddingRight};
inline constexpr StyleKey<Length> PaddingBottom{PropertyId::PaddingBottom};
inline constexpr StyleKey<float> BorderLeftWidth{PropertyId::BorderLeftWidth};
inline constexpr StyleKey<float> BorderTopWidth{PropertyId::BorderTopWidth};
inline constexpr StyleKey<float> BorderRightWidth{PropertyId::BorderRightWidth};
inline constexpr StyleKey<float> BorderBottomWidth{PropertyId::BorderBottomWidth};
inline constexpr StyleKey<Ui::Overflow> Overflow{PropertyId::Overflow};
inline constexpr StyleKey<Ui::Visibility> Visibility{PropertyId::Visibility};
inline constexpr StyleKey<Ui::Color> BackgroundColor{PropertyId::BackgroundColor};
inline constexpr StyleKey<Ui::Color> BorderLeftColor{PropertyId::BorderLeftColor};
inline constexpr StyleKey<Ui::Color> BorderTopColor{PropertyId::BorderTopColor};
inline constexpr StyleKey<Ui::Color> BorderRightColor{PropertyId::BorderRightColor};
inline constexpr StyleKey<Ui::Color> BorderBottomColor{PropertyId::BorderBottomColor};
inline constexpr StyleKey<float> BorderTopLeftRadius{PropertyId::BorderTopLeftRadius};
inline constexpr StyleKey<float> BorderTopRightRadius{PropertyId::BorderTopRightRadius};
inline constexpr StyleKey<float> BorderBottomRightRadius{PropertyId::BorderBottomRightRadius};
inline constexpr StyleKey<float> BorderBottomLeftRadius{PropertyId::BorderBottomLeftRadius};
inline constexpr StyleKey<float> Opacity{PropertyId::Opacity};
inline constexpr StyleKey<LengthPair> Translate{PropertyId::Translate};
inline constexpr StyleKey<Vec2> Scale{PropertyId::Scale};
inline constexpr StyleKey<float> Rotate{PropertyId::Rotate};  // degrees, clockwise on screen
inline constexpr StyleKey<LengthPair> TransformOrigin{PropertyId::TransformOrigin};
inline constexpr StyleKey<Ui::Color> Color{PropertyId::Color};
inline constexpr StyleKey<std::string> FontFamily{PropertyId::FontFamily};
inline constexpr StyleKey<float> FontSize{PropertyId::FontSize};
inline constexpr StyleKey<int> FontWeight{PropertyId::FontWeight};
inline constexpr StyleKey<Ui::FontStyle> FontStyle{PropertyId::FontStyle};
inline constexpr StyleKey<Ui::TextAlign> TextAlign{PropertyId::TextAlign};
inline constexpr StyleKey<Ui::WhiteSpace> WhiteSpace{PropertyId::WhiteSpace};
inline constexpr StyleKey<Ui::TextOverflow> TextOverflow{PropertyId::TextOverflow};
inline constexpr StyleKey<Image> BackgroundImage{PropertyId::BackgroundImage};  // a runtime texture, or null
}  // namespace Prop

// Styles written from code on one element. They win over every sheet; clearing one hands the
// property back to the sheets. Reads give the inline value only, never the resolved one.
class InlineStyle {
public:
    explicit InlineStyle(Element& owner) : owner_(owner) {}
    InlineStyle(const InlineStyle&) = delete;
    InlineStyle& operator=(const InlineStyle&) = delete;

    template <typename T>
    void Set(StyleKey<T> key, std::type_identity_t<T> value) {
        SetValue(key.id, StyleKey<T>::ToValue(std::move(value)));
    }
    template <typename T>
    std::optional<T> Get(StyleKey<T> key) const {
        if (const StyleValue* v = Find(key.id)) return StyleKey<T>::FromValue(*v);
        return std::nullopt;
    }
    template <typename T>
    void Clear(StyleKey<T> key) {
        ClearValue(key.id);
    }
    void ClearAll();

    const std::vector<Declaration>& Declarations() const { return declarations_; }

private:
    const StyleValue* Find(PropertyId id) const;
    void SetValue(PropertyId id, StyleValue value);
    void ClearValue(PropertyId id);

    Element& owner_;
    std::vector<Declaration> declarations_;
};

// Custom properties ("--name: value") as written, readable typed after resolution. They inherit.
class CustomProperties {
public:
    std::optional<Ui::Color> Color(std::string_view name) const;
    // A number, or a length in points.
    std::optional<float> Float(std::string_view name) const;
    // The value as written; null when absent.
    const std::string* Raw(std::string_view name) const;
    bool Empty() const { return values_.empty(); }

    void SetRaw(std::string name, std::string value) { values_[std::move(name)] = std::move(value); }
    friend bool operator==(const CustomProperties&, const CustomProperties&) = default;

private:
    std::map<std::string, std::string, std::less<>> values_;
};

// The computed style of an element. Lengths stay as written (percentages are resolved by
// layout); the element's laid-out rectangle is Element::Layout().
struct ResolvedStyle {
    Ui::Display display = Display::Flex;
    Ui::Position position = Position::Relative;
    Ui::FlexDirection flexDirection = FlexDirection::Column;
    Ui::FlexWrap flexWrap = FlexWrap::NoWrap;
    float flexGrow = 0;
    float flexShrink = 1;
    Length flexBasis;
    Align alignItems = Align::Stretch;
    Align alignSelf = Align::Auto;
    Justify justifyContent = Justify::FlexStart;
    Length width, height, minWidth, minHeight, maxWidth, maxHeight;
    Length left, top, right, bottom;
    Length marginLeft{0.f}, marginTop{0.f}, marginRight{0.f}, marginBottom{0.f};
    Length paddingLeft{0.f}, paddingTop{0.f}, paddingRight{0.f}, paddingBottom{0.f};
    float borderLeftWidth = 0, borderTopWidth = 0, borderRightWidth = 0, borderBottomWidth = 0;
    Ui::Overflow overflow = Overflow::Visible;

    Ui::Visibility visibility = Visibility::Visible;  // inherited
    Ui::Color backgroundColor;
    Image backgroundImage;  // drawn over the background colour, stretched inside the borders
    Ui::Color borderLeftColor, borderTopColor, borderRightColor, borderBottomColor;
    float borderTopLeftRadius = 0, borderTopRightRadius = 0, borderBottomRightRadius = 0, borderBottomLeftRadius = 0;
    float opacity = 1;
    LengthPair translate{0.f, 0.f};
    Vec2 scale{1, 1};
    float rotate = 0;
    LengthPair transformOrigin{Length::Percent(50), Length::Percent(50)};

    // Text, inherited.
    Ui::Color color = Color::Rgba(0, 0, 0, 1);
    std::string fontFamily = "Inter";
    float fontSize = 12;
    int fontWeight = 400;
    Ui::FontStyle fontStyle = FontStyle::Normal;
    Ui::TextAlign textAlign = TextAlign::Left;
    Ui::WhiteSpace whiteSpace = WhiteSpace::Normal;
    Ui::TextOverflow textOverflow = TextOverflow::Clip;  // not inherited

    std::shared_ptr<const CustomProperties> custom;  // never null once resolved

    void Apply(const Declaration& d);
    friend bool operator==(const ResolvedStyle&, const ResolvedStyle&) = default;
    // Copies the inherited properties (and the custom properties) of a parent.
    void InheritFrom(const ResolvedStyle& parent);
    // True when the values that layout or text measurement read differ.
    bool LayoutDiffers(const ResolvedStyle& other) const;
    // True when a value children inherit differs.
    bool InheritedDiffers(const ResolvedStyle& other) const;
    // True when a value other than the transform and the opacity differs: the element's own
    // drawing may have to change, not only where and how faintly it is shown.
    bool DrawingDiffers(const ResolvedStyle& other) const;
};

// Value parsers of the dialect, shared by the sheet parser and typed custom-property reads.
// Each returns nullopt for text that is not a valid value.
namespace StyleParse {
std::optional<Color> ParseColor(std::string_view text);
std::optional<float> ParseNumber(std::string_view text);
std::optional<Length> ParseLength(std::string_view text, bool allowPercent = true);
// The declarations of one "property: value", expanding shorthands; an error message on failure.
std::variant<std::vector<Declaration>, std::string> ParseDeclaration(std::string_view name, std::string_view value);
}  // namespace StyleParse

}  // namespace Engine::Ui
