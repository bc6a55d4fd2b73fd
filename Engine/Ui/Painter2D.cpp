/*
 * Turns paths into triangles with softened edges, appended to the caller's mesh. Lines, arcs and
 * curves are flattened into points_ as they are added, with subPaths_ marking the ranges, so Fill
 * and Stroke see only polygons and leave the path in place until BeginPath. Stroke first builds
 * the outline of the thick line as closed contours, then shares FillOutline with Fill. Solid
 * vertices are ringed by a fringe one pixel wide that fades to transparent, which is why lengths
 * are divided by pixelsPerPoint_. A lone full circle and a single convex contour skip the
 * tessellator.
 */
#include "Engine/Ui/Painter2D.h"

#include <algorithm>
#include <cmath>

#include "Engine/Ui/Tessellator.h"

namespace Engine::Ui {
namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float tolerancePixels = 0.25f;  // farthest a flattened curve strays from the true one
constexpr int maxSegments = 256;          // per curve, so huge radii stay bounded
constexpr float maxCoordinate = 1e6f;     // points; keeps every product finite in float
constexpr float maxFringeMiter = 4;       // fringe offsets at sharp corners, in fringe widths

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// With y down, positive means b lies clockwise of a on screen: (1, 0) and (0, 1) give 1.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float Length(Vec2 v) { return std::sqrt(Dot(v, v)); }
// A zero vector stays zero instead of becoming NaN.
Vec2 Normalized(Vec2 v) {
    const float len = Length(v);
    return len > 0 ? v * (1.0f / len) : Vec2{};
}
// The normal on the left of travel on screen (y down): (1, 0) gives (0, -1).
Vec2 LeftOf(Vec2 d) { return {d.y, -d.x}; }
Vec2 Neg(Vec2 v) { return {-v.x, -v.y}; }

bool Finite(float v) { return std::isfinite(v); }
bool Finite(Vec2 p) { return Finite(p.x) && Finite(p.y); }
// Callers turn away non-finite input first, because clamping does not remove NaN.
Vec2 Clamped(Vec2 p) {
    return {std::clamp(p.x, -maxCoordinate, maxCoordinate), std::clamp(p.y, -maxCoordinate, maxCoordinate)};
}

int SegmentsFor(double sweep, double radius, double tolerance) {
    // A chord spanning the angle step strays from its arc by radius * (1 - cos(step / 2)); solving
    // for the tolerance gives this. Radius 50 with tolerance 0.25 gives a step of about 0.2, so 32
    // segments for a full circle. A radius no larger than the tolerance would leave acos's useful
    // range, hence the fixed step. The cap of pi / 4 below means at least 8 segments per full
    // turn.
    const double step = tolerance < radius ? 2 * std::acos(1 - tolerance / radius) : pi / 2;
    const double n = std::ceil(std::abs(sweep) / std::min(step, pi / 4));
    return static_cast<int>(std::clamp(n, 1.0, double(maxSegments)));
}

// Sign changes of one coordinate of the edge directions around a closed polygon.
template <typename Coord>
int DirectionChanges(const Vec2* p, size_t n, Coord coord) {
    int first = 0, last = 0, changes = 0;
    for (size_t i = 0; i < n; ++i) {
        const float d = coord(p[(i + 1) % n]) - coord(p[i]);
        const int s = d > 0 ? 1 : d < 0 ? -1 : 0;
        if (s == 0) continue;
        if (first == 0) first = s;
        else if (s != last) ++changes;
        last = s;
    }
    // The polygon is closed, so the last direction is also compared with the first. For a square,
    // x goes right and then left: one change inside the loop and one here, 2 in all.
    if (first != 0 && last != first) ++changes;
    return changes;
}

// Convex and winding once: every turn the same way and each coordinate turning back at most twice
// (a star turns one way throughout, but winds twice).
bool IsConvex(const Vec2* p, size_t n) {
    if (n < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 e0 = p[i] - p[(i + n - 1) % n], e1 = p[(i + 1) % n] - p[i];
        const float c = Cross(e0, e1);
        // Turns that are tiny for the length of their edges are ignored, so that rounding in
        // nearly straight runs of flattened points does not count as a bend the other way. If no
        // turn is left, sign stays 0 and the shape is not convex.
        if (std::abs(c) <= 1e-6f * (Dot(e0, e0) + Dot(e1, e1))) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign == 0) sign = s;
        else if (s != sign) return false;
    }
    return sign != 0 && DirectionChanges(p, n, [](Vec2 v) { return v.x; }) <= 2 &&
           DirectionChanges(p, n, [](Vec2 v) { return v.y; }) <= 2;
}

