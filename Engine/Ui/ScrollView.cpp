/*
 * Scrolls a content element under a viewport by translating it, with two sliders as scrollers.
 * Drags, the wheel, scroller changes and reveals go through SetScrollOffset, which limits the
 * offset and has Apply write it to the content and the sliders. A geometry change of the viewport
 * or the content leads to Refresh, which measures the range again, sizes the scroller and pulls
 * the offset back into the range. syncing_ marks slider writes made from here, so that their
 * change events do not come back as scrolling.
 */
#include "Engine/Ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "Engine/Ui/Panel.h"

namespace Engine::Ui {
namespace {

// Axis 0 is x and axis 1 is y, the numbering that Axis() returns and the loop in Refresh counts
// through.
float Along(Vec2 v, int axis) { return axis == 0 ? v.x : v.y; }

Vec2 OnAxis(float value, int axis) { return axis == 0 ? Vec2{value, 0} : Vec2{0, value}; }

}  // namespace

ScrollView::ScrollView(ScrollViewMode mode)
    : mode_(mode), viewport_(std::make_shared<Element>()), content_(std::make_shared<Element>()),
      vertical_(std::make_shared<Slider>(0, 0, SliderDirection::Vertical)),
      horizontal_(std::make_shared<Slider>(0, 0, SliderDirection::Horizontal)) {
    AddClass(UssClass);
    EnableClass(VerticalUssClass, mode_ == ScrollViewMode::Vertical);
    EnableClass(HorizontalUssClass, mode_ == ScrollViewMode::Horizontal);
    viewport_->AddClass(ViewportUssClass);
    viewport_->SetPicking(PickingMode::Ignore);
    content_->AddClass(ContentUssClass);
    content_->SetPicking(PickingMode::Ignore);
    viewport_->Hierarchy().Add(content_);
    Hierarchy().Add(viewport_);
    vertical_->AddClass(ScrollerUssClass);
    vertical_->AddClass(VerticalScrollerUssClass);
    horizontal_->AddClass(ScrollerUssClass);
    horizontal_->AddClass(HorizontalScrollerUssClass);
    for (const auto& scroller : {vertical_, horizontal_}) {
        scroller->SetFocusable(false);  // a press on a scroller leaves the focus where it was
        scroller->Style().Set(Prop::Display, Display::None);
        Hierarchy().Add(scroller);
    }
    // Children added to the view go into the content from here; the view's own parts are added
    // through Hierarchy() instead.
    SetContentContainer(*content_);

    viewport_->On<GeometryChangedEvent>([this](GeometryChangedEvent&) { Refresh(); });
    content_->On<GeometryChangedEvent>([this](GeometryChangedEvent&) { Refresh(); });
    On<ChangeEvent<float>>([this](ChangeEvent<float>& e) {
        Slider* scroller = Axis() == 0 ? horizontal_.get() : vertical_.get();
        // Change events of controls inside the content pass through here too, and must go on to
        // their own listeners.
        if (e.Target() != vertical_.get() && e.Target() != horizontal_.get()) return;
        e.StopPropagation();  // the scrollers' values are this view's business only
        // SetHighValue in Refresh can clamp a scroller's value and raise this event; syncing_
        // keeps that from moving the offset.
        if (!syncing_ && e.Target() == scroller) SetScrollOffset(OnAxis(e.newValue, Axis()));
    });

    // Drags are watched on the way down, so a press on any element of the content can scroll.
    On<PointerDownEvent>(
        [this](PointerDownEvent& e) {
            if (e.button != 0) return;
            // The press is noted but neither stopped nor captured, so the content still receives
            // it until the threshold is passed.
            dragPointer_ = e.pointerId;
            dragging_ = false;
            dragStart_ = e.position;
            dragOffset_ = offset_;
        },
        Phase::TrickleDown);
    On<PointerMoveEvent>(
        [this](PointerMoveEvent& e) {
            if (e.pointerId != dragPointer_) return;
            Panel* panel = GetPanel();
            if (!dragging_) {
                // An inner control that captured the pointer keeps it.
                if (Element* captor = panel ? panel->PointerCapture(e.pointerId) : nullptr; captor && captor != this) {
                    // Forgetting the pointer gives up the whole press, so the view does not start
                    // dragging even if the captor lets go later.
                    dragPointer_ = -1;
                    return;
                }
                const float moved = Along(e.position, Axis()) - Along(dragStart_, Axis());
                // Travel across the axis does not count: in a vertical view, 20 points sideways
                // and 4 down are still below the threshold of 6.
                if (std::abs(moved) < DragThreshold || Range() <= 0) return;
                dragging_ = true;
                dragStart_ = e.position;  // the content follows from here, without a jump
                dragOffset_ = offset_;
                PointerInput input;
                input.pointerId = e.pointerId;
                input.button = e.button;
                input.position = e.position;
                input.isPrimary = e.isPrimary;
                // Taking the pointer over can send a cancel for it down through this view; the
                // flag keeps the cancel handler from ending the drag that has just begun.
                takingOver_ = true;
                panel->TakeOverPointer(input, *this);
                takingOver_ = false;
            }
            e.StopPropagation();
            // The content moves with the pointer, so the offset goes the other way: from offset
            // 50, a drag 10 points down gives 40.
            SetScrollOffset(dragOffset_ - (e.position - dragStart_));
        },
        Phase::TrickleDown);
    On<PointerUpEvent>(
        [this](PointerUpEvent& e) {
            if (e.pointerId != dragPointer_) return;
            if (dragging_) e.StopPropagation();
            EndDrag();
        },
        Phase::TrickleDown);
    On<PointerCancelEvent>(
        [this](PointerCancelEvent& e) {
            if (e.pointerId == dragPointer_ && !takingOver_) EndDrag();
        },
        Phase::TrickleDown);
    On<DetachFromPanelEvent>([this](DetachFromPanelEvent&) {
        dragPointer_ = -1;
        dragging_ = false;
    });

    On<WheelEvent>([this](WheelEvent& e) {
        float delta = Along(e.delta, Axis());
        if (Axis() == 0 && delta == 0) delta = e.delta.y;
        if (delta == 0 || Range() <= 0) return;
        const Vec2 before = offset_;
        SetScrollOffset(offset_ + OnAxis(delta * WheelStep, Axis()));
        // At an end the wheel goes on to an outer view.
        if (!(offset_ == before)) e.StopPropagation();
    });
}

ScrollView::~ScrollView() = default;

void ScrollView::SetMode(ScrollViewMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    EnableClass(VerticalUssClass, mode_ == ScrollViewMode::Vertical);
    EnableClass(HorizontalUssClass, mode_ == ScrollViewMode::Horizontal);
    EndDrag();
    // The old offset lies along the other axis, so it is dropped instead of carried over.
    offset_ = {};
    Apply();
    Refresh();
}

void ScrollView::SetVerticalScrollerVisibility(ScrollerVisibility visibility) {
    verticalVisibility_ = visibility;
    Refresh();
}

void ScrollView::SetHorizontalScrollerVisibility(ScrollerVisibility visibility) {
    horizontalVisibility_ = visibility;
    Refresh();
}

// Measures from the start of the viewport's content box to the far edge of the content. With the
// view at 10 and 200 tall, and content at 10 and 500 tall, the range is 510 - 10 - 200 = 300. The
// scroll translate is not part of it, so scrolling does not change the range.
float ScrollView::Range() const {
    const Rect view = viewport_->ContentRect();
    const Rect& content = content_->Layout();
    if (!view.IsKnown() || !content.IsKnown()) return 0;
    const int axis = Axis();
    const float viewSize = axis == 0 ? view.width : view.height;
    const float contentEnd = axis == 0 ? content.x + content.width : content.y + content.height;
    const float viewStart = axis == 0 ? view.x : view.y;
    return std::max(0.0f, contentEnd - viewStart - viewSize);
}

void ScrollView::SetScrollOffset(Vec2 offset) {
    float along = Along(offset, Axis());
    // A NaN or infinite offset leaves the present one in place.
    if (!std::isfinite(along)) return;
    // Before the first layout the range is unknown: the offset waits for it (Refresh clamps).
    along = std::max(0.0f, along);
    if (content_->Layout().IsKnown() && viewport_->Layout().IsKnown()) along = std::min(along, Range());
    const Vec2 next = OnAxis(along, Axis());
    if (next == offset_) return;
    offset_ = next;
    Apply();
}

void ScrollView::Apply() {
    content_->Style().Set(Prop::Translate, LengthPair{-offset_.x, -offset_.y});
    syncing_ = true;
    vertical_->SetValueWithoutNotify(offset_.y);
    horizontal_->SetValueWithoutNotify(offset_.x);
    syncing_ = false;
}

void ScrollView::Refresh() {
    const float range = Range();
    const int axis = Axis();
    const Rect view = viewport_->ContentRect();
    const Rect& content = content_->Layout();
    syncing_ = true;
    for (int a = 0; a < 2; ++a) {
        Slider& scroller = a == 0 ? *horizontal_ : *vertical_;
        const ScrollerVisibility visibility = a == 0 ? horizontalVisibility_ : verticalVisibility_;
        const bool shown = a == axis && visibility == ScrollerVisibility::Auto && range > 0;
        scroller.Style().Set(Prop::Display, shown ? Display::Flex : Display::None);
        // The scroller of the other axis gets an empty range, which also brings its value to 0.
        scroller.SetHighValue(a == axis ? range : 0);
        if (!shown) continue;
        // The dragger is as long, in the scroller, as the view is in the content.
        const float viewSize = a == 0 ? view.width : view.height;
        const float contentSize = a == 0 ? content.width : content.height;
        // A view of 200 on content of 800 gives 25 percent. The floor of 10 keeps the dragger from
        // shrinking away on very long content.
        const float percent = contentSize > 0 ? std::clamp(viewSize / contentSize * 100, 10.0f, 100.0f) : 100;
        scroller.Dragger().Style().Set(a == 0 ? Prop::Width : Prop::Height, Length::Percent(percent));
    }
    syncing_ = false;
    const Vec2 before = offset_;
    // Content that shrank can leave the offset past the end: 300 with a new range of 120 becomes
    // 120.
    offset_ = OnAxis(std::clamp(Along(offset_, axis), 0.0f, range), axis);
    if (!(offset_ == before) || content_->Style().Get(Prop::Translate) != LengthPair{-offset_.x, -offset_.y}) Apply();
    // The reveal left waiting by ScrollTo runs now that the range is up to date; the weak pointer
    // gives null if the child is gone.
    if (auto child = pendingReveal_.lock()) Reveal(*child);
}

void ScrollView::ScrollTo(const Element& child) {
    // A new request replaces one still waiting, even when the new child turns out not to be in the
    // content.
    pendingReveal_.reset();
    if (!content_->Contains(child) || &child == content_.get()) return;
    if (!child.Layout().IsKnown() || !content_->Layout().IsKnown()) {
        pendingReveal_ = child.weak_from_this();
        return;
    }
    Reveal(child);
}

void ScrollView::Reveal(const Element& child) {
    pendingReveal_.reset();
    // Tested again because the child may have left the content while its reveal was waiting.
    if (!content_->Contains(child)) return;
    // The child's box in the content's coordinates, from the layout alone (the offset is a
    // translate of the content, so it does not count).
    Rect box = child.Layout();
    for (const Element* p = child.Parent(); p && p != content_.get(); p = p->Parent()) {
        box.x += p->Layout().x;
        box.y += p->Layout().y;
    }
    // A NaN position of an ancestor carries into the sums, so this one test covers the whole
    // chain.
    if (!box.IsKnown() || std::isnan(box.x) || std::isnan(box.y)) return;
    const Rect view = viewport_->ContentRect();
    const Rect& content = content_->Layout();
    const int axis = Axis();
    const float start = axis == 0 ? content.x + box.x - view.x : content.y + box.y - view.y;
    const float size = axis == 0 ? box.width : box.height;
    const float viewSize = axis == 0 ? view.width : view.height;
    float along = Along(offset_, axis);
    // A box before the view, or larger than it, is aligned at its start; one past the end is
    // aligned at its end. With a view of 100 at offset 50, a box from 180 to 200 gives 100, and
    // one from 60 to 90 leaves the offset alone.
    if (start < along || size > viewSize) along = start;
    else if (start + size > along + viewSize) along = start + size - viewSize;
    SetScrollOffset(OnAxis(along, axis));
}

void ScrollView::EndDrag() {
    // The view takes the pointer when dragging_ is set, so a press that stayed below the threshold
    // has nothing to release.
    if (dragging_ && dragPointer_ >= 0) ReleasePointer(dragPointer_);
    dragPointer_ = -1;
    dragging_ = false;
}

}  // namespace Engine::Ui
