#pragma once
// The vector painter of an element's paint callback. Paths of lines, cubic curves and circular
// arcs in the element's local points (y down) are filled with the non-zero rule or stroked, and
// every Fill and Stroke is tessellated at once into triangles with a one-pixel anti-aliasing
// fringe at the resolution the element is painted at: convex outlines directly, the others
// through the GLU tessellator. Angles are in degrees from +x towards +y, so clockwise on screen.
// Canvas semantics otherwise: the path stays until BeginPath, a line or arc without a current
// point starts a subpath, Fill closes every subpath, Stroke leaves open ones open.
#include <cstdint>
#include <vector>

#include "Engine/Ui/Geometry.h"

namespace Engine::Ui {

enum class LineCap : uint8_t { Butt, Round };
enum class LineJoin : uint8_t { Miter, Bevel, Round };
enum class ArcDirection : uint8_t { Clockwise, CounterClockwise };

// Premultiplied RGBA8, red in the lowest byte.
uint32_t PackPremultiplied(const Color& color);

// Triangles in an element's local points with premultiplied colours.
struct Mesh2D {
    struct Vertex {
        Vec2 position;
        uint32_t color;
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    void Clear() {
        vertices.clear();
        indices.clear();
    }
};

class Painter2D {
public:
    // Appends to out. pixelsPerPoint sets the fringe width (one pixel) and how finely curves are
    // cut (a quarter of a pixel at most away from the true curve).
    explicit Painter2D(Mesh2D& out, float pixelsPerPoint = 1);
    Painter2D(const Painter2D&) = delete;
    Painter2D& operator=(const Painter2D&) = delete;

    Color fillColor = Color::Rgba(0, 0, 0, 1);
    Color strokeColor = Color::Rgba(0, 0, 0, 1);
    float lineWidth = 1;
    LineCap lineCap = LineCap::Butt;
    LineJoin lineJoin = LineJoin::Miter;
    // Longest miter, in line widths, before a miter join falls back to a bevel.
    float miterLimit = 10;

    void BeginPath();
    void MoveTo(Vec2 point);
    void LineTo(Vec2 point);
    void BezierCurveTo(Vec2 control1, Vec2 control2, Vec2 end);
    // A circular arc; joined to the current point by a line. An arc of 360 degrees or more in its
    // direction is the whole circle.
    void Arc(Vec2 center, float radius, float startAngle, float endAngle,
             ArcDirection direction = ArcDirection::Clockwise);
    // Closes the current subpath; the next line starts a new one at its first point.
    void ClosePath();

    void Fill();
    void Stroke();

    float PixelsPerPoint() const { return pixelsPerPoint_; }

private:
    struct SubPath {
        uint32_t begin, end;  // into points_
        bool closed;
    };

    void EnsureSubPath();
    // Points closer than a thousandth of a pixel on both axes count as one.
    bool Coincide(Vec2 a, Vec2 b) const;
    void AddPoint(Vec2 p);
    void FillOutline(const std::vector<Vec2>& points, const std::vector<SubPath>& contours, uint32_t color);
    void FillCircle(uint32_t color);

    Mesh2D& out_;
    float pixelsPerPoint_;
    float tolerance_;  // points
    std::vector<Vec2> points_;
    std::vector<SubPath> subPaths_;
    bool open_ = false;       // the last subpath takes more points
    bool hasCurrent_ = false;  // a current point exists
    Vec2 current_;
    Vec2 start_;  // of the current subpath
    // Set while the path is one whole circle and nothing else, which fills without any tests.
    struct {
        bool valid = false;
        Vec2 centre;
        float radius = 0;
    } circle_;
    // Scratch, kept to avoid allocating per shape.
    std::vector<Vec2> outline_;
    std::vector<SubPath> outlineContours_;
};

}  // namespace Engine::Ui
