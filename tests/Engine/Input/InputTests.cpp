/*
 * Feeds hand-made key, mouse, touch and text input into a fresh Input in each test and checks what
 * its queries answer. BeginFrame is the clock: down and up edges, motion sums, touch phases and
 * the event list describe the time since the last BeginFrame, so the tests call it to step from
 * frame to frame and read the state in between. Held keys, the mouse position and the touch slots
 * carry over from one frame to the next. Short presses and taps need special care, because a
 * release in the frame of its press takes effect only at the next BeginFrame.
 */
#include <gtest/gtest.h>

#include "Engine/Input/Input.h"

namespace {

using Engine::Input;
using Engine::InputEventType;
using Engine::Key;
using Engine::MouseButton;
using Engine::TouchPhase;

// Comparing the three flags as one value also catches a flag that is set when it should be clear.
// The brace lists in the tests rely on the member order held, down, up.
struct Seen {
    bool held, down, up;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// GoogleTest finds this operator through the namespace of Seen and uses it for failure messages;
// without it, it would print the raw bytes.
std::ostream& operator<<(std::ostream& out, const Seen& s) {
    return out << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}

Seen KeySeen(const Input& input, Key key) { return {input.KeyHeld(key), input.KeyDown(key), input.KeyUp(key)}; }
Seen ButtonSeen(const Input& input, MouseButton b) {
    return {input.MouseButtonHeld(b), input.MouseButtonDown(b), input.MouseButtonUp(b)};
}

TEST(InputTest, KeyIsDownInItsFirstFrameHeldAfterAndUpInTheFrameOfRelease) {
    Input input;
    input.BeginFrame();
    input.PressKey(Key::Escape);
    EXPECT_EQ(KeySeen(input, Key::Escape), (Seen{true, true, false}));
    input.BeginFrame();
    input.PressKey(Key::Escape, {}, true);  // a repeat is no new press
    EXPECT_EQ(KeySeen(input, Key::Escape), (Seen{true, false, false}));
    input.BeginFrame();
    input.ReleaseKey(Key::Escape);
    // The press was in an earlier frame, so the release clears held at once and the up edge shows
    // before the next BeginFrame.
    EXPECT_EQ(KeySeen(input, Key::Escape), (Seen{false, false, true}));
    input.BeginFrame();
    EXPECT_EQ(KeySeen(input, Key::Escape), (Seen{false, false, false}));
    // Pins the number behind the enumerator, so renumbering the keys does not go unnoticed.
    EXPECT_EQ(static_cast<int>(Key::Escape), 27);
}

TEST(InputTest, APressReleasedWithinOneFrameIsHeldForThatFrame) {
    Input input;
    input.BeginFrame();
    input.PressKey(Key::Space);
    input.ReleaseKey(Key::Space);
    input.PressMouseButton(MouseButton::Right, {5, 5});
    input.ReleaseMouseButton(MouseButton::Right, {5, 5});
    // The release is put off because the key went down in this same frame. Code that polls once
    // per frame would otherwise miss the press altogether; it sees held and down now, and up only
    // after the next BeginFrame.
    EXPECT_EQ(KeySeen(input, Key::Space), (Seen{true, true, false}));
    EXPECT_EQ(ButtonSeen(input, MouseButton::Right), (Seen{true, true, false}));
    input.BeginFrame();
    EXPECT_EQ(KeySeen(input, Key::Space), (Seen{false, false, true}));
    EXPECT_EQ(ButtonSeen(input, MouseButton::Right), (Seen{false, false, true}));
    input.BeginFrame();
    EXPECT_EQ(KeySeen(input, Key::Space), (Seen{false, false, false}));
    EXPECT_EQ(ButtonSeen(input, MouseButton::Right), (Seen{false, false, false}));
}

TEST(InputTest, PressReleasePressInOneFrameStaysHeld) {
    Input input;
    input.BeginFrame();
    input.PressMouseButton(MouseButton::Left, {0, 0});
    input.ReleaseMouseButton(MouseButton::Left, {0, 0});
    // The second press must withdraw the release still pending from the line before. If it stayed
    // pending, the next BeginFrame would let go of a button that is physically down and the result
    // would be {false, false, true}.
    input.PressMouseButton(MouseButton::Left, {0, 0});
    input.BeginFrame();
    EXPECT_EQ(ButtonSeen(input, MouseButton::Left), (Seen{true, false, false}));
}

TEST(InputTest, MouseMotionAndWheelAddUpPerFrameWhileThePositionStays) {
    Input input;
    input.BeginFrame();
    input.MoveMouse({10, 20}, {3, -1});
    input.MoveMouse({12, 25}, {2, 5});
    input.ScrollMouse({0, 1});
    input.ScrollMouse({0, 2});
    // The sum is (3, -1) + (2, 5) = (5, 4). It comes from the deltas passed in, not from the
    // positions, whose difference would be (12, 25) - (10, 20) = (2, 5).
    EXPECT_EQ(input.MouseDelta(), glm::vec2(5, 4));
    EXPECT_EQ(input.MouseScroll(), glm::vec2(0, 3));
    EXPECT_EQ(input.MousePosition(), glm::vec2(12, 25));
    input.BeginFrame();
    EXPECT_EQ(input.MouseDelta(), glm::vec2(0, 0));
    EXPECT_EQ(input.MouseScroll(), glm::vec2(0, 0));
    EXPECT_EQ(input.MousePosition(), glm::vec2(12, 25));
}

TEST(InputTest, FingersTakeTheLowestFreeSlotAndKeepIt) {
    Input input;
    input.BeginFrame();
    input.BeginTouch(100, {1, 1});
    input.BeginTouch(200, {2, 2});
    EXPECT_EQ(input.TouchSlot(0).fingerId, 100);
    EXPECT_EQ(input.TouchSlot(1).fingerId, 200);
    EXPECT_EQ(input.PressedTouchCount(), 2);

    input.BeginFrame();
    // A finger with no event since BeginFrame turns from Began to Stationary.
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Stationary);
    input.EndTouch(100, {1, 3});
    // A lifted finger keeps its slot for the rest of the frame, with its last position, so a
    // reader can still learn where it left the screen.
    EXPECT_FALSE(input.TouchSlot(0).pressed);
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.TouchSlot(0).position, glm::vec2(1, 3));

