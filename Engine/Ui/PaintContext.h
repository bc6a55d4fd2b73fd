#pragma once
// Painting an element. The toolkit's own elements (Element::DrawContent) and the paint callbacks
// (Element::GenerateVisualContent) receive a PaintContext. What they draw is kept in the
// element's own points until it is painted again: after MarkDirtyRepaint, a restyle, a new size,
// or when the resolution it is seen at changes by more than a quarter. Moving, scrolling and
// fading an element reuse it.
#include <cstdint>
#include <vector>

#include "Engine/Ui/Geometry.h"
#include "Engine/Ui/Painter2D.h"
#include "Engine/Ui/Style.h"
#include "Engine/Ui/Text.h"

namespace Engine::Ui {

class Element;

// The drawing an element keeps of itself. Internal to painting.
struct VisualContent {
    struct Glyph {
        const FontFace* face;
        uint32_t glyph;
        Vec2 pen;  // on the baseline, points
        float fontSize;
        uint32_t color;  // premultiplied
    };
    // Drawn in order: a run of mesh indices or of glyphs.
    struct Run {
        bool glyphs;
        uint32_t begin, end;
    };
    Mesh2D mesh;
    std::vector<Glyph> glyphs;
    std::vector<Run> runs;
    Rect bounds;               // of everything drawn, for skipping what is clipped away
    float pixelsPerPoint = 0;  // the resolution it was painted at
};

class PaintContext {
public:
    PaintContext(Element& target, VisualContent& content, float pixelsPerPoint);
    PaintContext(const PaintContext&) = delete;
    PaintContext& operator=(const PaintContext&) = delete;

    Element& Target() const { return target_; }
    // The element's content box, in its own points.
    Rect ContentRect() const;
    // Device pixels per point where the element is painted.
    float PixelsPerPoint() const { return painter_.PixelsPerPoint(); }

    // Adds to the element's drawing, in its own points.
    Painter2D& Painter() { return painter_; }
    // Draws laid-out text: each line aligned within width from origin.x, the first line's top
    // at origin.y; the colour has straight alpha.
    void DrawText(const TextLayout& text, Vec2 origin, float width, TextAlign align, const Color& color);

    // Ends the paint: the runs and bounds of the content are complete.
    void Finish();

private:
    void CloseMeshRun();

    Element& target_;
    VisualContent& content_;
    Painter2D painter_;
    uint32_t meshMark_ = 0;
};

}  // namespace Engine::Ui
