// Flex layout in points. One routine sizes an element under constraints (measuring) or also
// places its children (performing); results are cached per element until its subtree changes.
// Minimum sizes default to 0 (an item shrinks below its content unless min-width says otherwise).
#include "Engine/Ui/LayoutEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Ui/Element.h"

namespace Engine::Ui {
namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
// Tolerance in points for rounding errors, used when breaking lines and when summing the clamping
// of flexible items.
constexpr float epsilon = 0.001f;

float OrZero(float v) { return std::isnan(v) ? 0.0f : v; }

// Clamps to [min, max] with min winning, as CSS does; NaN bounds are ignored.
float Clamp(float v, float min, float max) {
    if (!std::isnan(max)) v = std::min(v, max);
    if (!std::isnan(min)) v = std::max(v, min);
    return v;
}

bool IsRow(FlexDirection d) { return d == FlexDirection::Row || d == FlexDirection::RowReverse; }
bool IsReverse(FlexDirection d) { return d == FlexDirection::RowReverse || d == FlexDirection::ColumnReverse; }

}  // namespace

// Per-axis box values of one element: [0] horizontal, [1] vertical.
struct LayoutEngine::Box {
    float padStart[2], padEnd[2], borderStart[2], borderEnd[2];
    float min[2], max[2], size[2];  // size: the element's own width/height, NaN when auto

    float Edges(int axis) const { return padStart[axis] + padEnd[axis] + borderStart[axis] + borderEnd[axis]; }
};

namespace {

using Box = LayoutEngine::Box;

// Resolves the style's lengths against the owner's size. A NaN stays in max and size, where it
// means no limit and auto; padding and min turn it into 0.
Box BoxOf(const ResolvedStyle& s, float ownerW, float ownerH) {
    Box b;
    // Padding percentages, like margins, refer to the containing block's width on both axes.
    b.padStart[0] = std::max(0.0f, OrZero(s.paddingLeft.Resolve(ownerW)));
    b.padEnd[0] = std::max(0.0f, OrZero(s.paddingRight.Resolve(ownerW)));
    b.padStart[1] = std::max(0.0f, OrZero(s.paddingTop.Resolve(ownerW)));
    b.padEnd[1] = std::max(0.0f, OrZero(s.paddingBottom.Resolve(ownerW)));
    b.borderStart[0] = s.borderLeftWidth;
    b.borderEnd[0] = s.borderRightWidth;
    b.borderStart[1] = s.borderTopWidth;
    b.borderEnd[1] = s.borderBottomWidth;
    b.min[0] = s.minWidth.Resolve(ownerW);
    b.min[1] = s.minHeight.Resolve(ownerH);
    b.max[0] = s.maxWidth.Resolve(ownerW);
    b.max[1] = s.maxHeight.Resolve(ownerH);
    b.size[0] = s.width.Resolve(ownerW);
    b.size[1] = s.height.Resolve(ownerH);
    // The minimum covers at least padding and border, and since the minimum wins in Clamp, no
    // clamped size falls below them: with 10 of padding and 1 of border on both sides, a max-width
    // of 15 still gives 22.
    for (int a = 0; a < 2; ++a) b.min[a] = std::max(OrZero(b.min[a]), b.Edges(a));
    return b;
}

}  // namespace

struct LayoutEngine::Margins {
    float start[2], end[2];
    float Sum(int axis) const { return start[axis] + end[axis]; }
};

namespace {

using Margins = LayoutEngine::Margins;

// Unset margins count as 0. The braces fill start with left and top, and end with right and
// bottom, to match the axis order of Box.
Margins MarginsOf(const ResolvedStyle& s, float ownerW) {
    return {{OrZero(s.marginLeft.Resolve(ownerW)), OrZero(s.marginTop.Resolve(ownerW))},
            {OrZero(s.marginRight.Resolve(ownerW)), OrZero(s.marginBottom.Resolve(ownerW))}};
}

}  // namespace

// One in-flow child during a Flex call. basis is the size before min and max, hypothetical the
// same size clamped; ResolveFlexibleLengths turns them into target, using frozen and violation as
// its working state.
struct LayoutEngine::Item {
    Element* element;
    Margins margin;
    Box box;
    float basis = 0;
    float hypothetical = 0;
    float target = 0;  // main size, border box
    float cross = 0;   // cross size, border box
    bool frozen = false;
    float violation = 0;
    Align align = Align::Stretch;
};