    input.BeginFrame();  // slot 0 is free again
    // A free slot reads as finger id 0.
    EXPECT_EQ(input.TouchSlot(0).fingerId, 0);
    input.BeginTouch(300, {3, 3});
    // The new finger takes slot 0 because it is the lowest free one, while finger 200 stays in
    // slot 1 and does not move down. An index is therefore stable for as long as its finger is
    // down.
    EXPECT_EQ(input.TouchSlot(0).fingerId, 300);
    EXPECT_EQ(input.TouchSlot(1).fingerId, 200);
    EXPECT_TRUE(input.TouchSlot(1).pressed);
    // An index just below or just past the range answers with an unpressed touch instead of
    // failing.
    EXPECT_FALSE(input.TouchSlot(-1).pressed);
    EXPECT_FALSE(input.TouchSlot(Input::TouchSlotCount).pressed);
}

TEST(InputTest, TouchMotionGivesPhaseAndDelta) {
    Input input;
    input.BeginFrame();
    input.BeginTouch(7, {10, 10});
    input.MoveTouch(7, {12, 10});
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Began);  // still its first frame
    input.BeginFrame();
    input.MoveTouch(7, {15, 14});
    input.MoveTouch(7, {16, 14});
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Moved);
    // Both moves of the frame count: from (12, 10), where the last frame ended, to (16, 14) gives
    // (4, 4). The move made in the first frame is not part of it.
    EXPECT_EQ(input.TouchSlot(0).delta, glm::vec2(4, 4));
    input.BeginFrame();
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.TouchSlot(0).delta, glm::vec2(0, 0));
}

TEST(InputTest, PrimaryTouchIsTheFirstFingerOfAGestureUntilItLifts) {
    Input input;
    input.BeginFrame();
    EXPECT_FALSE(input.PrimaryTouch().pressed);
    input.BeginTouch(1, {1, 1});
    input.BeginFrame();
    input.BeginTouch(2, {2, 2});
    EXPECT_EQ(input.PrimaryTouch().fingerId, 1);

    input.BeginFrame();
    input.EndTouch(2, {2, 2});  // the second finger leaves: the first stays primary
    EXPECT_EQ(input.PrimaryTouch().fingerId, 1);
    EXPECT_TRUE(input.PrimaryTouch().pressed);

    input.BeginFrame();
    input.BeginTouch(3, {3, 3});
    input.BeginFrame();
    input.EndTouch(1, {1, 1});  // the primary lifts while finger 3 stays down
    EXPECT_FALSE(input.PrimaryTouch().pressed);
    input.BeginFrame();
    EXPECT_FALSE(input.PrimaryTouch().pressed);
    // Finger 3 had taken slot 1, left free by finger 2, and is still down, yet it is not promoted
    // to primary. The role stays vacant until the last finger of the gesture has lifted.
    EXPECT_TRUE(input.TouchSlot(1).pressed);

    input.BeginFrame();
    input.EndTouch(3, {3, 3});
    input.BeginFrame();
    input.BeginTouch(4, {4, 4});  // a new gesture
    EXPECT_EQ(input.PrimaryTouch().fingerId, 4);
    EXPECT_TRUE(input.PrimaryTouch().pressed);
}

