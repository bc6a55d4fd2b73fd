/*
 * Keeps a value between two ends and shows it as a dragger placed by percentages in a drag
 * container. Presses come through FollowPresses and keys through the key handler, and both end in
 * SetValue, which clamps, places the dragger and then reports the change. Turning a pointer
 * position into a value needs the laid-out sizes, while placing the dragger does not. grab_ is set
 * when the dragger is taken and is used by DragTo for the moves that follow.
 */
#include "Engine/Ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "Engine/Ui/PressDrag.h"

namespace Engine::Ui {
namespace {

float Finite(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

Slider::Slider(float low, float high, SliderDirection direction, float pageSize)
    : dragContainer_(std::make_shared<Element>()), dragger_(std::make_shared<Element>()), low_(Finite(low, 0)),
      high_(Finite(high, 0)), value_(low_), pageSize_(std::max(0.0f, Finite(pageSize, 0))), direction_(direction) {
    AddClass(UssClass);
    EnableClass(VerticalUssClass, direction_ == SliderDirection::Vertical);
    SetFocusable(true);
    dragContainer_->AddClass(DragContainerUssClass);
    auto tracker = std::make_shared<Element>();
    tracker->AddClass(TrackerUssClass);
    dragger_->AddClass(DraggerUssClass);
    for (Element* part : {dragContainer_.get(), tracker.get(), dragger_.get()}) part->SetPicking(PickingMode::Ignore);
    dragContainer_->Hierarchy().Add(tracker);
    dragContainer_->Hierarchy().Add(dragger_);
    Hierarchy().Add(dragContainer_);
    PlaceDragger();

    FollowPresses(
        *this,
        [this](const PointerDownEvent& e) {
            const float at = Along(e.position);
            // With a travel of 180 and the value halfway, the dragger starts at 90; a press at 100
            // then sets grab_ to 10, and the dragger does not jump.
            const float start = Fraction() * Travel(), extent = DraggerExtent();
            if (at >= start && at <= start + extent) {
                grab_ = at - start;
            } else if (pageSize_ > 0) {
                // Towards the pointer, a page at a time (Step turns it round for a reversed range).
                Step(at > start ? pageSize_ : -pageSize_);
                // A page step is not followed, so holding the button moves one page and no
                // further.
                return false;
            } else {
                // Held by its middle, the dragger is centred on the press as far as the ends
                // allow.
                grab_ = extent / 2;
                DragTo(e.position);
            }
            return true;
        },
        [this](Vec2 at) { DragTo(at); });
    On<KeyDownEvent>([this](KeyDownEvent& e) {
        // Keys aimed at a child element are left to that child.
        if (e.Target() != this) return;
        const float step = pageSize_ > 0 ? pageSize_ : std::abs(high_ - low_) / 100;
        const bool horizontal = direction_ == SliderDirection::Horizontal;
        switch (e.keyCode) {
            // On a vertical slider left and right step by 0 but are still stopped here, and up
            // goes towards low, which sits at the top. A horizontal slider uses all four arrows.
            case KeyCode::LeftArrow: Step(horizontal ? -step : 0); break;
            case KeyCode::RightArrow: Step(horizontal ? step : 0); break;
            case KeyCode::UpArrow: Step(horizontal ? step : -step); break;
            case KeyCode::DownArrow: Step(horizontal ? -step : step); break;
            case KeyCode::Home: SetValue(low_); break;
            case KeyCode::End: SetValue(high_); break;
            default: return;
        }
        e.StopPropagation();
    });
}

// std::clamp needs its bounds in order, and low may be the larger end.
float Slider::Clamp(float value) const { return std::clamp(value, std::min(low_, high_), std::max(low_, high_)); }

float Slider::Fraction() const { return high_ == low_ ? 0 : std::clamp((value_ - low_) / (high_ - low_), 0.0f, 1.0f); }

void Slider::SetLowValue(float low) {
    if (!std::isfinite(low) || low == low_) return;
    low_ = low;
    PlaceDragger();
    // Setting the value to itself fits it to the new range: with value 8, moving the upper end to
    // 5 gives 5 and passes both to RaiseChange.
    SetValue(value_);
}

void Slider::SetHighValue(float high) {
    if (!std::isfinite(high) || high == high_) return;
    high_ = high;
    PlaceDragger();
    SetValue(value_);
}

void Slider::SetPageSize(float pageSize) { pageSize_ = std::max(0.0f, Finite(pageSize, 0)); }

void Slider::SetDirection(SliderDirection direction) {
    if (direction == direction_) return;
    direction_ = direction;
    EnableClass(VerticalUssClass, direction_ == SliderDirection::Vertical);
    // The inline offset of the old axis would otherwise stay and keep the dragger displaced.
    dragger_->Style().Clear(Prop::Left);
    dragger_->Style().Clear(Prop::Top);
    PlaceDragger();
}

void Slider::SetValue(float value) {
    // Only NaN is turned away; an infinity is clamped to an end.
    if (std::isnan(value)) return;
    const float previous = value_;
    SetValueWithoutNotify(value);
    RaiseChange(*this, previous, value_);
}

void Slider::SetValueWithoutNotify(float value) {
    if (std::isnan(value)) return;
    value_ = Clamp(value);
    PlaceDragger();
}

void Slider::Step(float amount) { SetValue(value_ + (high_ >= low_ ? amount : -amount)); }

void Slider::PlaceDragger() {
    const float percent = Fraction() * 100;
    if (direction_ == SliderDirection::Horizontal) {
        dragger_->Style().Set(Prop::Left, Length::Percent(percent));
        // Moving back by the same share of its own size keeps the dragger inside: at 100 percent,
        // a dragger of 20 in a room of 200 starts at 180.
        dragger_->Style().Set(Prop::Translate, LengthPair{Length::Percent(-percent), 0.f});
    } else {
        dragger_->Style().Set(Prop::Top, Length::Percent(percent));
        dragger_->Style().Set(Prop::Translate, LengthPair{0.f, Length::Percent(-percent)});
    }
}

float Slider::Along(Vec2 panelPoint) const {
    const Vec2 local = dragContainer_->WorldToLocal(panelPoint);
    const ResolvedStyle& s = dragContainer_->Resolved();
    // Measured from inside the border, as Travel measures its room, so the two can be divided in
    // DragTo.
    return direction_ == SliderDirection::Horizontal ? local.x - s.borderLeftWidth : local.y - s.borderTopWidth;
}

float Slider::DraggerExtent() const {
    const Rect& r = dragger_->Layout();
    const float extent = direction_ == SliderDirection::Horizontal ? r.width : r.height;
    // Before layout the size is NaN and counts as 0.
    return std::isnan(extent) ? 0 : extent;
}

float Slider::Travel() const {
    const Rect& r = dragContainer_->Layout();
    const ResolvedStyle& s = dragContainer_->Resolved();
    const float room = direction_ == SliderDirection::Horizontal
                           ? r.width - s.borderLeftWidth - s.borderRightWidth
                           : r.height - s.borderTopWidth - s.borderBottomWidth;
    return std::isnan(room) ? 0 : std::max(0.0f, room - DraggerExtent());
}

void Slider::DragTo(Vec2 panelPoint) {
    const float travel = Travel();
    // With no travel there is nothing to divide by, and t = 0 selects low.
    const float t = travel > 0 ? std::clamp((Along(panelPoint) - grab_) / travel, 0.0f, 1.0f) : 0;
    // The far end is high itself: low + (high - low) can round short of it.
    SetValue(t >= 1 ? high_ : low_ + t * (high_ - low_));
}

}  // namespace Engine::Ui