namespace {

using Item = LayoutEngine::Item;

// The range is half-open, [begin, end), into the items of the same Flex call; cross is the largest
// outer cross size among them, margins included.
struct Line {
    size_t begin, end;  // item range
    float cross = 0;
};

}  // namespace

// The cached way into Size, through which all recursion goes. Measuring results sit in a small
// ring keyed by every input, while performing remembers just its last input. Performing calls must
// pass Exactly on both axes, since a performing hit returns the offered size and does not compare
// modes. A measuring hit does not look at layoutDirty_, so it relies on stale entries having been
// dropped.
Vec2 LayoutEngine::Compute(Element& e, float availW, MeasureMode wMode, float availH, MeasureMode hMode,
                           float ownerW, float ownerH, bool perform) {
    auto& cache = e.layoutCache_;
    if (!perform) {
        for (uint8_t i = 0; i < cache.count; ++i) {
            const auto& c = cache.entries[i];
            // Sizes are NaN when an axis is undefined, and == would never match those, hence
            // SameFloat.
            if (c.widthMode == wMode && c.heightMode == hMode && SameFloat(c.width, availW) &&
                SameFloat(c.height, availH) && SameFloat(c.ownerWidth, ownerW) && SameFloat(c.ownerHeight, ownerH))
                return c.size;
        }
    } else if (!e.layoutDirty_ && cache.performed && SameFloat(cache.width, availW) &&
               SameFloat(cache.height, availH) && SameFloat(cache.ownerWidth, ownerW) &&
               SameFloat(cache.ownerHeight, ownerH)) {
        // Skips the whole subtree. Children's rectangles are relative to this element's corner, so
        // they still hold when it has merely moved.
        return {availW, availH};
    }

    const Vec2 size = Size(e, availW, wMode, availH, hMode, ownerW, ownerH, perform);

    if (perform) {
        cache.performed = true;
        cache.width = availW;
        cache.height = availH;
        cache.ownerWidth = ownerW;
        cache.ownerHeight = ownerH;
        // Measuring leaves the flag set, because the children have not been placed yet.
        e.layoutDirty_ = false;
    } else {
        cache.entries[cache.next] = {availW, availH, ownerW, ownerH, wMode, hMode, size};
        // Once the ring is full, the oldest entry is overwritten.
        cache.next = uint8_t((cache.next + 1) % cache.entries.size());
        cache.count = uint8_t(std::min<size_t>(cache.count + 1u, cache.entries.size()));
    }
    return size;
}

// Folds the element's own width and height into the constraints, then takes the cheapest way to a
// size: at once when both axes are fixed and nothing is to be placed, from its content when it has
// no in-flow children, and through Flex otherwise.
Vec2 LayoutEngine::Size(Element& e, float availW, MeasureMode wMode, float availH, MeasureMode hMode, float ownerW,
                        float ownerH, bool perform) {
    const ResolvedStyle& s = e.resolved_;
    const Box box = BoxOf(s, ownerW, ownerH);
    float avail[2] = {availW, availH};
    MeasureMode mode[2] = {wMode, hMode};
    for (int a = 0; a < 2; ++a) {
        // A size the parent fixed with Exactly beats the element's own. Otherwise its own clamped
        // size takes over: width 200 with max-width 150, offered at most 300, becomes exactly 150.
        if (mode[a] != MeasureMode::Exactly && !std::isnan(box.size[a])) {
            avail[a] = Clamp(box.size[a], box.min[a], box.max[a]);
            mode[a] = MeasureMode::Exactly;
        }
        if (mode[a] == MeasureMode::Exactly) avail[a] = std::max(avail[a], box.Edges(a));
    }
    if (perform) {
        e.padding_ = {box.padStart[0], box.padStart[1], box.padEnd[0], box.padEnd[1]};
        e.border_ = {box.borderStart[0], box.borderStart[1], box.borderEnd[0], box.borderEnd[1]};
    }
    const bool exact = mode[0] == MeasureMode::Exactly && mode[1] == MeasureMode::Exactly;
    if (!perform && exact) return {avail[0], avail[1]};

    // Hidden and absolute children add nothing to the size, so an element with no others is sized
    // by its own content.
    const bool hasFlowChildren = std::any_of(e.children_.begin(), e.children_.end(), [](const auto& c) {
        return c->resolved_.display != Display::None && c->resolved_.position != Position::Absolute;
    });
    if (!hasFlowChildren) {
        float out[2] = {avail[0], avail[1]};
        if (!exact) {
            Vec2 content;
            if (e.MeasuresContent()) {
                float inner[2];
                // Content is measured without padding and border, which are added back afterwards:
                // offered at most 100 with 8 of padding on both sides, a text sees 84, and if it
                // needs 60 the element becomes 76. The result is held to min and max but not cut
                // to the offer, so content may report more than it was given.
                for (int a = 0; a < 2; ++a)
                    inner[a] = mode[a] == MeasureMode::Undefined ? NaN : std::max(0.0f, avail[a] - box.Edges(a));
                content = e.MeasureContent(inner[0], mode[0], inner[1], mode[1]);
            }
            const float measured[2] = {content.x, content.y};
            for (int a = 0; a < 2; ++a)
                if (mode[a] != MeasureMode::Exactly) out[a] = Clamp(measured[a] + box.Edges(a), box.min[a], box.max[a]);
        }
        if (perform) PlaceOutOfFlow(e, box, out[0], out[1]);
        return {out[0], out[1]};
    }
    return Flex(e, box, avail, mode, perform);
}