TEST(InputTest, ATapWithinOneFrameIsPressedForThatFrame) {
    Input input;
    input.BeginFrame();
    input.BeginTouch(9, {4, 4});
    input.EndTouch(9, {4, 4});
    EXPECT_TRUE(input.PrimaryTouch().pressed);
    EXPECT_EQ(input.PrimaryTouch().phase, TouchPhase::Began);
    input.BeginFrame();
    EXPECT_FALSE(input.PrimaryTouch().pressed);
    // The end of the tap shows one frame late, so the slot is held for that extra frame and
    // becomes free only at the BeginFrame after it.
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Ended);
    input.BeginFrame();
    EXPECT_EQ(input.TouchSlot(0).fingerId, 0);
    EXPECT_EQ(input.PressedTouchCount(), 0);
}

TEST(InputTest, EventsKeepTheirOrderForOneFrame) {
    Input input;
    input.BeginFrame();
    input.PressKey(Key::A, {.shift = true});
    input.EnterText("A");
    input.ComposeText("ka", 2, 0);
    input.EnterText("\xE3\x81\x8B");
    input.ReleaseKey(Key::A);
    input.PressKey(static_cast<Key>(9999));  // unknown keys reach the events only
    // Six calls give six events in call order, so index 3 is the second text and index 4 the key
    // release. The assertion stops the test before a shorter list is indexed.
    ASSERT_EQ(input.Events().size(), 6u);
    EXPECT_EQ(input.Events()[0].type, InputEventType::KeyDown);
    EXPECT_TRUE(input.Events()[0].modifiers.shift);
    EXPECT_EQ(input.Events()[1].text, "A");
    EXPECT_EQ(input.Events()[2].type, InputEventType::Composition);
    EXPECT_EQ(input.Events()[2].compositionStart, 2);
    EXPECT_EQ(input.Events()[4].type, InputEventType::KeyUp);
    EXPECT_EQ(input.Events()[5].key, static_cast<Key>(9999));
    EXPECT_FALSE(input.KeyHeld(static_cast<Key>(9999)));
    // Only the entered texts are joined; the composition "ka" is an event but not part of the
    // text.
    EXPECT_EQ(input.TextEntered(), "A\xE3\x81\x8B");
    input.BeginFrame();
    EXPECT_TRUE(input.Events().empty());
    EXPECT_TRUE(input.TextEntered().empty());
}

TEST(InputTest, ReleaseAllLetsGoOfEverythingHeld) {
    Input input;
    input.BeginFrame();
    input.PressKey(Key::LeftShift);
    input.PressMouseButton(MouseButton::Left, {1, 1});
    input.BeginTouch(5, {2, 2});
    input.BeginFrame();
    input.ReleaseAll();
    // The presses were made a frame earlier, so the up edges show at once. The touch ends as
    // Canceled rather than Ended, which lets a reader tell it from a finger that was lifted.
    EXPECT_EQ(KeySeen(input, Key::LeftShift), (Seen{false, false, true}));
    EXPECT_EQ(ButtonSeen(input, MouseButton::Left), (Seen{false, false, true}));
    EXPECT_EQ(input.TouchSlot(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(input.TouchSlot(0).pressed);
    input.BeginFrame();
    EXPECT_EQ(input.PressedTouchCount(), 0);
    EXPECT_FALSE(input.KeyHeld(Key::LeftShift));
}

TEST(InputTest, ScreenKeyboardAreaIsEmptyWhileHidden) {
    Input input;
    input.SetScreenKeyboard(true, {0, 0, 1080, 800});
    EXPECT_TRUE(input.ScreenKeyboardVisible());
    EXPECT_EQ(input.ScreenKeyboardArea().height, 800);
    input.SetScreenKeyboard(false, {0, 0, 1080, 800});
    // The rectangle passed along with false is dropped, so the area compares equal to a default
    // one. Neither call here needs a BeginFrame to take effect.
    EXPECT_EQ(input.ScreenKeyboardArea(), Engine::PixelRect{});
}

}  // namespace
