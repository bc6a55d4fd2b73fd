// The window's input reaching a stack of panels: presses to the topmost panel hit, keys and text
// to the focused one, touches as numbered pointers, and text input while a text field has focus.
#include <gtest/gtest.h>

#include <vector>

#include "Engine/Input/Input.h"
#include "Engine/Ui/Button.h"
#include "Engine/Ui/Gl/PanelInput.h"
#include "Engine/Ui/TextField.h"
#include "UiTestSupport.h"

namespace {

using namespace Engine::Ui;
using Engine::Input;
using Engine::MouseButton;

// Two 800 x 600 panels at one pixel a point: the top one has a 100-point box at its top left,
// the bottom one a field and a button over its whole width.
class PanelInputTest : public ::testing::Test {
protected:
    // Builds both trees and lays them out with Update, so the first press already has boxes to
    // hit. The raw element pointers stay valid because the panels' trees own the elements.
    PanelInputTest() {
        for (Panel* p : {&top, &bottom}) p->SetPixelSize({800, 600});
        top.Root().AddStyleSheet(StyleSheet::Parse("#box { width: 100px; height: 100px; }"));
        box = &top.Root().Add(std::make_shared<Element>("box"));
        box->SetPicking(PickingMode::Position);
        // With its root ignored by picking, the top panel takes presses on the box alone.
        // Elsewhere they fall through to the bottom panel, which the tests count on.
        top.Root().SetPicking(PickingMode::Ignore);
        // Stacked from the top, the field covers points y 0 to 100 and the button 100 to 400. In
        // window pixels, counted from the bottom, y 550 is the field and y 300 the button.
        bottom.Root().AddStyleSheet(StyleSheet::Parse(".ui-text-field { height: 100px; } .ui-button { height: 300px; }"));
        field = &bottom.Root().Add(std::make_shared<TextField>());
        button = &bottom.Root().Add(std::make_shared<Button>("Go"));
        button->Clicked().Subscribe([this] { ++clicks; });
        top.Update();
        bottom.Update();
    }

    // Feeds one frame of input.
    template <typename F>
    void Frame(F&& events) {
        // A new frame has to begin before the events are recorded, and Feed comes last so that it
        // sees the whole batch at once.
        input.BeginFrame();
        events(input);
        router.Feed(panels, input);
    }