// Works in an order where each step needs the one before: base sizes, line breaks, the container's
// main size, flexed main sizes, cross sizes, then placement. Cross sizes come after flexing
// because a text's height depends on its final width. Measuring stops before placement and leaves
// the children's rectangles alone.
Vec2 LayoutEngine::Flex(Element& e, const Box& box, const float* avail, const MeasureMode* mode, bool perform) {
    const ResolvedStyle& s = e.resolved_;
    const int main = IsRow(s.flexDirection) ? 0 : 1;
    const int cross = 1 - main;
    const bool reverse = IsReverse(s.flexDirection);

    float innerAvail[2];
    for (int a = 0; a < 2; ++a)
        innerAvail[a] = mode[a] == MeasureMode::Undefined ? NaN : std::max(0.0f, avail[a] - box.Edges(a));
    // Percentages of the children refer to this content box when it is definite.
    float ref[2];
    // Under AtMost the container's size still depends on its children, so their percentages get
    // NaN rather than the limit to refer to.
    for (int a = 0; a < 2; ++a) ref[a] = mode[a] == MeasureMode::Exactly ? innerAvail[a] : NaN;

    std::vector<Item> items;
    items.reserve(e.children_.size());
    for (const auto& child : e.children_) {
        Element& c = *child;
        const ResolvedStyle& cs = c.resolved_;
        if (cs.display == Display::None || cs.position == Position::Absolute) continue;
        Item it{&c, MarginsOf(cs, ref[0]), BoxOf(cs, ref[0], ref[1])};
        it.align = cs.alignSelf == Align::Auto ? s.alignItems : cs.alignSelf;

        // The base size is flex-basis, else the item's own main size, else its measured content.
        float basis = cs.flexBasis.Resolve(ref[main]);
        if (std::isnan(basis)) basis = it.box.size[main];
        if (std::isnan(basis)) {
            // Content size: max-content on the main axis, the cross axis as the container offers it.
            float crossSize = it.box.size[cross];
            MeasureMode crossMode = MeasureMode::Exactly;
            if (std::isnan(crossSize)) {
                if (std::isnan(innerAvail[cross])) {
                    crossMode = MeasureMode::Undefined;
                } else {
                    crossSize = std::max(0.0f, innerAvail[cross] - it.margin.Sum(cross));
                    // A stretched item is measured at the cross size it will get, so its text
                    // wraps as it finally will: in a column exactly 300 wide, with margins of 10
                    // on both sides, it is measured at 280.
                    crossMode = it.align == Align::Stretch && mode[cross] == MeasureMode::Exactly
                                    ? MeasureMode::Exactly
                                    : MeasureMode::AtMost;
                }
            }
            float a[2];
            MeasureMode modes[2];
            a[main] = NaN;
            modes[main] = MeasureMode::Undefined;
            a[cross] = crossSize;
            modes[cross] = crossMode;
            const Vec2 measured = Compute(c, a[0], modes[0], a[1], modes[1], ref[0], ref[1], false);
            basis = main == 0 ? measured.x : measured.y;
        }
        // The basis is kept unclamped by min and max, apart from room for padding and border,
        // because flexing shares space from the basis and applies the limits itself.
        it.basis = std::max(basis, it.box.Edges(main));
        it.hypothetical = Clamp(it.basis, it.box.min[main], it.box.max[main]);
        items.push_back(it);
    }

    // Lines.
    std::vector<Line> lines;
    // Lines break at the offered inner size or at the container's maximum, whichever is smaller.
    // With neither known there is nothing to break at, and the items stay on one line even when
    // the style wraps.
    float breakAt = innerAvail[main];
    if (!std::isnan(box.max[main])) {
        const float maxInner = box.max[main] - box.Edges(main);
        breakAt = std::isnan(breakAt) ? maxInner : std::min(breakAt, maxInner);
    }
    const bool wraps = s.flexWrap == FlexWrap::Wrap && !std::isnan(breakAt);
    {
        Line line{0, 0};
        float used = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const float outer = items[i].hypothetical + items[i].margin.Sum(main);
            // The test on i keeps at least one item on each line, so an item wider than the
            // container gets a line of its own instead of leaving an empty one before it.
            if (wraps && i > line.begin && used + outer > breakAt + epsilon) {
                line.end = i;
                lines.push_back(line);
                line = {i, i};
                used = 0;
            }
            used += outer;
        }
        line.end = items.size();
        lines.push_back(line);
    }

    // The container's main size.
    float innerMain;
    if (mode[main] == MeasureMode::Exactly) {
        innerMain = innerAvail[main];
    } else {
        // The longest line decides, then the offer caps it, then min and max apply, so a minimum
        // can exceed the offer. Lines of 120 and 90 with 20 of edges, offered at most 130, give
        // 140, cut to 130; innerMain is then 110 and the longer line has to shrink.
        float content = 0;
        for (const auto& l : lines) {
            float used = 0;
            for (size_t i = l.begin; i < l.end; ++i) used += items[i].hypothetical + items[i].margin.Sum(main);
            content = std::max(content, used);
        }
        float outer = content + box.Edges(main);
        if (mode[main] == MeasureMode::AtMost) outer = std::min(outer, avail[main]);
        outer = Clamp(outer, box.min[main], box.max[main]);
        innerMain = std::max(0.0f, outer - box.Edges(main));
    }

    for (const auto& l : lines) ResolveFlexibleLengths(items, l.begin, l.end, innerMain, main);

    // Cross sizes of the items and the lines. An item stretched across a single line of known
    // size needs no measuring.
    const bool knownSingleLine = !wraps && mode[cross] == MeasureMode::Exactly;
    for (auto& it : items) {
        Element& c = *it.element;
        if (!std::isnan(it.box.size[cross])) {
            it.cross = Clamp(it.box.size[cross], it.box.min[cross], it.box.max[cross]);
            continue;
        }
        if (knownSingleLine && it.align == Align::Stretch) {
            it.cross = Clamp(innerAvail[cross] - it.margin.Sum(cross), it.box.min[cross], it.box.max[cross]);
            continue;
        }
        float a[2];
        MeasureMode m[2];
        a[main] = it.target;
        m[main] = MeasureMode::Exactly;
        if (std::isnan(innerAvail[cross])) {
            a[cross] = NaN;
            m[cross] = MeasureMode::Undefined;
        } else {
            a[cross] = std::max(0.0f, innerAvail[cross] - it.margin.Sum(cross));
            // Stretched items too are measured at their natural size here, so that the tallest
            // content sets the line's size; they are stretched to it further down.
            m[cross] = MeasureMode::AtMost;
        }
        const Vec2 measured = Compute(c, a[0], m[0], a[1], m[1], ref[0], ref[1], false);
        it.cross = cross == 0 ? measured.x : measured.y;
    }
    for (auto& l : lines) {
        for (size_t i = l.begin; i < l.end; ++i) l.cross = std::max(l.cross, items[i].cross + items[i].margin.Sum(cross));
    }

    float innerCross;
    if (mode[cross] == MeasureMode::Exactly) {
        innerCross = innerAvail[cross];
    } else {
        float content = 0;
        for (const auto& l : lines) content += l.cross;
        float outer = content + box.Edges(cross);
        if (mode[cross] == MeasureMode::AtMost) outer = std::min(outer, avail[cross]);
        outer = Clamp(outer, box.min[cross], box.max[cross]);
        innerCross = std::max(0.0f, outer - box.Edges(cross));
    }
    // A single unwrapped line takes the container's whole inner cross size, so items align against
    // the container and not merely against the tallest among them. Wrapping lines keep their own
    // sizes, even when there is just one.
    if (lines.size() == 1 && !wraps) lines[0].cross = innerCross;

    for (const auto& l : lines) {
        for (size_t i = l.begin; i < l.end; ++i) {
            Item& it = items[i];
            // Now that the line sizes are final, auto-sized items fill their line; an item with a
            // cross size of its own keeps it.
            if (it.align == Align::Stretch && std::isnan(it.box.size[cross]))
                it.cross = Clamp(l.cross - it.margin.Sum(cross), it.box.min[cross], it.box.max[cross]);
        }
    }

    float outerSize[2];
    outerSize[main] = innerMain + box.Edges(main);
    outerSize[cross] = innerCross + box.Edges(cross);
    if (!perform) return {outerSize[0], outerSize[1]};

    // Placement.
    const float contentStart[2] = {box.borderStart[0] + box.padStart[0], box.borderStart[1] + box.padStart[1]};
    const float childOwner[2] = {std::max(0.0f, outerSize[0] - box.Edges(0)), std::max(0.0f, outerSize[1] - box.Edges(1))};
    float lineOffset = 0;
    for (const auto& l : lines) {
        const size_t n = l.end - l.begin;
        float used = 0;
        for (size_t i = l.begin; i < l.end; ++i) used += items[i].target + items[i].margin.Sum(main);
        // Negative when the items overflow. FlexEnd then pushes them out past the start and Center
        // past both ends, SpaceBetween falls back to the start, and the other two spacings to the
        // centre.
        const float free = innerMain - used;
        float start = 0, gap = 0;
        switch (s.justifyContent) {
            case Justify::FlexStart: break;
            case Justify::FlexEnd: start = free; break;
            case Justify::Center: start = free / 2; break;
            // With 60 free and three items, SpaceBetween leaves gaps of 30, SpaceAround gaps of 20
            // with 10 at the ends, and SpaceEvenly 15 everywhere.
            case Justify::SpaceBetween:
                if (free > 0 && n > 1) gap = free / float(n - 1);
                break;
            case Justify::SpaceAround:
                if (free > 0) {
                    gap = free / float(n);
                    start = gap / 2;
                } else {
                    start = free / 2;
                }
                break;
            case Justify::SpaceEvenly:
                if (free > 0) {
                    gap = free / float(n + 1);
                    start = gap;
                } else {
                    start = free / 2;
                }
                break;
        }
        float pos = start;
        for (size_t i = l.begin; i < l.end; ++i) {
            Item& it = items[i];
            // In a reversed direction the flow starts at the far edge, and so does each margin.
            const float flowStartMargin = reverse ? it.margin.end[main] : it.margin.start[main];
            const float flowEndMargin = reverse ? it.margin.start[main] : it.margin.end[main];
            float mainPos = pos + flowStartMargin;
            pos += flowStartMargin + it.target + flowEndMargin + gap;
            // Mirrors the position within the content box: an item of 30 at flow position 10 in
            // 100 lands at 60.
            if (reverse) mainPos = innerMain - mainPos - it.target;

            float crossPos = it.margin.start[cross];
            // Negative when the item is larger than its line, in which case FlexEnd and Center
            // move it out past the line's start.
            const float slack = l.cross - it.cross - it.margin.Sum(cross);
            if (it.align == Align::FlexEnd) crossPos += slack;
            else if (it.align == Align::Center) crossPos += slack / 2;

            float pt[2], sz[2];
            pt[main] = contentStart[main] + mainPos;
            pt[cross] = contentStart[cross] + lineOffset + crossPos;
            sz[main] = it.target;
            sz[cross] = it.cross;
            Rect rect{pt[0], pt[1], sz[0], sz[1]};
            const ResolvedStyle& cs = it.element->resolved_;
            // Insets shift an in-flow item after the flow has placed it, so its neighbours do not
            // move. Left wins over right, and top over bottom, when both are set.
            if (float l = cs.left.Resolve(childOwner[0]); !std::isnan(l)) rect.x += l;
            else if (float r = cs.right.Resolve(childOwner[0]); !std::isnan(r)) rect.x -= r;
            if (float t = cs.top.Resolve(childOwner[1]); !std::isnan(t)) rect.y += t;
            else if (float b = cs.bottom.Resolve(childOwner[1]); !std::isnan(b)) rect.y -= b;
            it.element->SetLayoutRect(rect);
            // Performs the child at exactly the size just given to it, which places its own
            // children in turn.
            Compute(*it.element, rect.width, MeasureMode::Exactly, rect.height, MeasureMode::Exactly, childOwner[0],
                    childOwner[1], true);
        }
        lineOffset += l.cross;
    }
    // Comes last because absolute children refer to the final outer size.
    PlaceOutOfFlow(e, box, outerSize[0], outerSize[1]);
    return {outerSize[0], outerSize[1]};
}

