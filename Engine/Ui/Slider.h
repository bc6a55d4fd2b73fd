#pragma once
// A slider between a low and a high value (low may be the larger), horizontal or vertical.
// Pressing the track moves the dragger under the pointer and drags it (with a page size above 0
// the press steps by a page instead); the arrow keys step by a page or a hundredth of the range,
// Home and End go to the ends. Every change of the value raises ChangeEvent<float>. Parts, found
// by class: the drag container ("ui-slider__drag-container"), which holds the tracker
// ("ui-slider__tracker") and the dragger ("ui-slider__dragger"), placed by inline left (or top)
// and translate in percent, so it needs no layout to be right.
#include <cstdint>
#include <memory>
#include <string_view>

#include "Engine/Ui/Element.h"

namespace Engine::Ui {

enum class SliderDirection : uint8_t { Horizontal, Vertical };

class Slider : public Element {
public:
    static constexpr std::string_view UssClass = "ui-slider";
    static constexpr std::string_view VerticalUssClass = "ui-slider--vertical";
    static constexpr std::string_view DragContainerUssClass = "ui-slider__drag-container";
    static constexpr std::string_view TrackerUssClass = "ui-slider__tracker";
    static constexpr std::string_view DraggerUssClass = "ui-slider__dragger";

    explicit Slider(float low = 0, float high = 10, SliderDirection direction = SliderDirection::Horizontal,
                    float pageSize = 0);

    std::string_view TypeName() const override { return "Slider"; }

    float LowValue() const { return low_; }
    float HighValue() const { return high_; }
    // The value is kept between the two; a change that moves it raises the event.
    void SetLowValue(float low);
    void SetHighValue(float high);
    float PageSize() const { return pageSize_; }
    void SetPageSize(float pageSize);
    SliderDirection Direction() const { return direction_; }
    void SetDirection(SliderDirection direction);

    float Value() const { return value_; }
    // Clamped to the range; NaN is ignored.
    void SetValue(float value);
    void SetValueWithoutNotify(float value);

    Element& DragContainer() { return *dragContainer_; }
    Element& Dragger() { return *dragger_; }

private:
    float Clamp(float value) const;
    float Fraction() const;
    void PlaceDragger();
    // The pointer along the slider's axis in the drag container's padding box, and the room the
    // dragger moves in.
    float Along(Vec2 panelPoint) const;
    float Travel() const;
    float DraggerExtent() const;
    void DragTo(Vec2 panelPoint);
    void Step(float amount);

    std::shared_ptr<Element> dragContainer_, dragger_;
    float low_, high_, value_, pageSize_;
    SliderDirection direction_;
    float grab_ = 0;  // where in the dragger it is held
};

}  // namespace Engine::Ui
