#pragma once
// The input of the current frame. The platform's event pump writes it (BeginFrame, then one call
// per event); tests inject input through the same calls. Positions are in pixels with the origin
// at the bottom-left of the screen. Main thread only.
//
// A press is seen for at least one frame: a button, key or touch pressed and released between two
// frames reads as held during the frame that saw both, and as released in the next.
#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

#include "Engine/Input/Key.h"
#include "Engine/Input/PixelRect.h"

namespace Engine {

enum class MouseButton { Left, Right, Middle };

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int64_t fingerId = 0;
    glm::vec2 position{0, 0};
    glm::vec2 delta{0, 0};  // moved since the last frame
    TouchPhase phase = TouchPhase::Ended;
    bool pressed = false;   // down during this frame
};

enum class InputEventType { KeyDown, KeyUp, Text, Composition, MouseDown, MouseUp, MouseMove, MouseWheel, TouchDown, TouchMove, TouchUp };

// One event of the frame, in the order it happened; the fields that do not belong to its type keep
// their defaults.
struct InputEvent {
    InputEventType type = InputEventType::KeyDown;
    Key key = Key::None;
    KeyModifiers modifiers;
    bool repeat = false;     // a key held down and repeating
    MouseButton button = MouseButton::Left;
    int64_t fingerId = 0;
    glm::vec2 position{0, 0};
    glm::vec2 delta{0, 0};   // pointer motion, or the wheel's turn
    std::string text;        // typed text, or the composition an input method is building
    int compositionStart = 0;
    int compositionLength = 0;
    bool canceled = false;   // a touch the system took away
};

class Input {
public:
    static constexpr int TouchSlotCount = 10;

    // The process's input, fed by the window's event pump.
    static Input& Current();

    bool TouchscreenPresent() const { return touchscreen_; }
    bool MousePresent() const { return mouse_; }
    bool KeyboardPresent() const { return keyboard_; }

    // Each finger keeps the lowest slot free when it touched down until the frame after it lifts.
    const Touch& TouchSlot(int index) const;
    int PressedTouchCount() const;
    // The first finger of a gesture (the one that touched down while no other was down) until it
    // lifts; afterwards none until every finger is up and a new one touches down. None reads as a
    // touch that is not pressed.
    const Touch& PrimaryTouch() const;

    bool MouseButtonHeld(MouseButton button) const { return mouseHeld_[Index(button)]; }
    bool MouseButtonDown(MouseButton button) const { return mouseDown_[Index(button)]; }
    bool MouseButtonUp(MouseButton button) const { return mouseUp_[Index(button)]; }
    glm::vec2 MousePosition() const { return mousePosition_; }
    glm::vec2 MouseDelta() const { return mouseDelta_; }
    // The wheel's turn this frame in notches; y is positive away from the player.
    glm::vec2 MouseScroll() const { return mouseScroll_; }

    bool KeyHeld(Key key) const { return Valid(key) && keysHeld_[Bit(key)]; }
    bool KeyDown(Key key) const { return Valid(key) && keysDown_[Bit(key)]; }
    bool KeyUp(Key key) const { return Valid(key) && keysUp_[Bit(key)]; }
    // The text typed this frame, UTF-8.
    const std::string& TextEntered() const { return text_; }
    const std::vector<InputEvent>& Events() const { return events_; }

    // While active, typed text arrives (and phones show their on-screen keyboard).
    bool TextInputActive() const { return textInputActive_; }
    void SetTextInputActive(bool active) { textInputActive_ = active; }
    bool ScreenKeyboardVisible() const { return screenKeyboardVisible_; }
    // The on-screen keyboard's area; empty when none shows or the platform does not tell.
    PixelRect ScreenKeyboardArea() const { return screenKeyboardArea_; }

    // Writers: the event pump, and tests.
    void BeginFrame();
    void SetDevices(bool touchscreen, bool mouse, bool keyboard);
    void SetScreenKeyboard(bool visible, PixelRect area);
    void PressKey(Key key, KeyModifiers modifiers = {}, bool repeat = false);
    void ReleaseKey(Key key, KeyModifiers modifiers = {});
    void EnterText(std::string_view utf8);
    void ComposeText(std::string_view utf8, int start, int length);
    void MoveMouse(glm::vec2 position, glm::vec2 delta);
    void PressMouseButton(MouseButton button, glm::vec2 position);
    void ReleaseMouseButton(MouseButton button, glm::vec2 position);
    void ScrollMouse(glm::vec2 notches);
    void BeginTouch(int64_t fingerId, glm::vec2 position);
    void MoveTouch(int64_t fingerId, glm::vec2 position);
    void EndTouch(int64_t fingerId, glm::vec2 position, bool canceled = false);
    // Lets go of every key, button and touch (the window lost focus, so their releases never come).
    void ReleaseAll();
    // Forgets everything, devices included (tests).
    void Reset();

private:
    static constexpr size_t KeyBits = 512;
    static constexpr size_t ButtonCount = 3;

    static size_t Index(MouseButton button) { return static_cast<size_t>(button); }
    static bool Valid(Key key) { return static_cast<int32_t>(key) > 0 && static_cast<size_t>(key) < KeyBits; }
    static size_t Bit(Key key) { return static_cast<size_t>(key); }
    int SlotOf(int64_t fingerId) const;
    void Push(InputEvent event) { events_.push_back(std::move(event)); }

    bool touchscreen_ = false;
    bool mouse_ = false;
    bool keyboard_ = false;

    std::array<Touch, TouchSlotCount> touches_{};
    std::array<bool, TouchSlotCount> occupied_{};
    // A finger lifted in the frame it touched down lifts at the next BeginFrame.
    enum class Lift : uint8_t { None, Ended, Canceled };
    std::array<Lift, TouchSlotCount> lifts_{};
    int primary_ = -1;

    std::bitset<ButtonCount> mouseHeld_, mouseDown_, mouseUp_, mouseReleasePending_;
    glm::vec2 mousePosition_{0, 0};
    glm::vec2 mouseDelta_{0, 0};
    glm::vec2 mouseScroll_{0, 0};

    std::bitset<KeyBits> keysHeld_, keysDown_, keysUp_, keysReleasePending_;
    std::string text_;
    std::vector<InputEvent> events_;

    bool textInputActive_ = false;
    bool screenKeyboardVisible_ = false;
    PixelRect screenKeyboardArea_;
};

}  // namespace Engine