    Panel top, bottom;
    // The topmost panel comes first. This member must stay declared below the two panels whose
    // addresses it takes.
    std::vector<Panel*> panels{&top, &bottom};
    Element* box;
    TextField* field;
    Button* button;
    int clicks = 0;
    Input input;
    // One router serves all frames of a test, since it has to remember which panel holds a press
    // until the release.
    Engine::Ui::Gl::PanelInput router;
};

TEST_F(PanelInputTest, PressesGoToTheTopmostPanelHitAndStayWithItUntilReleased) {
    int boxDowns = 0;
    box->On<PointerDownEvent>([&](PointerDownEvent& e) {
        ++boxDowns;
        EXPECT_EQ(e.position, (Vec2{50, 50})) << "bottom-left pixels to top-left points";
    });
    // Window y 550 is 600 - 550 = 50 points from the top, inside the 100-point box.
    Frame([](Input& in) { in.PressMouseButton(MouseButton::Left, {50, 550}); });
    EXPECT_EQ(boxDowns, 1);
    Frame([](Input& in) { in.ReleaseMouseButton(MouseButton::Left, {400, 300}); });
    EXPECT_EQ(clicks, 0) << "the release belongs to the top panel's press";

    Frame([](Input& in) {
        in.PressMouseButton(MouseButton::Left, {400, 300});  // point (400, 300): the button
        in.ReleaseMouseButton(MouseButton::Left, {400, 300});
    });
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(boxDowns, 1);
}

TEST_F(PanelInputTest, AnotherButtonPressedWhileTheMouseIsHeldStaysWithThePanelHoldingIt) {
    // Only the left button captures, so the right press later in the test does not ask for a
    // capture of its own.
    box->On<PointerDownEvent>([this](PointerDownEvent& e) {
        if (e.button == 0) box->CapturePointer(e.pointerId);
    });
    Frame([](Input& in) { in.PressMouseButton(MouseButton::Left, {50, 550}); });  // the top panel's box
    ASSERT_EQ(top.PointerCapture(0), box);
    // The right button goes down and up while the left is still held. Its release must not end the
    // hold, and the left release then clears the capture.
    Frame([](Input& in) {
        in.PressMouseButton(MouseButton::Right, {400, 300});  // over the bottom panel's button
        in.ReleaseMouseButton(MouseButton::Right, {400, 300});
        in.ReleaseMouseButton(MouseButton::Left, {400, 300});
    });
    EXPECT_EQ(top.PointerCapture(0), nullptr) << "no capture outlives the buttons";
    EXPECT_EQ(bottom.PointerCapture(0), nullptr);
    EXPECT_EQ(clicks, 0);
}

TEST_F(PanelInputTest, KeysAndTextReachTheFocusedFieldAndTextInputFollowsItsFocus) {
    EXPECT_FALSE(Engine::Ui::Gl::PanelInput::WantsText(panels));
    Frame([](Input& in) { in.PressMouseButton(MouseButton::Left, {400, 550}); });  // the field
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(Engine::Ui::Gl::PanelInput::WantsText(panels));
    // The order matters: Shift+Left can select the "c" only once "abc" has been entered and the
    // caret stands behind it.
    Frame([](Input& in) {
        in.ReleaseMouseButton(MouseButton::Left, {400, 550});
        in.EnterText("abc");
        in.PressKey(Engine::Key::LeftArrow, {.shift = true});
        in.ComposeText("ni", 2, 0);
    });
    // Composed text stays apart from the value: "ni" is pending, yet the value is still "abc" and
    // the "c" still selected.
    EXPECT_EQ(field->Value(), "abc");
    EXPECT_EQ(field->SelectedText(), "c");
    EXPECT_EQ(field->Composition(), "ni");

    field->SetEnabled(false);
    EXPECT_FALSE(Engine::Ui::Gl::PanelInput::WantsText(panels));
    field->SetEnabled(true);
    // Focuses the field explicitly, so that the press below has a focus to take away.
    field->Focus();
    Frame([](Input& in) { in.PressMouseButton(MouseButton::Left, {50, 550}); });  // the top panel's box
    EXPECT_FALSE(field->IsFocused()) << "a press on another panel takes the focus away";
    EXPECT_FALSE(Engine::Ui::Gl::PanelInput::WantsText(panels));
}

TEST_F(PanelInputTest, FingersArePointersFromOneAndTheWheelTurnsAwayToScrollUp) {
    std::vector<std::pair<int, bool>> downs;
    button->On<PointerDownEvent>([&](PointerDownEvent& e) { downs.emplace_back(e.pointerId, e.isPrimary); });
    std::vector<float> wheel;
    button->On<WheelEvent>([&](WheelEvent& e) { wheel.push_back(e.delta.y); });
    Frame([](Input& in) {
        in.BeginTouch(77, {400, 300});
        in.BeginTouch(78, {410, 300});
    });
    Frame([](Input& in) {
        in.EndTouch(77, {400, 300});
        in.BeginTouch(79, {420, 300});
        // The scroll call carries no position, so the mouse is first put over the button that
        // should get the wheel.
        in.MoveMouse({400, 300}, {0, 0});
        in.ScrollMouse({0, 1});
    });
    // Touch 77 becomes pointer 1 and 78 pointer 2. Once 77 lifts, 79 takes over the free number 1,
    // but it is not primary, as 78 is still down.
    EXPECT_EQ(downs, (std::vector<std::pair<int, bool>>{{1, true}, {2, false}, {1, false}}));
    EXPECT_EQ(clicks, 1) << "the first finger's tap";
    EXPECT_EQ(wheel, std::vector<float>{-1});
}

}  // namespace