// Positive for a contour that runs clockwise on screen: (0, 0), (1, 0), (1, 1), (0, 1) gives 1.
float SignedArea(const Vec2* p, size_t n) {
    float a = 0;
    for (size_t i = 0; i < n; ++i) a += Cross(p[i], p[(i + 1) % n]);
    return a * 0.5f;
}

// The inner and outer fringe points of a closed contour: each vertex moved half a fringe width
// along its corner's miter, inwards and outwards. outwardSign +1 when the region lies on the left
// in y-up terms (positive area), -1 for the other orientation.
void FringeRings(const Vec2* p, size_t n, float outwardSign, float halfFringe, Vec2* inner, Vec2* outer) {
    auto normal = [&](size_t i) {  // of the edge from p[i]
        const Vec2 d = Normalized(p[(i + 1) % n] - p[i]);
        return Vec2{d.y, -d.x} * outwardSign;
    };
    Vec2 previous = normal(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const Vec2 next = normal(i);
        const Vec2 mid = (previous + next) * 0.5f;
        const float d2 = Dot(mid, mid);
        // mid is the average of two unit normals, and dividing by its squared length puts the
        // moved point at the same distance from both edges. At a right angle, (0, -1) and (1, 0)
        // give mid (0.5, -0.5), d2 = 0.5 and miter (1, -1). Sharper corners are held to
        // maxFringeMiter.
        Vec2 miter = d2 > 1.0f / (maxFringeMiter * maxFringeMiter) ? mid * (1.0f / d2) : Normalized(mid) * maxFringeMiter;
        // The edges fold straight back, so the normals cancel and there is no miter direction; the
        // next edge's normal stands in.
        if (d2 == 0) miter = next;
        inner[i] = p[i] - miter * halfFringe;
        outer[i] = p[i] + miter * halfFringe;
        previous = next;
    }
}

// inner and outer are the first vertices of two rings of n points each, in matching order. Every
// edge becomes two triangles, and j wraps round to close the ring.
void AddFringe(std::vector<uint32_t>& indices, uint32_t inner, uint32_t outer, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = (i + 1) % n;
        indices.insert(indices.end(), {inner + i, outer + i, outer + j, inner + i, outer + j, inner + j});
    }
}

}  // namespace

// Red goes in the lowest byte and alpha in the highest, where callers test for zero to skip
// invisible drawing. Red 1 with alpha 0.5 packs to 0x80000080. NaN counts as 0, since rounding it
// to an integer has no defined result.
uint32_t PackPremultiplied(const Color& c) {
    auto unit = [](float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); };
    const float a = unit(c.a);
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return byte(unit(c.r) * a) | byte(unit(c.g) * a) << 8 | byte(unit(c.b) * a) << 16 | byte(a) << 24;
}

// A scale that is zero, negative or not finite falls back to 1, so later divisions by it hold. The
// flattening tolerance is a length in points: at 2 pixels per point it is 0.125.
Painter2D::Painter2D(Mesh2D& out, float pixelsPerPoint)
    : out_(out), pixelsPerPoint_(pixelsPerPoint > 0 && Finite(pixelsPerPoint) ? pixelsPerPoint : 1),
      tolerance_(tolerancePixels / pixelsPerPoint_) {}

// --- Paths ---------------------------------------------------------------------------------------

void Painter2D::BeginPath() {
    circle_.valid = false;
    points_.clear();
    subPaths_.clear();
    open_ = false;
    hasCurrent_ = false;
}

void Painter2D::MoveTo(Vec2 point) {
    // A call with a non-finite coordinate is ignored whole and leaves the path as it was; the
    // other path calls do the same.
    if (!Finite(point)) return;
    circle_.valid = false;
    point = Clamped(point);
    const auto at = static_cast<uint32_t>(points_.size());
    points_.push_back(point);
    // Ranges are half open. A MoveTo with nothing after it leaves a subpath of one point, which
    // Fill and Stroke both skip.
    subPaths_.push_back({at, at + 1, false});
    open_ = true;
    hasCurrent_ = true;
    current_ = start_ = point;
}