// Shares a line's free space among its items by flex-grow or flex-shrink, repeating until the min
// and max limits hold. Two items of basis 0 and grow 1 in 100, the first with a maximum of 30,
// both get 50 at first; the first is cut to 30 and frozen, and the next round gives the second 70.
void LayoutEngine::ResolveFlexibleLengths(std::vector<Item>& items, size_t begin, size_t end, float innerMain,
                                          int main) {
    float hypotheticalSum = 0;
    for (size_t i = begin; i < end; ++i) hypotheticalSum += items[i].hypothetical + items[i].margin.Sum(main);
    const bool growing = hypotheticalSum < innerMain;

    for (size_t i = begin; i < end; ++i) {
        Item& it = items[i];
        const ResolvedStyle& cs = it.element->resolved_;
        const float factor = growing ? cs.flexGrow : cs.flexShrink;
        it.target = it.hypothetical;
        // Items that cannot flex keep their hypothetical size from the start: those with factor 0,
        // and those whose limit already pulled them against the direction of flexing, such as a
        // basis above its maximum while growing.
        it.frozen = factor == 0 || (growing && it.basis > it.hypothetical) || (!growing && it.basis < it.hypothetical);
    }
    // Frozen items count with their final size, the others with their basis, since each round
    // shares the space out afresh.
    auto freeSpace = [&] {
        float used = 0;
        for (size_t i = begin; i < end; ++i)
            used += (items[i].frozen ? items[i].target : items[i].basis) + items[i].margin.Sum(main);
        return innerMain - used;
    };
    const float initialFree = freeSpace();

    // Each round freezes at least one item, as a nonzero total needs a violation of the same sign,
    // so one round per item is enough and the extra one finds nothing left.
    for (size_t round = 0; round <= end - begin; ++round) {
        float factors = 0, scaledShrink = 0;
        bool anyUnfrozen = false;
        for (size_t i = begin; i < end; ++i) {
            if (items[i].frozen) continue;
            anyUnfrozen = true;
            const ResolvedStyle& cs = items[i].element->resolved_;
            factors += growing ? cs.flexGrow : cs.flexShrink;
            scaledShrink += cs.flexShrink * items[i].basis;
        }
        if (!anyUnfrozen) break;
        float remaining = freeSpace();
        // Factors adding up to less than 1 take just that share of the initial space: a lone item
        // with grow 0.5 and 100 free grows by 50.
        if (factors < 1) {
            const float limited = initialFree * factors;
            if (std::abs(limited) < std::abs(remaining)) remaining = limited;
        }
        float totalViolation = 0;
        for (size_t i = begin; i < end; ++i) {
            Item& it = items[i];
            if (it.frozen) continue;
            const ResolvedStyle& cs = it.element->resolved_;
            float target = it.basis;
            // Shrinking is weighted by basis as well as factor, so large items give up more: bases
            // of 200 and 100 with shrink 1 that are 60 too long become 160 and 80.
            if (remaining != 0) {
                if (growing && factors > 0) target = it.basis + remaining * cs.flexGrow / factors;
                else if (!growing && scaledShrink > 0) target = it.basis + remaining * cs.flexShrink * it.basis / scaledShrink;
            }
            const float clamped = Clamp(target, it.box.min[main], it.box.max[main]);
            it.violation = clamped - target;
            it.target = clamped;
            totalViolation += it.violation;
        }
        for (size_t i = begin; i < end; ++i) {
            Item& it = items[i];
            if (it.frozen) continue;
            // A positive total means the minimums took more than the maximums gave back, so the
            // items held at their minimum are settled and the rest try again; a negative total
            // settles those at their maximum. A total near zero settles every item.
            if (std::abs(totalViolation) < epsilon || (totalViolation > 0 && it.violation > 0) ||
                (totalViolation < 0 && it.violation < 0))
                it.frozen = true;
        }
    }
}

