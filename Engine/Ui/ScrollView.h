#pragma once
// A viewport onto content larger than itself, scrolling vertically or horizontally. The children
// added to a scroll view go into its content container, which scrolls under the viewport; the
// offset never leaves the content's range (no elastic overshoot). The content follows a drag of
// the main button or a touch once it has moved DragThreshold points along the scrolling axis; the
// pressed element then receives a PointerCancelEvent and no click. Presses that an inner control
// captures (a slider, a text field) never scroll. The wheel scrolls WheelStep points a notch (a
// vertical wheel scrolls a horizontal view). The scroller is a slider whose value is the offset,
// shown over the content while it overflows (Auto) or never (Hidden).
// Parts, found by class: the viewport ("ui-scroll-view__viewport"), the content container
// ("ui-scroll-view__content") and the scrollers ("ui-scroller", with
// "ui-scroll-view__vertical-scroller" or "ui-scroll-view__horizontal-scroller").
#include <cstdint>
#include <memory>
#include <string_view>

#include "Engine/Ui/Slider.h"

namespace Engine::Ui {

enum class ScrollViewMode : uint8_t { Vertical, Horizontal };
enum class ScrollerVisibility : uint8_t { Auto, Hidden };

class ScrollView : public Element {
public:
    static constexpr std::string_view UssClass = "ui-scroll-view";
    static constexpr std::string_view VerticalUssClass = "ui-scroll-view--vertical";
    static constexpr std::string_view HorizontalUssClass = "ui-scroll-view--horizontal";
    static constexpr std::string_view ViewportUssClass = "ui-scroll-view__viewport";
    static constexpr std::string_view ContentUssClass = "ui-scroll-view__content";
    static constexpr std::string_view ScrollerUssClass = "ui-scroller";
    static constexpr std::string_view VerticalScrollerUssClass = "ui-scroll-view__vertical-scroller";
    static constexpr std::string_view HorizontalScrollerUssClass = "ui-scroll-view__horizontal-scroller";
    // How far a press travels along the scrolling axis before it drags the content.
    static constexpr float DragThreshold = 6;
    // Points scrolled by one notch of the wheel.
    static constexpr float WheelStep = 30;

    explicit ScrollView(ScrollViewMode mode = ScrollViewMode::Vertical);
    ~ScrollView() override;

    std::string_view TypeName() const override { return "ScrollView"; }

    ScrollViewMode Mode() const { return mode_; }
    void SetMode(ScrollViewMode mode);
    ScrollerVisibility VerticalScrollerVisibility() const { return verticalVisibility_; }
    void SetVerticalScrollerVisibility(ScrollerVisibility visibility);
    ScrollerVisibility HorizontalScrollerVisibility() const { return horizontalVisibility_; }
    void SetHorizontalScrollerVisibility(ScrollerVisibility visibility);

    Element& ContentViewport() { return *viewport_; }
    Slider& VerticalScroller() { return *vertical_; }
    Slider& HorizontalScroller() { return *horizontal_; }

    // Points the content is scrolled by along the mode's axis (the other stays 0); kept between 0
    // and the overflow (an offset set before the first layout is held to it then).
    Vec2 ScrollOffset() const { return offset_; }
    void SetScrollOffset(Vec2 offset);
    // Scrolls as little as brings the child (an element of the content) into view; before the
    // first layout, right after it.
    void ScrollTo(const Element& child);

private:
    int Axis() const { return mode_ == ScrollViewMode::Vertical ? 1 : 0; }
    float Range() const;  // the overflow along the axis; 0 before layout
    void Refresh();          // after layout: the range, the scroller, the offset
    void Apply();            // the offset onto the content and the scroller
    void Reveal(const Element& child);
    void EndDrag();

    ScrollViewMode mode_;
    ScrollerVisibility verticalVisibility_ = ScrollerVisibility::Auto;
    ScrollerVisibility horizontalVisibility_ = ScrollerVisibility::Auto;
    std::shared_ptr<Element> viewport_, content_;
    std::shared_ptr<Slider> vertical_, horizontal_;
    Vec2 offset_;
    std::weak_ptr<const Element> pendingReveal_;
    bool syncing_ = false;  // the scrollers are being set from the offset
    int dragPointer_ = -1;
    bool dragging_ = false;
    bool takingOver_ = false;
    Vec2 dragStart_, dragOffset_;
};

}  // namespace Engine::Ui