// After ClosePath the next segment starts from the closed subpath's first point, in a subpath of
// its own, so that the closed one gains no points.
void Painter2D::EnsureSubPath() {
    if (open_) return;
    const auto at = static_cast<uint32_t>(points_.size());
    points_.push_back(current_);
    subPaths_.push_back({at, at + 1, false});
    open_ = true;
    start_ = current_;
}

// Within a thousandth of a pixel on each axis.
bool Painter2D::Coincide(Vec2 a, Vec2 b) const {
    const float epsilon = 1e-3f / pixelsPerPoint_;
    return std::abs(a.x - b.x) <= epsilon && std::abs(a.y - b.y) <= epsilon;
}

void Painter2D::AddPoint(Vec2 p) {
    p = Clamped(p);
    // Moves even when the point is then dropped, so the next segment starts from the exact
    // position. Later points are compared with the last one kept, so many tiny steps still add up
    // to a point. A subpath must be open here.
    current_ = p;
    if (Coincide(p, points_.back())) return;
    points_.push_back(p);
    subPaths_.back().end = static_cast<uint32_t>(points_.size());
}

void Painter2D::LineTo(Vec2 point) {
    if (!Finite(point)) return;
    circle_.valid = false;
    if (!hasCurrent_) return MoveTo(point);
    EnsureSubPath();
    AddPoint(point);
}

void Painter2D::BezierCurveTo(Vec2 c1, Vec2 c2, Vec2 end) {
    if (!Finite(c1) || !Finite(c2) || !Finite(end)) return;
    circle_.valid = false;
    // With no current point the curve starts at its first control point.
    if (!hasCurrent_) MoveTo(c1);
    EnsureSubPath();
    c1 = Clamped(c1);
    c2 = Clamped(c2);
    end = Clamped(end);
    const Vec2 p0 = current_;
    // Wang's bound on the segments that keep the polyline within the tolerance.
    const float dd = std::max(Length(p0 - c1 * 2 + c2), Length(c1 - c2 * 2 + end));
    // A dd of 12 with tolerance 0.25 gives sqrt(36), so 6 segments; evenly spaced points on a line
    // give dd = 0 and a single segment. Past maxSegments the tolerance no longer holds.
    const double n = std::ceil(std::sqrt(0.75 * double(dd) / double(tolerance_)));
    const int segments = static_cast<int>(std::clamp(n, 1.0, double(maxSegments)));
    for (int i = 1; i <= segments; ++i) {
        const float t = float(i) / float(segments), u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        AddPoint({a * p0.x + b * c1.x + c * c2.x + d * end.x, a * p0.y + b * c1.y + c * c2.y + d * end.y});
    }
}

void Painter2D::Arc(Vec2 center, float radius, float startAngle, float endAngle, ArcDirection direction) {
    if (!Finite(center) || !Finite(radius) || !Finite(startAngle) || !Finite(endAngle) || radius < 0) return;
    center = Clamped(center);
    const double r = std::min(double(radius), double(maxCoordinate));
    const double a0 = double(startAngle) * pi / 180, a1 = double(endAngle) * pi / 180;
    // How far to turn in the asked direction: a full turn or more is the circle, less wraps.
    double sweep = direction == ArcDirection::Clockwise ? a1 - a0 : a0 - a1;
    if (sweep >= 2 * pi) {
        sweep = 2 * pi;
    } else if (sweep < 0) {
        sweep = std::fmod(sweep, 2 * pi);
        if (sweep < 0) sweep += 2 * pi;
    }
    if (direction == ArcDirection::CounterClockwise) sweep = -sweep;

    // Read before the first point goes in: the circle shortcut holds only if this arc is the whole
    // path. MoveTo, LineTo and BezierCurveTo withdraw it again, while ClosePath leaves it in
    // place.
    const bool alone = points_.empty();
    const Vec2 first{float(center.x + r * std::cos(a0)), float(center.y + r * std::sin(a0))};
    if (hasCurrent_) LineTo(first);
    else MoveTo(first);
    if (r == 0 || sweep == 0) return;
    const int n = SegmentsFor(sweep, r, tolerance_);
    // Rotating by a fixed step: two trigonometric calls per arc, not per point.
    const double step = sweep / n, cs = std::cos(step), sn = std::sin(step);
    double x = std::cos(a0), y = std::sin(a0);
    for (int i = 1; i < n; ++i) {
        const double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
        AddPoint({float(center.x + r * x), float(center.y + r * y)});
    }
    // Worked out afresh, not by rotation, so built-up rounding does not move the end; a full
    // circle's last point then coincides with its first and Fill can drop it.
    AddPoint({float(center.x + r * std::cos(a0 + sweep)), float(center.y + r * std::sin(a0 + sweep))});
    if (alone && std::abs(sweep) == 2 * pi && n >= 8) circle_ = {true, center, float(r)};
}

