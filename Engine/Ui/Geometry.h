#pragma once
// Plain 2D value types of the UI toolkit. Lengths are in points (one point is the panel's scale
// factor in pixels); y points down.
#include <cmath>
#include <limits>

namespace Engine::Ui {

struct Vec2 {
    float x = 0;
    float y = 0;

    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2 a, Vec2 b) = default;
};

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Equality that counts two NaNs as equal, for values that are NaN until first computed.
inline bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    static constexpr Rect Unknown() { return {NaN, NaN, NaN, NaN}; }
    Vec2 Position() const { return {x, y}; }
    bool IsKnown() const { return !std::isnan(width) && !std::isnan(height); }
    // Half-open on the far edges, so two touching rectangles never both hold a point.
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool Same(const Rect& o) const {
        return SameFloat(x, o.x) && SameFloat(y, o.y) && SameFloat(width, o.width) && SameFloat(height, o.height);
    }
};

// Straight (not premultiplied) colour, components 0 to 1.
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;

    static constexpr Color Rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
    friend bool operator==(const Color&, const Color&) = default;
};

// Affine 2D transform: p' = (a*x + c*y + tx, b*x + d*y + ty).
struct Transform2D {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Transform2D Translation(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Transform2D Scaling(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Transform2D Rotation(float degrees) {
        const float r = degrees * 3.14159265358979f / 180.0f;
        const float cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }

    // Applies other first, then this.
    friend Transform2D operator*(const Transform2D& m, const Transform2D& o) {
        return {m.a * o.a + m.c * o.b,
                m.b * o.a + m.d * o.b,
                m.a * o.c + m.c * o.d,
                m.b * o.c + m.d * o.d,
                m.a * o.tx + m.c * o.ty + m.tx,
                m.b * o.tx + m.d * o.ty + m.ty};
    }

    // The inverse; a degenerate transform (a zero scale) maps everything to NaN, so nothing is hit.
    Transform2D Inverse() const {
        const float det = a * d - b * c;
        if (det == 0) return {NaN, NaN, NaN, NaN, NaN, NaN};
        const float id = 1.0f / det;
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
};

}  // namespace Engine::Ui
