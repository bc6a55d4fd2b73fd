// Painting a panel: each element's kept drawing (repainted when it asked to be), its box from its
// style, and the glyphs of its text, gathered in tree order into one draw list in pixels, under
// the clipping of overflow-hidden ancestors and faded by their opacity.
#include <algorithm>
#include <cmath>
#include <exception>

#include "Engine/Core/Log.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/Element.h"
#include "Engine/Ui/GlyphAtlas.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Ui {

// --- PaintContext --------------------------------------------------------------------------------

PaintContext::PaintContext(Element& target, VisualContent& content, float pixelsPerPoint)
    : target_(target), content_(content), painter_(content.mesh, pixelsPerPoint),
      meshMark_(static_cast<uint32_t>(content.mesh.indices.size())) {}

Rect PaintContext::ContentRect() const { return target_.ContentRect(); }

// Painter() hands out the painter directly, so the mesh grows unseen, and only this call turns the
// indices added since meshMark_ into a run. It must come before glyphs are added and once at the
// end. A mesh run that already ends at the mark is extended: 30 indices, a fully transparent
// DrawText, then 18 more give one run from 0 to 48.
void PaintContext::CloseMeshRun() {
    const auto end = static_cast<uint32_t>(content_.mesh.indices.size());
    if (end == meshMark_) return;
    auto& runs = content_.runs;
    if (!runs.empty() && !runs.back().glyphs && runs.back().end == meshMark_) runs.back().end = end;
    else runs.push_back({false, meshMark_, end});
    meshMark_ = end;
}

void PaintContext::DrawText(const TextLayout& text, Vec2 origin, float width, TextAlign align, const Color& color) {
    // Shapes drawn so far must be closed off before a glyph is added; otherwise their run would be
    // recorded after the text and painted over it.
    CloseMeshRun();
    const uint32_t packed = PackPremultiplied(color);
    if ((packed >> 24) == 0) return;
    const auto begin = static_cast<uint32_t>(content_.glyphs.size());
    for (const TextLine& line : text.lines) {
        float room = width - line.width;
        // An infinite or NaN width gives no room to share out, so the line starts at origin.x
        // whatever the alignment. Otherwise, with width 100 and a line of 60, room is 40: centred
        // text moves by 20, right-aligned text by 40. A line wider than width has negative room
        // and sticks out to the left when centred or right-aligned.
        if (!std::isfinite(room)) room = 0;
        const float x = origin.x + (align == TextAlign::Center ? room * 0.5f : align == TextAlign::Right ? room : 0);
        const float y = origin.y + line.baseline;
        for (const GlyphRun& run : line.runs)
            for (const PositionedGlyph& g : run.glyphs)
                content_.glyphs.push_back({run.face, g.glyph, {x + g.x, y + g.y}, text.fontSize, packed});
    }
    const auto end = static_cast<uint32_t>(content_.glyphs.size());
    if (end == begin) return;
    auto& runs = content_.runs;
    // Two texts with no shape between them share a run. Any shape between them would have become
    // the last run in CloseMeshRun, so the test fails and the order is kept.
    if (!runs.empty() && runs.back().glyphs && runs.back().end == begin) runs.back().end = end;
    else runs.push_back({true, begin, end});
}