void Painter2D::ClosePath() {
    if (!open_) return;
    subPaths_.back().closed = true;
    open_ = false;
    current_ = start_;
}

// --- Fill ----------------------------------------------------------------------------------------

void Painter2D::Fill() {
    const uint32_t color = PackPremultiplied(fillColor);
    if ((color >> 24) == 0) return;
    if (circle_.valid && subPaths_.size() == 1) return FillCircle(color);
    outlineContours_.clear();
    for (const SubPath& s : subPaths_) {
        uint32_t end = s.end;
        // Every subpath is closed for filling; a last point on the first adds no edge.
        if (end - s.begin > 1 && Coincide(points_[s.begin], points_[end - 1])) --end;
        // Fewer than three points enclose no area.
        if (end - s.begin >= 3) outlineContours_.push_back({s.begin, end, true});
    }
    FillOutline(points_, outlineContours_, color);
}

// A regular polygon needs no convexity test, area or corner miters: its fringe rings are the
// same polygon scaled about the centre.
void Painter2D::FillCircle(uint32_t color) {
    const SubPath& s = subPaths_[0];
    uint32_t n = s.end - s.begin;
    const Vec2* p = &points_[s.begin];
    if (n > 1 && Coincide(p[0], p[n - 1])) --n;
    if (n < 3) return;
    const Vec2 c = circle_.centre;
    const float r = circle_.radius;
    // The middle of an edge lies nearer the centre than its ends by cos(pi / n), so vertices must
    // move further for the edges to move half a pixel. With n = 8 at 1 pixel per point that is
    // 0.541.
    const float offset = 0.5f / pixelsPerPoint_ / std::cos(float(pi) / float(n));
    // Held at 0 so that the inner ring of a tiny circle shrinks to the centre instead of turning
    // inside out. The radius is above 0 because Arc returns early for 0.
    const float in = std::max(0.0f, (r - offset) / r), out = (r + offset) / r;
    auto& v = out_.vertices;
    const auto base = static_cast<uint32_t>(v.size());
    v.resize(v.size() + 2 * size_t(n));
    Mesh2D::Vertex* inner = &v[base];
    Mesh2D::Vertex* outer = inner + n;
    for (uint32_t i = 0; i < n; ++i) {
        const Vec2 d = p[i] - c;
        inner[i] = {c + d * in, color};
        outer[i] = {c + d * out, 0};
    }
    auto& idx = out_.indices;
    const size_t at = idx.size();
    // Sized exactly for n - 2 fan triangles and two fringe triangles per edge: 18 + 48 = 66
    // indices for n = 8. The two loops below must fill all of it.
    idx.resize(at + 3 * size_t(n - 2) + 6 * size_t(n));
    uint32_t* w = &idx[at];
    for (uint32_t i = 1; i + 1 < n; ++i, w += 3) {
        w[0] = base;
        w[1] = base + i;
        w[2] = base + i + 1;
    }
    for (uint32_t i = 0; i < n; ++i, w += 6) {
        const uint32_t j = i + 1 == n ? 0 : i + 1;
        const uint32_t o = base + n;
        w[0] = base + i;
        w[1] = o + i;
        w[2] = o + j;
        w[3] = base + i;
        w[4] = o + j;
        w[5] = base + j;
    }
}