// Handles the children Flex skips: hidden ones lose their layout, absolute ones are sized and
// placed. Their containing block is this element inside its border, padding included, unlike the
// content box that in-flow children refer to.
void LayoutEngine::PlaceOutOfFlow(Element& e, const Box& box, float width, float height) {
    const float cbW = std::max(0.0f, width - box.borderStart[0] - box.borderEnd[0]);
    const float cbH = std::max(0.0f, height - box.borderStart[1] - box.borderEnd[1]);
    for (const auto& child : e.children_) {
        Element& c = *child;
        const ResolvedStyle& cs = c.resolved_;
        if (cs.display == Display::None) {
            ClearLayout(c);
            continue;
        }
        if (cs.position != Position::Absolute) continue;
        const Margins m = MarginsOf(cs, cbW);
        const Box cb = BoxOf(cs, cbW, cbH);
        const float start[2] = {cs.left.Resolve(cbW), cs.top.Resolve(cbH)};
        const float end[2] = {cs.right.Resolve(cbW), cs.bottom.Resolve(cbH)};
        const float extent[2] = {cbW, cbH};
        float size[2];
        MeasureMode mode[2];
        for (int a = 0; a < 2; ++a) {
            mode[a] = MeasureMode::Exactly;
            // An own size comes first; failing that, two opposite insets fix the size between
            // them. In a block 300 wide, left 20 and right 30 without margins give 250, while left
            // 20 alone offers at most 280 and leaves the size to the content.
            if (!std::isnan(cb.size[a])) {
                size[a] = Clamp(cb.size[a], cb.min[a], cb.max[a]);
            } else if (!std::isnan(start[a]) && !std::isnan(end[a])) {
                size[a] = Clamp(extent[a] - start[a] - end[a] - m.Sum(a), cb.min[a], cb.max[a]);
            } else {
                size[a] = std::max(0.0f, extent[a] - OrZero(start[a]) - OrZero(end[a]) - m.Sum(a));
                mode[a] = MeasureMode::AtMost;
            }
        }
        if (mode[0] != MeasureMode::Exactly || mode[1] != MeasureMode::Exactly) {
            const Vec2 measured = Compute(c, size[0], mode[0], size[1], mode[1], cbW, cbH, false);
            size[0] = measured.x;
            size[1] = measured.y;
        }
        float pos[2];
        const float outer[2] = {width, height};
        for (int a = 0; a < 2; ++a) {
            // Needs the final size, as an end inset anchors the far edge: in a width of 300 with a
            // border of 1, right 10 puts a child 50 wide at 239. A start inset wins over an end
            // inset, and with neither the child sits at the content corner, whatever its siblings
            // take up.
            if (!std::isnan(start[a])) pos[a] = box.borderStart[a] + start[a] + m.start[a];
            else if (!std::isnan(end[a])) pos[a] = outer[a] - box.borderEnd[a] - end[a] - m.end[a] - size[a];
            else pos[a] = box.borderStart[a] + box.padStart[a] + m.start[a];
        }
        c.SetLayoutRect({pos[0], pos[1], size[0], size[1]});
        Compute(c, size[0], MeasureMode::Exactly, size[1], MeasureMode::Exactly, cbW, cbH, true);
    }
}

// Gives a hidden subtree empty rectangles. The walk ends at an element that is already cleared and
// not dirty, so repeated layouts do not visit a hidden tree again.
void LayoutEngine::ClearLayout(Element& e) {
    if (e.layout_.Same(Rect{}) && !e.layoutCache_.performed && !e.layoutDirty_) return;  // cleared already
    e.SetLayoutRect({});
    e.layoutDirty_ = false;
    // With layoutDirty_ now false, dropping the cache is what stops Compute from skipping the
    // element when it is shown again at its former size.
    e.layoutCache_ = {};  // laid out afresh when shown again
    for (const auto& c : e.children_) ClearLayout(*c);
}

// The root takes the given size whatever its own width, height or margins say, because Exactly
// overrides them. Unchanged subtrees are skipped through Compute's cache.
void LayoutEngine::Run(Element& root, Vec2 size) {
    root.SetLayoutRect({0, 0, size.x, size.y});
    Compute(root, size.x, MeasureMode::Exactly, size.y, MeasureMode::Exactly, size.x, size.y, true);
}

}  // namespace Engine::Ui