void PaintContext::Finish() {
    CloseMeshRun();
    // The box starts inside out, so the first point sets all four sides; if nothing was drawn, x0
    // stays above x1 and the bounds become an empty rectangle.
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    auto grow = [&](float ax, float ay, float bx, float by) {
        x0 = std::min(x0, ax);
        y0 = std::min(y0, ay);
        x1 = std::max(x1, bx);
        y1 = std::max(y1, by);
    };
    for (const auto& v : content_.mesh.vertices) grow(v.position.x, v.position.y, v.position.x, v.position.y);
    // Ink stays within a generous box around the pen.
    for (const auto& g : content_.glyphs)
        grow(g.pen.x - g.fontSize, g.pen.y - 1.5f * g.fontSize, g.pen.x + 2 * g.fontSize, g.pen.y + g.fontSize);
    content_.bounds = x0 <= x1 ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

// --- The panel's draw list -----------------------------------------------------------------------

namespace {

// A repainted drawing is kept while the resolution it is seen at stays within this factor.
constexpr float repaintScaleFactor = 1.25f;

// Clips that do not meet give a width or height of 0, never a negative one; Visit relies on that
// to stop at an empty clip.
ClipRect Intersect(const ClipRect& a, const ClipRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

// The pixel box around a local rectangle under m: x0, y0, x1, y1.
std::array<float, 4> PixelBounds(const Transform2D& m, const Rect& r) {
    // All four corners are needed, since under rotation or mirroring any of them can be the
    // outermost one.
    const Vec2 c[] = {m.Apply({r.x, r.y}), m.Apply({r.x + r.width, r.y}), m.Apply({r.x, r.y + r.height}),
                      m.Apply({r.x + r.width, r.y + r.height})};
    std::array<float, 4> b{c[0].x, c[0].y, c[0].x, c[0].y};
    for (const Vec2& p : c) b = {std::min(b[0], p.x), std::min(b[1], p.y), std::max(b[2], p.x), std::max(b[3], p.y)};
    return b;
}

// A box that only touches the clip's edge does not count, and neither does one with a NaN side, as
// every comparison with it is false.
bool Overlaps(const ClipRect& clip, const std::array<float, 4>& b) {
    return b[2] > float(clip.x) && b[0] < float(clip.x + clip.width) && b[3] > float(clip.y) &&
           b[1] < float(clip.y + clip.height);
}

// The colour is premultiplied, so all four channels scale alike: 0xFFFFFFFF at 0.5 becomes
// 0x80808080. Opacities of 1 and above return early, so a channel cannot spill into its
// neighbour's bits.
uint32_t Fade(uint32_t color, float opacity) {
    if (opacity >= 1) return color;
    auto channel = [&](int shift) {
        return static_cast<uint32_t>(std::lround(float((color >> shift) & 255u) * opacity)) << shift;
    };
    return channel(0) | channel(8) | channel(16) | channel(24);
}

}  // namespace

// Gathers one draw list by walking the tree depth first, each element's box and content going in
// before its children so that they lie beneath them. Build makes a new painter for each attempt,
// and with it reads white_ from the atlas again.
class PanelPainter {
public:
    static void Build(Panel& panel, DrawList& list);

private:
    PanelPainter(DrawList& list, GlyphAtlas& atlas) : list_(list), atlas_(atlas), white_(atlas.WhiteUv()) {}

    // The transform, opacity and clip are those gathered from the ancestors; the clip is in
    // pixels, and parent maps the parent's points to pixels.
    void Visit(Element& e, const Transform2D& parent, float opacity, const ClipRect& clip);
    VisualContent& Repaint(Element& e, float pixelsPerPoint);
    void AddBox(const Element& e, const Transform2D& m, float opacity, const ClipRect& clip);
    void AddMesh(const VisualContent& v, const VisualContent::Run& run, uint32_t base, const ClipRect& clip);
    void AddGlyphs(const VisualContent& v, const VisualContent::Run& run, const Transform2D& m, float opacity,
                   float pixelsPerPoint, const ClipRect& clip);

    DrawList& list_;
    GlyphAtlas& atlas_;
    Vec2 white_;
};

void PanelPainter::Build(Panel& panel, DrawList& list) {
    GlyphAtlas& atlas = GlyphAtlas::Shared();
    panel.paintDirty_ = false;  // requests made while painting wait for the next Paint
    const ClipRect target{0, 0, int(std::lround(panel.pixelSize_.x)), int(std::lround(panel.pixelSize_.y))};
    // At most three attempts. When the atlas fills up in either of the first two, it is reset and
    // the list is built again from nothing, because its quads hold atlas coordinates from before
    // the reset. The drawings kept in the elements survive this: they name glyphs by face and
    // number, not by place in the atlas.
    for (int attempt = 0;; ++attempt) {
        list.Clear();
        list.atlas = atlas.Texture();
        list.size = panel.pixelSize_;
        PanelPainter painter(list, atlas);
        painter.Visit(*panel.root_, Transform2D::Scaling({panel.scale_, panel.scale_}), 1, target);
        if (!atlas.Full()) break;
        if (attempt == 2) {
            Log::Warning("The glyph atlas is full; some text is not drawn.");
            break;
        }
        atlas.Reset(true);
    }
    panel.paintedScale_ = panel.scale_;
    panel.paintedSize_ = panel.pixelSize_;
    // Taken after the loop, so that resets made by this build do not look like a change to the
    // next Paint.
    panel.paintedAtlas_ = atlas.Generation();
}

void PanelPainter::Visit(Element& e, const Transform2D& parent, float opacity, const ClipRect& clip) {
    const ResolvedStyle& s = e.resolved_;
    // Returning here, as at the opacity and scale tests below, leaves out the whole subtree and
    // not just this element.
    if (s.display == Display::None || !e.layout_.IsKnown()) return;
    opacity *= s.opacity;
    // Written as a negation so that NaN stops here too.
    if (!(opacity > 0)) return;
    const Transform2D m = parent * e.LocalTransform();
    // The square root of the area scale, which rotation leaves alone and abs keeps usable under
    // mirroring. Scales of 2 and 8 on the two axes give 4. A transform that flattens the element
    // gives 0, and nothing of it is drawn.
    const float pixelsPerPoint = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
    if (!(pixelsPerPoint > 0) || !std::isfinite(pixelsPerPoint)) return;

    ClipRect inner = clip;
    if (s.overflow == Overflow::Hidden) {
        const Rect padding{e.border_[0], e.border_[1], e.layout_.width - e.border_[0] - e.border_[2],
                           e.layout_.height - e.border_[1] - e.border_[3]};
        const auto b = PixelBounds(m, padding);
        // Rounded outwards so that partly covered pixels stay: 10.3 to 20.2 becomes x 10 with
        // width 11. A rotated element clips to the upright box around it, not to its own slanted
        // edges.
        const int x0 = int(std::floor(b[0])), y0 = int(std::floor(b[1]));
        inner = Intersect(clip, {x0, y0, int(std::ceil(b[2])) - x0, int(std::ceil(b[3])) - y0});
    }
    // Only the element's own box and content depend on visibility; the children are still visited
    // and judged by their own style. A repaint request on a hidden element stays pending.
    if (s.visibility == Visibility::Visible) {
        // Uses the ancestors' clip, not inner: the element's border lies outside its padding box
        // and would be cut off.
        AddBox(e, m, opacity, clip);
        VisualContent* v = e.visual_.get();
        // A drawing painted at 2 pixels per point is kept from about 1.6 up to 2.5, and painted
        // again beyond either end.
        if (e.repaintRequested_ || !v || pixelsPerPoint > v->pixelsPerPoint * repaintScaleFactor ||
            pixelsPerPoint * repaintScaleFactor < v->pixelsPerPoint)
            v = &Repaint(e, pixelsPerPoint);
        if (!v->runs.empty() && Overlaps(inner, PixelBounds(m, v->bounds))) {
            uint32_t meshBase = UINT32_MAX;  // every mesh vertex goes in once, at the first mesh run
            for (const auto& run : v->runs) {
                if (run.glyphs) {
                    AddGlyphs(*v, run, m, opacity, pixelsPerPoint, inner);
                    continue;
                }
                if (meshBase == UINT32_MAX) {
                    meshBase = static_cast<uint32_t>(list_.vertices.size());
                    list_.vertices.resize(meshBase + v->mesh.vertices.size());
                    UiVertex* out = list_.vertices.data() + meshBase;
                    const bool opaque = opacity >= 1;
                    for (const auto& src : v->mesh.vertices)
                        *out++ = {m.Apply(src.position), white_, opaque ? src.color : Fade(src.color, opacity)};
                }
                AddMesh(*v, run, meshBase, inner);
            }
        }
    }
    // Tested only after the element itself is drawn, since an empty padding box hides the children
    // but not the border.
    if (inner.width <= 0 || inner.height <= 0) return;
    // By index, holding each child: a paint callback that changes the tree must not break the walk.
    for (size_t i = 0; i < e.children_.size(); ++i) {
        const std::shared_ptr<Element> child = e.children_[i];
        Visit(*child, m, opacity, inner);
    }
}

VisualContent& PanelPainter::Repaint(Element& e, float pixelsPerPoint) {
    if (!e.visual_) e.visual_ = std::make_unique<VisualContent>();
    VisualContent& v = *e.visual_;
    v.mesh.Clear();
    v.glyphs.clear();
    v.runs.clear();
    v.pixelsPerPoint = pixelsPerPoint;
    // Cleared before the callbacks run, so a request they make is still there for the next walk.
    e.repaintRequested_ = false;
    PaintContext context(e, v, pixelsPerPoint);
    // A throw is logged and what was drawn before it is kept. Finish has to run in either case, or
    // the runs and bounds would not match the mesh and glyphs.
    try {
        e.DrawContent(context);
        if (e.paint_) e.paint_->Raise(context);
    } catch (...) {
        Log::Exception("Painting an element failed: ", std::current_exception());
    }
    context.Finish();
    return v;
}

void PanelPainter::AddBox(const Element& e, const Transform2D& m, float opacity, const ClipRect& clip) {
    const ResolvedStyle& s = e.resolved_;
    const float w = e.layout_.width, h = e.layout_.height;
    BoxInstance b{};
    b.fill = Fade(PackPremultiplied(s.backgroundColor), opacity);
    const Color* colors[] = {&s.borderLeftColor, &s.borderTopColor, &s.borderRightColor, &s.borderBottomColor};
    const float widths[] = {s.borderLeftWidth, s.borderTopWidth, s.borderRightWidth, s.borderBottomWidth};
    bool visible = (b.fill >> 24) != 0 || s.backgroundImage;
    for (int i = 0; i < 4; ++i) {
        b.borderColors[i] = Fade(PackPremultiplied(*colors[i]), opacity);
        b.borders[i] = widths[i];
        visible = visible || (widths[i] > 0 && (b.borderColors[i] >> 24) != 0);
    }
    if (!visible || !(w > 0) || !(h > 0) || !Overlaps(clip, PixelBounds(m, {0, 0, w, h}))) return;
    // Radii that do not fit shrink together, as the sheets' border-radius does.
    float r[] = {s.borderTopLeftRadius, s.borderTopRightRadius, s.borderBottomRightRadius, s.borderBottomLeftRadius};
    float f = 1;
    // With width 100 and two top radii of 80, the sum of 160 gives f = 0.625 and radii of 50. The
    // smallest factor of the four sides applies to every corner.
    auto fit = [&](float side, float sum) {
        if (sum > side) f = std::min(f, side / sum);
    };
    fit(w, r[0] + r[1]);
    fit(w, r[3] + r[2]);
    fit(h, r[0] + r[3]);
    fit(h, r[1] + r[2]);
    for (int i = 0; i < 4; ++i) b.radii[i] = r[i] * f;
    b.rect[2] = w;
    b.rect[3] = h;
    b.transform[0] = m.a;
    b.transform[1] = m.b;
    b.transform[2] = m.c;
    b.transform[3] = m.d;
    b.translation[0] = m.tx;
    b.translation[1] = m.ty;
    b.image = s.backgroundImage ? 1.0f : 0.0f;
    // A style may ask for more than 1; capping it here matches Fade, which treats such values as
    // opaque.
    b.imageOpacity = std::min(opacity, 1.0f);
    list_.AddBox(clip, b, s.backgroundImage);
}

// Visit must have put the drawing's vertices at base already. Each index is shifted by it, so
// index 7 with base 400 becomes 407.
void PanelPainter::AddMesh(const VisualContent& v, const VisualContent::Run& run, uint32_t base, const ClipRect& clip) {
    const auto first = static_cast<uint32_t>(list_.indices.size());
    list_.indices.resize(first + size_t(run.end - run.begin));
    uint32_t* out = list_.indices.data() + first;
    const uint32_t* in = v.mesh.indices.data();
    for (uint32_t i = run.begin; i < run.end; ++i) *out++ = base + in[i];
    list_.AddTriangles(clip, first, run.end - run.begin);
}

void PanelPainter::AddGlyphs(const VisualContent& v, const VisualContent::Run& run, const Transform2D& m,
                             float opacity, float pixelsPerPoint, const ClipRect& clip) {
    // Unrotated, unmirrored text is placed on whole pixels, so it stays crisp.
    const bool upright = m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0;
    const auto first = static_cast<uint32_t>(list_.indices.size());
    for (uint32_t i = run.begin; i < run.end; ++i) {
        const VisualContent::Glyph& g = v.glyphs[i];
        if (!(g.fontSize > 0)) continue;
        // The atlas holds whole pixel sizes, and k makes up for the rounding: 13 points at 1.25
        // pixels per point is 16.25, looked up as 16, so k is 0.8125 and a glyph 8 atlas pixels
        // wide covers 6.5 points. Text above MaxPixelSize is stretched in the same way.
        const int size = int(std::clamp(std::lround(g.fontSize * pixelsPerPoint), 1L, long(GlyphAtlas::MaxPixelSize)));
        const GlyphAtlas::Glyph* a = atlas_.Find(*g.face, g.glyph, size);
        if (!a || a->width == 0) continue;
        const float k = g.fontSize / float(size);  // points per atlas pixel
        const float x = g.pen.x + float(a->left) * k, y = g.pen.y - float(a->top) * k;
        const float w = float(a->width) * k, h = float(a->height) * k;
        Vec2 c[4];
        // Only the top left corner is rounded; the width and height keep their exact scaled size.
        if (upright) {
            const float px = std::round(m.a * x + m.tx), py = std::round(m.d * y + m.ty);
            c[0] = {px, py};
            c[1] = {px + m.a * w, py};
            c[2] = {px, py + m.d * h};
            c[3] = {px + m.a * w, py + m.d * h};
        } else {
            c[0] = m.Apply({x, y});
            c[1] = m.Apply({x + w, y});
            c[2] = m.Apply({x, y + h});
            c[3] = m.Apply({x + w, y + h});
        }
        const uint32_t color = Fade(g.color, opacity);
        const auto at = static_cast<uint32_t>(list_.vertices.size());
        list_.vertices.push_back({c[0], {a->u0, a->v0}, color});
        list_.vertices.push_back({c[1], {a->u1, a->v0}, color});
        list_.vertices.push_back({c[2], {a->u0, a->v1}, color});
        list_.vertices.push_back({c[3], {a->u1, a->v1}, color});
        list_.indices.insert(list_.indices.end(), {at, at + 1, at + 2, at + 2, at + 1, at + 3});
    }
    // Counted from what was appended, because skipped glyphs leave fewer than six indices per
    // glyph of the run.
    list_.AddTriangles(clip, first, static_cast<uint32_t>(list_.indices.size()) - first);
}

// The list belongs to the panel, and the next rebuild overwrites it in place. The atlas is shared,
// so a generation changed through another panel also forces a rebuild here.
const DrawList& Panel::Paint() {
    if (!drawList_) drawList_ = std::make_unique<DrawList>();
    if (paintDirty_ || paintedScale_ != scale_ || paintedSize_ != pixelSize_ ||
        paintedAtlas_ != GlyphAtlas::Shared().Generation())
        PanelPainter::Build(*this, *drawList_);
    return *drawList_;
}

}  // namespace Engine::Ui