void Painter2D::FillOutline(const std::vector<Vec2>& points, const std::vector<SubPath>& contours, uint32_t color) {
    if (contours.empty()) return;
    const float halfFringe = 0.5f / pixelsPerPoint_;
    auto& v = out_.vertices;
    auto& idx = out_.indices;

    if (contours.size() == 1 && IsConvex(&points[contours[0].begin], contours[0].end - contours[0].begin)) {
        const Vec2* p = &points[contours[0].begin];
        const auto n = contours[0].end - contours[0].begin;
        const auto base = static_cast<uint32_t>(v.size());
        v.resize(v.size() + 2 * size_t(n));
        static std::vector<Vec2> rings;  // scratch; the toolkit runs on the main thread
        rings.resize(2 * size_t(n));
        // A contour may run either way round, so the area's sign tells which side is outside.
        FringeRings(p, n, SignedArea(p, n) >= 0 ? 1.0f : -1.0f, halfFringe, rings.data(), rings.data() + n);
        for (uint32_t i = 0; i < n; ++i) {
            v[base + i] = {rings[i], color};
            v[base + n + i] = {rings[n + i], 0};
        }
        for (uint32_t i = 1; i + 1 < n; ++i) idx.insert(idx.end(), {base, base + i, base + i + 1});
        AddFringe(idx, base, base + n, n);
        return;
    }

    // The filled region's own outline, free of crossings, then its inner fringe ring triangulated.
    static std::vector<Vec2> boundary, inner, outer;  // scratch, as above
    static std::vector<Tessellator::Contour> input, loops;
    static std::vector<uint32_t> triangles;
    input.clear();
    for (const SubPath& c : contours) input.push_back({c.begin, c.end});
    Tessellator& tess = Tessellator::Shared();
    if (!tess.Outline(points, input, boundary, loops) || loops.empty()) return;
    // Both rings use the boundary's numbering, so the ranges in loops fit all three arrays.
    inner.resize(boundary.size());
    outer.resize(boundary.size());
    // The sign is fixed here, unlike in the convex case, so this relies on Outline keeping the
    // region on the same side of every loop, holes included.
    for (const auto& loop : loops)
        FringeRings(&boundary[loop.begin], loop.end - loop.begin, 1.0f, halfFringe, &inner[loop.begin], &outer[loop.begin]);
    triangles.clear();
    const size_t ringSize = inner.size();
    // Nothing has been added to the mesh yet, so a failure leaves it as it was.
    if (!tess.Triangulate(inner, loops, triangles)) return;

    const auto base = static_cast<uint32_t>(v.size());
    for (const Vec2& p : inner) v.push_back({p, color});
    const auto outerBase = static_cast<uint32_t>(v.size());
    for (size_t i = 0; i < ringSize; ++i) v.push_back({outer[i], 0});
    for (uint32_t t : triangles) idx.push_back(base + t);
    for (const auto& loop : loops) AddFringe(idx, base + loop.begin, outerBase + loop.begin, loop.end - loop.begin);
}

// --- Stroke --------------------------------------------------------------------------------------

