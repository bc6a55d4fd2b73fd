/*
 * Turns device callbacks into two views of input: events handed to Push in call order, and
 * per-frame state for polling. BeginFrame must run before a frame's callbacks, as it clears the
 * one-frame flags and deltas and applies releases put off from the previous frame. A release is
 * put off when its press came in the same frame, so that polling code sees the press before the
 * release. Keys, mouse buttons and touches all follow this scheme.
 */
#include "Engine/Input/Input.h"

#include <algorithm>

namespace Engine {
namespace {

// Returned by reference when there is no touch to give, so callers need no null check.
const Touch NoTouch{};

}  // namespace

Input& Input::Current() {
    static Input input;
    return input;
}

const Touch& Input::TouchSlot(int index) const {
    if (index < 0 || index >= TouchSlotCount) return NoTouch;
    return touches_[static_cast<size_t>(index)];
}

int Input::PressedTouchCount() const {
    return static_cast<int>(std::count_if(touches_.begin(), touches_.end(), [](const Touch& t) { return t.pressed; }));
}

const Touch& Input::PrimaryTouch() const { return primary_ < 0 ? NoTouch : touches_[static_cast<size_t>(primary_)]; }

// The occupied check matters because a cleared slot still has a default fingerId, which could
// equal a real one.
int Input::SlotOf(int64_t fingerId) const {
    for (size_t i = 0; i < touches_.size(); ++i)
        if (occupied_[i] && touches_[i].fingerId == fingerId) return static_cast<int>(i);
    return -1;
}

void Input::BeginFrame() {
    events_.clear();
    text_.clear();
    mouseDelta_ = {0, 0};
    mouseScroll_ = {0, 0};
    mouseDown_.reset();
    // Put-off releases become this frame's up flags before the pending set is cleared. A key or
    // button tapped within frame 1 is down and held there, then up and no longer held in frame 2.
    mouseUp_ = mouseReleasePending_;
    mouseHeld_ &= ~mouseReleasePending_;
    mouseReleasePending_.reset();
    keysDown_.reset();
    keysUp_ = keysReleasePending_;
    keysHeld_ &= ~keysReleasePending_;
    keysReleasePending_.reset();

    for (size_t i = 0; i < touches_.size(); ++i) {
        if (!occupied_[i]) continue;
        Touch& touch = touches_[i];
        touch.delta = {0, 0};
        // A lifted touch has already been visible for a frame with its final phase, so its slot is
        // freed now. A tap within frame 1 shows Began in frame 1, Ended in frame 2, and is gone in
        // frame 3.
        if (!touch.pressed) {
            occupied_[i] = false;
            touch = Touch{};
            if (primary_ == static_cast<int>(i)) primary_ = -1;
        } else if (lifts_[i] != Lift::None) {
            touch.phase = lifts_[i] == Lift::Canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            touch.pressed = false;
            lifts_[i] = Lift::None;
        } else {
            touch.phase = TouchPhase::Stationary;
        }
    }
}

void Input::SetDevices(bool touchscreen, bool mouse, bool keyboard) {
    touchscreen_ = touchscreen;
    mouse_ = mouse;
    keyboard_ = keyboard;
}

void Input::SetScreenKeyboard(bool visible, PixelRect area) {
    screenKeyboardVisible_ = visible;
    screenKeyboardArea_ = visible ? area : PixelRect{};
}

void Input::PressKey(Key key, KeyModifiers modifiers, bool repeat) {
    InputEvent event;
    event.type = InputEventType::KeyDown;
    event.key = key;
    event.modifiers = modifiers;
    event.repeat = repeat;
    Push(std::move(event));
    // The event has gone out by now, so a key without a bit in the tables is still reported as an
    // event.
    if (!Valid(key)) return;
    const size_t bit = Bit(key);
    // Pressing again in the same frame cancels the put-off release, and the key simply stays held.
    // Repeats of a held key send events but do not set the down flag again.
    keysReleasePending_[bit] = false;
    if (!keysHeld_[bit]) {
        keysHeld_[bit] = true;
        keysDown_[bit] = true;
    }
}

void Input::ReleaseKey(Key key, KeyModifiers modifiers) {
    InputEvent event;
    event.type = InputEventType::KeyUp;
    event.key = key;
    event.modifiers = modifiers;
    Push(std::move(event));
    if (!Valid(key)) return;
    const size_t bit = Bit(key);
    if (!keysHeld_[bit]) return;
    // Clearing the held bit at once would hide a quick tap from code that polls held keys, so
    // BeginFrame does it next frame.
    if (keysDown_[bit]) {
        keysReleasePending_[bit] = true;
    } else {
        keysHeld_[bit] = false;
        keysUp_[bit] = true;
    }
}

void Input::EnterText(std::string_view utf8) {
    // Empty text is dropped here, while ComposeText passes it on as an event. Composition text
    // does not enter text_, which gathers only the text entered during the frame.
    if (utf8.empty()) return;
    text_ += utf8;
    InputEvent event;
    event.type = InputEventType::Text;
    event.text = utf8;
    Push(std::move(event));
}

void Input::ComposeText(std::string_view utf8, int start, int length) {
    InputEvent event;
    event.type = InputEventType::Composition;
    event.text = utf8;
    event.compositionStart = start;
    event.compositionLength = length;
    Push(std::move(event));
}

void Input::MoveMouse(glm::vec2 position, glm::vec2 delta) {
    mousePosition_ = position;
    // Movements add up over the frame: (3, 0) and then (2, 1) poll as (5, 1), while each event
    // carries its own step.
    mouseDelta_ += delta;
    InputEvent event;
    event.type = InputEventType::MouseMove;
    event.position = position;
    event.delta = delta;
    Push(std::move(event));
}

void Input::PressMouseButton(MouseButton button, glm::vec2 position) {
    mousePosition_ = position;
    InputEvent event;
    event.type = InputEventType::MouseDown;
    event.button = button;
    event.position = position;
    Push(std::move(event));
    const size_t i = Index(button);
    mouseReleasePending_[i] = false;
    if (!mouseHeld_[i]) {
        mouseHeld_[i] = true;
        mouseDown_[i] = true;
    }
}

void Input::ReleaseMouseButton(MouseButton button, glm::vec2 position) {
    mousePosition_ = position;
    InputEvent event;
    event.type = InputEventType::MouseUp;
    event.button = button;
    event.position = position;
    Push(std::move(event));
    const size_t i = Index(button);
    if (!mouseHeld_[i]) return;
    // Same rule as for keys: a click within one frame stays held until the next BeginFrame.
    if (mouseDown_[i]) {
        mouseReleasePending_[i] = true;
    } else {
        mouseHeld_[i] = false;
        mouseUp_[i] = true;
    }
}

void Input::ScrollMouse(glm::vec2 notches) {
    mouseScroll_ += notches;
    InputEvent event;
    event.type = InputEventType::MouseWheel;
    // The wheel call brings no position, so the last known one is used.
    event.position = mousePosition_;
    event.delta = notches;
    Push(std::move(event));
}

void Input::BeginTouch(int64_t fingerId, glm::vec2 position) {
    // A second begin for a finger that still has a slot counts as a move, which keeps one slot per
    // finger.
    if (SlotOf(fingerId) >= 0) {
        MoveTouch(fingerId, position);
        return;
    }
    InputEvent event;
    event.type = InputEventType::TouchDown;
    event.fingerId = fingerId;
    event.position = position;
    Push(std::move(event));
    const auto free = std::find(occupied_.begin(), occupied_.end(), false);
    // With the slots full, the finger is reported through events only, and its later moves and
    // lift find no slot.
    if (free == occupied_.end()) return;
    const auto slot = static_cast<size_t>(free - occupied_.begin());
    // Counted before the slot is filled, or the new touch would count itself. Only a finger that
    // lands while no other is pressed can become primary. When the primary lifts, a finger already
    // down does not take over.
    const bool first = PressedTouchCount() == 0;
    occupied_[slot] = true;
    lifts_[slot] = Lift::None;
    touches_[slot] = Touch{fingerId, position, {0, 0}, TouchPhase::Began, true};
    if (first && primary_ < 0) primary_ = static_cast<int>(slot);
}

void Input::MoveTouch(int64_t fingerId, glm::vec2 position) {
    InputEvent event;
    event.type = InputEventType::TouchMove;
    event.fingerId = fingerId;
    event.position = position;
    const int slot = SlotOf(fingerId);
    if (slot >= 0) {
        Touch& touch = touches_[static_cast<size_t>(slot)];
        // The step has to be taken before the stored position is overwritten.
        event.delta = position - touch.position;
        touch.delta += event.delta;
        touch.position = position;
        // Began is kept for its whole frame, so a finger that lands and moves at once still polls
        // as a new touch.
        if (touch.pressed && touch.phase != TouchPhase::Began) touch.phase = TouchPhase::Moved;
    }
    Push(std::move(event));
}

void Input::EndTouch(int64_t fingerId, glm::vec2 position, bool canceled) {
    InputEvent event;
    event.type = InputEventType::TouchUp;
    event.fingerId = fingerId;
    event.position = position;
    event.canceled = canceled;
    Push(std::move(event));
    const int slot = SlotOf(fingerId);
    if (slot < 0) return;
    const auto i = static_cast<size_t>(slot);
    Touch& touch = touches_[i];
    // A touch that has already ended keeps its slot until the next BeginFrame; a repeated lift
    // sends an event but leaves the state alone.
    if (!touch.pressed) return;
    touch.delta += position - touch.position;
    touch.position = position;
    // The touch began this frame, so it stays pressed and the lift is recorded for BeginFrame to
    // apply.
    if (touch.phase == TouchPhase::Began) {
        lifts_[i] = canceled ? Lift::Canceled : Lift::Ended;
    } else {
        touch.phase = canceled ? TouchPhase::Canceled : TouchPhase::Ended;
        touch.pressed = false;
    }
}

// Goes through the normal release methods so that events and flags agree, and touches end as
// canceled. Inputs whose release is already put off are skipped, since their up event has been
// sent. The casts rely on bit and button indexes matching the enum values.
void Input::ReleaseAll() {
    for (size_t bit = 0; bit < KeyBits; ++bit)
        if (keysHeld_[bit] && !keysReleasePending_[bit]) ReleaseKey(static_cast<Key>(bit));
    for (size_t i = 0; i < ButtonCount; ++i)
        if (mouseHeld_[i] && !mouseReleasePending_[i]) ReleaseMouseButton(static_cast<MouseButton>(i), mousePosition_);
    for (size_t i = 0; i < touches_.size(); ++i)
        if (touches_[i].pressed && lifts_[i] == Lift::None) EndTouch(touches_[i].fingerId, touches_[i].position, true);
}

// Puts every field back to its initial value, device flags included, and sends no release events.
// The object stays in place, so references from Current remain valid.
void Input::Reset() { *this = Input(); }

}  // namespace Engine
