#pragma once
// The events an element can receive. Input events (pointer, click, wheel, key, text, submit) and
// focus and change events travel: trickle-down from the root to the target, then bubble-up back
// to the root. The others are sent to their target only.
#include <cstdint>
#include <string>
#include <utility>

#include "Engine/Ui/Geometry.h"

namespace Engine::Ui {

class Element;
class Panel;

// When a handler runs: on the way down (ancestors first) or on the way up (the default).
// Handlers of both kinds run on the target itself, trickle-down ones first.
enum class Phase : uint8_t { TrickleDown, BubbleUp };

enum class PropagationPhase : uint8_t { None, TrickleDown, AtTarget, BubbleUp };

// Identifies an event class: the address of a per-class tag.
using EventTypeId = const void*;
template <typename E>
struct EventTypeTag {
    static constexpr char tag = 0;
};
template <typename E>
constexpr EventTypeId EventTypeOf() {
    return &EventTypeTag<E>::tag;
}

class EventBase {
public:
    virtual ~EventBase() = default;

    EventTypeId Type() const { return type_; }
    // The element the event is for; for input, the picked (or focused) element, even a disabled one.
    Element* Target() const { return target_; }
    // The element whose handlers run now.
    Element* CurrentTarget() const { return currentTarget_; }
    PropagationPhase Phase() const { return phase_; }

    // The event reaches no further element; the remaining handlers of this element still run.
    void StopPropagation() { propagationStopped_ = true; }
    // The event reaches no further handler at all.
    void StopImmediatePropagation() {
        propagationStopped_ = true;
        immediateStopped_ = true;
    }

protected:
    EventBase(EventTypeId type, bool propagates, bool input) : type_(type), propagates_(propagates), input_(input) {}

private:
    friend class Element;
    friend class Panel;

    EventTypeId type_;
    bool propagates_;
    bool input_;  // handlers of disabled elements do not receive it
    Element* target_ = nullptr;
    Element* currentTarget_ = nullptr;
    PropagationPhase phase_ = PropagationPhase::None;
    Ui::Phase pass_ = Ui::Phase::BubbleUp;  // which handlers run at the target
    bool propagationStopped_ = false;
    bool immediateStopped_ = false;
};

template <typename E, bool propagates, bool input>
class EventOf : public EventBase {
protected:
    EventOf() : EventBase(EventTypeOf<E>(), propagates, input) {}
};

// Pointer ids: the mouse is 0, touches count from 1. Button 0 is the main (left) button; a touch
// presses button 0.
struct PointerInput {
    int pointerId = 0;
    int button = 0;
    Vec2 position;  // in panel points, top-left origin
    bool isPrimary = true;
};

template <typename E>
class PointerEventOf : public EventOf<E, true, true> {
public:
    int pointerId = 0;
    int button = 0;
    Vec2 position;  // panel points
    bool isPrimary = true;

    void Set(const PointerInput& in) {
        pointerId = in.pointerId;
        button = in.button;
        position = in.position;
        isPrimary = in.isPrimary;
    }
};

class PointerDownEvent : public PointerEventOf<PointerDownEvent> {};
class PointerMoveEvent : public PointerEventOf<PointerMoveEvent> {};
class PointerUpEvent : public PointerEventOf<PointerUpEvent> {};
// The pointer was lost (the touch was taken by the system); no click follows.
class PointerCancelEvent : public PointerEventOf<PointerCancelEvent> {};
// A press and a release of the main button on the same element (the release may land on one of
// its descendants). Sent to the pressed element after the pointer-up.
class ClickEvent : public PointerEventOf<ClickEvent> {};

class WheelEvent : public EventOf<WheelEvent, true, true> {
public:
    Vec2 position;  // panel points
    Vec2 delta;     // positive y scrolls down
};

// Key codes: the keys that type a character have its ASCII code (letters in lower case, 'a' is 97);
// the others count from 256, numbered as the platform's input layer numbers its keys.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Delete = 127,
    UpArrow = 256,
    DownArrow = 257,
    RightArrow = 258,
    LeftArrow = 259,
    Home = 261,
    End = 262,
    KeypadEnter = 277,
};

enum Modifier : uint8_t { Shift = 1 << 0, Control = 1 << 1, Alt = 1 << 2, Command = 1 << 3 };

class KeyDownEvent : public EventOf<KeyDownEvent, true, true> {
public:
    KeyCode keyCode = KeyCode::None;
    uint8_t modifiers = 0;  // Modifier bits
};

// Text typed while an element has focus (UTF-8; one or more characters).
class TextInputEvent : public EventOf<TextInputEvent, true, true> {
public:
    std::string text;
};

// An input method's composition in progress while an element has focus: text it is building,
// shown but not yet typed, with its cursor at start for length characters. An empty text ends it;
// the finished text then arrives as a TextInputEvent.
class TextCompositionEvent : public EventOf<TextCompositionEvent, true, true> {
public:
    std::string text;
    int start = 0;
    int length = 0;
};

// The player confirmed: Return or keypad Enter on the keyboard, or a controller's confirm.
class NavigationSubmitEvent : public EventOf<NavigationSubmitEvent, true, true> {};

class FocusInEvent : public EventOf<FocusInEvent, true, false> {
public:
    Element* relatedTarget = nullptr;  // the element that lost the focus, if any
};
class FocusOutEvent : public EventOf<FocusOutEvent, true, false> {
public:
    Element* relatedTarget = nullptr;  // the element that takes the focus, if any
};

// After a layout that moved or resized the element (its layout rectangle, relative to its parent),
// and after the first layout that follows each attach to a panel, even when nothing moved.
class GeometryChangedEvent : public EventOf<GeometryChangedEvent, false, false> {
public:
    Rect oldRect;  // unknown (NaN) before the first layout
    Rect newRect;
};

// Sent to every element of a subtree that joins or leaves a panel, parents first.
class AttachToPanelEvent : public EventOf<AttachToPanelEvent, false, false> {
public:
    Panel* panel = nullptr;
};
class DetachFromPanelEvent : public EventOf<DetachFromPanelEvent, false, false> {
public:
    Panel* panel = nullptr;  // the panel left; the element is no longer attached to it
};

// After every recomputation of the element's style, including one that only changed inherited
// values. Read the values with Element::Custom() and Element::Resolved().
class CustomStyleResolvedEvent : public EventOf<CustomStyleResolvedEvent, false, false> {};

// A control's value changed (raised by the control that owns the value).
template <typename T>
class ChangeEvent : public EventOf<ChangeEvent<T>, true, false> {
public:
    ChangeEvent(T previous, T value) : previousValue(std::move(previous)), newValue(std::move(value)) {}
    T previousValue;
    T newValue;
};

}  // namespace Engine::Ui