void Painter2D::Stroke() {
    if (!(lineWidth > 0) || !Finite(lineWidth)) return;
    Color color = strokeColor;
    float width = std::min(lineWidth, maxCoordinate);
    // Lines thinner than a pixel are drawn one pixel wide and as much fainter.
    if (width * pixelsPerPoint_ < 1) {
        // A line of 0.25 points at 2 pixels per point covers half a pixel: it is drawn 0.5 points
        // wide with half the alpha.
        color.a *= width * pixelsPerPoint_;
        width = 1 / pixelsPerPoint_;
    }
    const uint32_t packed = PackPremultiplied(color);
    if ((packed >> 24) == 0) return;
    const float hw = width / 2;
    const float epsilon = 1e-3f / pixelsPerPoint_;

    outline_.clear();
    outlineContours_.clear();
    auto beginContour = [&] {
        const auto at = static_cast<uint32_t>(outline_.size());
        outlineContours_.push_back({at, at, true});
    };
    auto push = [&](Vec2 p) {
        SubPath& c = outlineContours_.back();
        if (c.end > c.begin && Coincide(p, outline_.back())) return;
        outline_.push_back(p);
        c.end = static_cast<uint32_t>(outline_.size());
    };
    auto endContour = [&] {
        SubPath& c = outlineContours_.back();
        // The repeated last point stays in outline_ but outside every contour's range. A contour
        // left with fewer than three points is taken back entirely.
        if (c.end - c.begin > 1 && Coincide(outline_[c.begin], outline_.back())) c.end--;
        if (c.end - c.begin < 3) {
            outline_.resize(c.begin);
            outlineContours_.pop_back();
        }
    };
    // Points around p from p + from * hw to p + to * hw, turning the way that passes via; the two
    // ends themselves are left to the caller.
    auto arcAround = [&](Vec2 p, Vec2 from, Vec2 to, Vec2 via) {
        // via settles which way to turn, as a half turn has no sign of its own. For the cap of a
        // line going right, from is (0, -1), to is (0, 1) and via is (1, 0): the cross product is
        // 1 and the angle is pi, clockwise over the tip.
        const double direction = Cross(from, via) >= 0 ? 1 : -1;
        double angle = std::atan2(double(Cross(from, to)), double(Dot(from, to))) * direction;
        if (angle < 0) angle += 2 * pi;
        const int n = SegmentsFor(angle, hw, tolerance_);
        const double step = angle / n * direction, cs = std::cos(step), sn = std::sin(step);
        double x = from.x, y = from.y;
        for (int i = 1; i < n; ++i) {
            const double nx = x * cs - y * sn;
            y = x * sn + y * cs;
            x = nx;
            push({float(p.x + hw * x), float(p.y + hw * y)});
        }
    };
    // The points of the side on the left of travel at vertex p, coming in along a, leaving along b.
    auto join = [&](Vec2 p, Vec2 a, Vec2 b) {
        const Vec2 la = LeftOf(a), lb = LeftOf(b);
        const float cr = Cross(a, b), dt = Dot(a, b);
        const bool straight = std::abs(cr) < 1e-6f;
        if (straight && dt > 0) return push(p + la * hw);
        // A right turn on screen puts the left side outside the turn; a reversal has two outsides.
        if (!straight && cr < 0) {
            // This is the inner side of the bend. Going through p itself can make the outline
            // cross over near the corner; FillOutline resolves such crossings.
            push(p + la * hw);
            push(p);
            push(p + lb * hw);
            return;
        }
        // The cosine of half the turning angle; a miter is 1 / cosHalf half-widths long. A right
        // angle has dt = 0 and cosHalf 0.707, so it needs a miterLimit of about 1.414. Beyond the
        // limit, and for a full reversal, the two pushes below leave a bevel.
        const float cosHalf = std::sqrt(std::max(0.0f, (1 + dt) / 2));
        if (lineJoin == LineJoin::Miter && cosHalf > 1e-6f && cosHalf * miterLimit >= 1)
            return push(p + Normalized(la + lb) * (hw / cosHalf));
        push(p + la * hw);
        if (lineJoin == LineJoin::Round) arcAround(p, la, lb, straight ? a : Normalized(la + lb));
        push(p + lb * hw);
    };

    for (const SubPath& s : subPaths_) {
        const Vec2* p = &points_[s.begin];
        size_t n = s.end - s.begin;
        if (s.closed && n > 2 && Length(p[n - 1] - p[0]) <= epsilon) --n;
        if (n < 2) continue;
        // A closed subpath of only two points encloses nothing and is stroked as an open line with
        // caps.
        const bool closed = s.closed && n >= 3;
        const size_t edges = closed ? n : n - 1;
        auto dir = [&](size_t i) { return Normalized(p[(i + 1) % n] - p[i]); };

        if (closed) {
            beginContour();
            for (size_t i = 0; i < n; ++i) join(p[i], dir((i + n - 1) % n), dir(i));
            endContour();
            beginContour();
            // The other side is walked backwards with reversed directions, so join again works on
            // the left of travel. The two contours run opposite ways and bound a ring.
            for (size_t i = n; i-- > 0;) join(p[i], Neg(dir(i)), Neg(dir((i + n - 1) % n)));
            endContour();
            continue;
        }
        const Vec2 first = dir(0), last = dir(edges - 1);
        beginContour();
        push(p[0] + LeftOf(first) * hw);
        for (size_t i = 1; i + 1 < n; ++i) join(p[i], dir(i - 1), dir(i));
        push(p[n - 1] + LeftOf(last) * hw);
        // Without a round cap, the pushes before and after this line connect straight across,
        // ending the stroke flush with its last point.
        if (lineCap == LineCap::Round) arcAround(p[n - 1], LeftOf(last), Neg(LeftOf(last)), last);
        push(p[n - 1] - LeftOf(last) * hw);
        // Visits the inner vertices from n - 2 down to 1: 2 and 1 for n = 4, and none for n = 2.
        for (size_t i = n - 1; i-- > 1;) join(p[i], Neg(dir(i)), Neg(dir(i - 1)));
        push(p[0] - LeftOf(first) * hw);
        if (lineCap == LineCap::Round) arcAround(p[0], Neg(LeftOf(first)), LeftOf(first), Neg(first));
        endContour();
    }
    // All subpaths are filled in one call, so a translucent stroke is not painted twice where it
    // crosses itself.
    FillOutline(outline_, outlineContours_, packed);
}

}  // namespace Engine::Ui
