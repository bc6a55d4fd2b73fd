// The controls driven by injected input: button clicks, text editing with selection, clipboard,
// input-method composition, masking and length limits, integer parsing, slider dragging, and
// scroll views dragged and wheeled.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "Engine/Ui/Button.h"
#include "Engine/Ui/Clipboard.h"
#include "Engine/Ui/ScrollView.h"
#include "Engine/Ui/Slider.h"
#include "Engine/Ui/TextField.h"
#include "Engine/Ui/Toggle.h"
#include "UiTestSupport.h"

namespace {

using namespace Engine::Ui;
using UiTest::PanelTest;

class ControlTest : public PanelTest {
protected:
    // The clipboard is shared between tests, so it is emptied before each one.
    ControlTest() { Clipboard::SetText(""); }

    // These three share the default pointer 0, so a press, its moves and its release belong to one
    // gesture. Passing another id, as the touch test does, must be done in all three calls.
    void Press(Vec2 at, int id = 0) { panel->InjectPointerDown({.pointerId = id, .button = 0, .position = at}); }
    void Move(Vec2 at, int id = 0) { panel->InjectPointerMove({.pointerId = id, .button = 0, .position = at}); }
    void Release(Vec2 at, int id = 0) { panel->InjectPointerUp({.pointerId = id, .button = 0, .position = at}); }
    void Key(KeyCode key, uint8_t modifiers = 0) { panel->InjectKeyDown(key, modifiers); }
    // Relies on a letter's key code being its lower-case character, so pass 'c' and not 'C'.
    void Command(char letter) { panel->InjectKeyDown(static_cast<KeyCode>(letter), Control); }

    template <typename T>
    std::vector<T>& Record(Element& e) {
        // The handler and logs_ share ownership of the list, so the returned reference stays valid
        // for the whole test, also when logs_ grows or the element goes away. Storing it as
        // shared_ptr<void> lets lists of different value types sit in one vector and still be
        // destroyed correctly.
        auto log = std::make_shared<std::vector<T>>();
        e.On<ChangeEvent<T>>([log](ChangeEvent<T>& c) { log->push_back(c.newValue); });
        logs_.push_back(log);
        return *log;
    }

private:
    std::vector<std::shared_ptr<void>> logs_;
};

// --- Button -------------------------------------------------------------------------------------

TEST_F(ControlTest, ButtonClicksOnlyWhenReleasedOnItselfAndWhileEnabled) {
    // Fixes the button to the area from (0, 0) to (100, 40), so that {50, 20} is on it and {300,
    // 300} is not.
    Css(".b { position: absolute; left: 0; top: 0; width: 100px; height: 40px; }");
    auto& button = Root().Add(std::make_shared<Button>("Place"));
    button.AddClass("b");
    int clicks = 0;
    button.Clicked().Subscribe([&] { ++clicks; });
    Tick();

    Press({50, 20});
    Release({60, 30});
    EXPECT_EQ(clicks, 1) << "press and release on it";

    Press({50, 20});
    Move({300, 300});
    Release({300, 300});
    EXPECT_EQ(clicks, 1) << "dragged away before the release";

    Press({50, 20});
    Move({300, 300});
    Move({10, 10});
    Release({10, 10});
    EXPECT_EQ(clicks, 2) << "dragged away and back";

    Press({300, 300});
    Release({50, 20});
    EXPECT_EQ(clicks, 2) << "pressed elsewhere, released on it";

    // Keyboard use needs the focus. Return and a submit each count as one click, with no pointer
    // involved.
    button.Focus();
    Key(KeyCode::Return);
    EXPECT_EQ(clicks, 3) << "Return while focused";
    panel->InjectSubmit();
    EXPECT_EQ(clicks, 4);

    button.SetEnabled(false);
    Press({50, 20});
    Release({50, 20});
    EXPECT_EQ(clicks, 4) << "disabled";
}

TEST_F(ControlTest, ControlsCarryRemovableClassesAndFindableParts) {
    auto& button = Root().Add(std::make_shared<Button>("Go"));
    EXPECT_TRUE(button.HasClass(Button::UssClass));
    EXPECT_FALSE(button.HasClass(Label::UssClass));
    // The default look hangs on the class alone, so without it the background turns fully
    // transparent.
    button.RemoveClass(Button::UssClass);
    Tick();
    EXPECT_EQ(button.Resolved().backgroundColor.a, 0) << "no look left without the class";

    auto& field = Root().Add(std::make_shared<TextField>("Name"));
    EXPECT_EQ(field.FindByClass(TextInputBase::InputUssClass), &field.InputElement());
    EXPECT_EQ(field.FindByClass(TextInputBase::LabelUssClass), &field.LabelElement());
    auto& toggle = Root().Add(std::make_shared<Toggle>("Sound"));
    EXPECT_EQ(toggle.FindByClass(Toggle::LabelUssClass), &toggle.LabelElement());
    EXPECT_NE(toggle.FindByClass(Toggle::CheckmarkUssClass), nullptr);
    auto& slider = Root().Add(std::make_shared<Slider>());
    EXPECT_EQ(slider.FindByClass(Slider::DragContainerUssClass), &slider.DragContainer());
    EXPECT_EQ(slider.FindByClass(Slider::DraggerUssClass), &slider.Dragger());
    auto& view = Root().Add(std::make_shared<ScrollView>());
    EXPECT_EQ(view.FindByClass(ScrollView::ViewportUssClass), &view.ContentViewport());
    EXPECT_EQ(view.FindByClass(ScrollView::ContentUssClass), &view.ContentContainer());
    // The view passes added children on to its content container, so the child's parent is that
    // container and not the view itself.
    auto& child = view.Add(std::make_shared<Element>("child"));
    EXPECT_EQ(child.Parent(), &view.ContentContainer());
}

// --- Toggle -------------------------------------------------------------------------------------

TEST_F(ControlTest, ToggleFlipsOnClickAndSpaceAndShowsChecked) {
    Css(".t { position: absolute; left: 0; top: 0; width: 100px; height: 20px; }");
    auto& toggle = Root().Add(std::make_shared<Toggle>("Music"));
    toggle.AddClass("t");
    // Set before Record subscribes, so the empty list below shows that the first update raises no
    // change by itself.
    toggle.SetValueWithoutNotify(true);
    auto& changes = Record<bool>(toggle);
    Tick();
    EXPECT_TRUE(toggle.IsChecked());
    EXPECT_TRUE(changes.empty());

    Press({10, 10});
    Release({10, 10});
    EXPECT_FALSE(toggle.Value());
    EXPECT_FALSE(toggle.IsChecked());
    Key(KeyCode::Space);  // focused by the press
    EXPECT_TRUE(toggle.Value());
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}

// --- Text field ---------------------------------------------------------------------------------

class TextFieldTest : public ControlTest {
protected:
    TextFieldTest() {
        // Without padding and border the text starts at the input's left edge, which the test that
        // presses one point inside it depends on.
        Css(".f { position: absolute; left: 0; top: 0; width: 300px; } .ui-text-field__input { padding: 0; border-width: 0; }");
        field.AddClass("f");
        Root().Add(fieldOwner);
        Tick();
        field.Focus();
    }

    // The order of these members matters: field refers to what fieldOwner holds, and changes
    // subscribes to field. All three are ready before the constructor body runs.
    std::shared_ptr<TextField> fieldOwner = std::make_shared<TextField>();
    TextField& field = *fieldOwner;
    std::vector<std::string>& changes = Record<std::string>(field);
};

TEST_F(TextFieldTest, TypingEditsAtTheCaretAndRaisesEachChange) {
    panel->InjectText("héllo");
    EXPECT_EQ(field.Value(), "héllo");
    // The caret counts bytes: "héllo" has five characters and six bytes. The arrow keys still move
    // by whole characters, so four steps back pass o, l, l and é and end at 1.
    EXPECT_EQ(field.CursorIndex(), 6u);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::LeftArrow);
    Key(KeyCode::LeftArrow);  // before the é, which is two bytes
    EXPECT_EQ(field.CursorIndex(), 1u);
    Key(KeyCode::Delete);
    EXPECT_EQ(field.Value(), "hllo");
    // One call makes one change, however many characters it brings: "e x " goes in after the "h"
    // as a single entry.
    panel->InjectText("e\tx\n");  // control characters become spaces
    EXPECT_EQ(field.Value(), "he x llo");
    Key(KeyCode::End);
    Key(KeyCode::Backspace);
    Key(KeyCode::Home);
    Key(KeyCode::Backspace);  // nothing before the start
    EXPECT_EQ(field.Value(), "he x ll");
    // Four entries: the Backspace at the start of the text altered nothing and so raised nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"héllo", "hllo", "he x llo", "he x ll"}));

    field.SetValueWithoutNotify("quiet");
    EXPECT_EQ(field.Value(), "quiet");
    EXPECT_EQ(field.Text(), "quiet");
    EXPECT_EQ(changes.size(), 4u);
    field.SetValue("loud");
    EXPECT_EQ(changes.back(), "loud");
}

TEST_F(TextFieldTest, SelectionReplacesAndTheClipboardCopiesCutsAndPastes) {
    panel->InjectText("one two");
    Key(KeyCode::LeftArrow, Shift);
    Key(KeyCode::LeftArrow, Shift);
    Key(KeyCode::LeftArrow, Shift);
    EXPECT_EQ(field.SelectedText(), "two");
    Command('c');
    EXPECT_EQ(Clipboard::Text(), "two");
    // With a selection from 4 to 7, the arrow goes to 4 and does not step on to 3. The paste then
    // lands between "one " and "two".
    Key(KeyCode::LeftArrow);  // collapses to the selection's start
    EXPECT_FALSE(field.HasSelection());
    EXPECT_EQ(field.CursorIndex(), 4u);
    Command('v');
    EXPECT_EQ(field.Value(), "one twotwo");

    Command('a');
    EXPECT_EQ(field.SelectedText(), "one twotwo");
    Command('x');
    EXPECT_EQ(field.Value(), "");
    EXPECT_EQ(Clipboard::Text(), "one twotwo");
    // Pasted text gets the same treatment as typed text: the line break becomes a space.
    Clipboard::SetText("pasted\nline");
    Command('v');
    EXPECT_EQ(field.Value(), "pasted line");
    field.SelectRange(0, 6);
    panel->InjectText("typed");
    EXPECT_EQ(field.Value(), "typed line");
}

TEST_F(TextFieldTest, APressPlacesTheCaretAndADragSelects) {
    field.SetValueWithoutNotify("abcdef");
    Tick();
    const Rect input = field.InputElement().WorldBound();
    ASSERT_TRUE(input.IsKnown());
    Press({input.x + 1, input.y + 5});
    EXPECT_EQ(field.CursorIndex(), 0u);
    // Beyond the right edge the drag still reaches the field, and the selection runs to the end of
    // the text.
    Move({input.x + input.width + 50, input.y + 5});
    Release({input.x + input.width + 50, input.y + 5});
    EXPECT_EQ(field.SelectedText(), "abcdef");
    Press({input.x + 1, input.y + 5});
    EXPECT_FALSE(field.HasSelection());
}

TEST_F(TextFieldTest, CompositionShowsWithoutTypingUntilTheInputMethodCommits) {
    panel->InjectText("ab");
    Key(KeyCode::LeftArrow);
    panel->InjectComposition("ka", 2, 0);
    EXPECT_EQ(field.Composition(), "ka");
    EXPECT_EQ(field.Text(), "ab");
    EXPECT_EQ(changes.size(), 1u);
    // The input method ends its composition first and then delivers the result as ordinary text,
    // which goes in at the caret between "a" and "b".
    panel->InjectComposition("", 0, 0);
    panel->InjectText("か");
    EXPECT_EQ(field.Composition(), "");
    EXPECT_EQ(field.Value(), "aかb");
    field.Blur();
    EXPECT_EQ(field.Composition(), "");
}

TEST_F(TextFieldTest, MaximumLengthCountsUtf16UnitsEverywhere) {
    field.SetMaxLength(5);
    // Text that is too long is cut to what fits and not refused as a whole.
    panel->InjectText("abcdefg");
    EXPECT_EQ(field.Value(), "abcde");
    panel->InjectText("x");
    EXPECT_EQ(field.Value(), "abcde") << "full";
    field.SelectRange(1, 3);  // "bc" makes room for two units
    // Two units are free: the emoji takes both and the "z" is dropped.
    panel->InjectText("😀z");  // an emoji is two units
    EXPECT_EQ(field.Value(), "a😀de");
    field.SelectRange(0, 1);
    // Replacing "a" frees one unit and the emoji needs two. It is never split, and since nothing
    // can go in, the selected "a" stays as well.
    panel->InjectText("😀");  // no room for both units
    EXPECT_EQ(field.Value(), "a😀de");

    field.SetValueWithoutNotify("123456789");
    EXPECT_EQ(field.Value(), "12345");
    // A lower limit cuts the text already there, and a negative one lifts the limit.
    field.SetMaxLength(3);
    EXPECT_EQ(field.Text(), "123");
    field.SetMaxLength(-1);
    panel->InjectText("4567");
    EXPECT_EQ(field.Text(), "1234567");
}

TEST_F(TextFieldTest, PasswordsAreMaskedAndNeverLeaveTheField) {
    // Without growing, the input is as wide as its text, so its layout width measures what is
    // drawn.
    Css(".ui-text-field__input { flex-grow: 0; }");
    Tick();
    auto widthOf = [&](const char* text) {
        field.SetValueWithoutNotify(text);
        Tick();
        return field.InputElement().Layout().width;
    };
    // Shows first that the font gives these texts different widths; otherwise the equal widths
    // below would prove nothing about the mask.
    EXPECT_NE(widthOf("WWW"), widthOf("iii"));
    field.SetPasswordMode(true);
    const float masked = widthOf("WWW");
    EXPECT_GT(masked, 0);
    EXPECT_EQ(masked, widthOf("iii"));
    EXPECT_EQ(masked, widthOf("ééé")) << "one mask a character, not a byte";

    Clipboard::SetText("before");
    // In password mode copy and cut do nothing: the clipboard keeps "before", and the cut does not
    // delete the selected text either.
    Command('a');
    Command('c');
    Command('x');
    EXPECT_EQ(Clipboard::Text(), "before");
    EXPECT_EQ(field.Value(), "ééé");
    Command('v');
    EXPECT_EQ(field.Value(), "before") << "pasting into a password is fine";
}

TEST_F(TextFieldTest, DelayedFieldsCommitOnReturnOrBlur) {
    field.SetDelayed(true);
    // The text changes while typing but the value does not, so there is one change for each
    // commit: "abc" on Return and "abcd" on losing the focus.
    panel->InjectText("abc");
    EXPECT_EQ(field.Value(), "");
    Key(KeyCode::Return);
    EXPECT_EQ(field.Value(), "abc");
    panel->InjectText("d");
    field.Blur();
    EXPECT_EQ(changes, (std::vector<std::string>{"abc", "abcd"}));
}

// --- Integer field ------------------------------------------------------------------------------

TEST_F(ControlTest, IntegerFieldTakesDigitsAndALeadingMinusAndHoldsTheRange) {
    auto& field = Root().Add(std::make_shared<IntegerField>("Amount"));
    auto& changes = Record<int64_t>(field);
    Tick();
    field.Focus();
    EXPECT_EQ(field.Text(), "0");

    struct Case {
        const char* typed;
        const char* text;
        int64_t value;
    } cases[] = {
        {"-12a3", "-123", -123},
        {"4-5", "45", 45},  // a minus only at the start
        {"--7", "-7", -7},
        {"99999999999999999999", "99999999999999999999", std::numeric_limits<int64_t>::max()},
        {"-99999999999999999999", "-99999999999999999999", std::numeric_limits<int64_t>::min()},
        {"x", "", std::numeric_limits<int64_t>::min()},  // no number: the value stays
    };
    // The cases share one field and must run in this order: the last one, "x", leaves no digits
    // and expects the value set by the case before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Selecting all and deleting empties the text, so that each case starts with nothing
        // before its first character.
        Command('a');
        Key(KeyCode::Delete);
        panel->InjectText(c.typed);
        // Text and value can differ while editing: twenty nines stay as typed, while the value is
        // held at the largest 64-bit integer.
        EXPECT_EQ(field.Text(), c.text);
        EXPECT_EQ(field.Value(), c.value);
    }
    // Committing rewrites the text from the value, which is how the empty text turns back into a
    // number.
    Key(KeyCode::Return);
    EXPECT_EQ(field.Text(), std::to_string(std::numeric_limits<int64_t>::min())) << "the value shows again";

    Key(KeyCode::Home);
    panel->InjectText("5");
    EXPECT_EQ(field.Text(), "-9223372036854775808") << "nothing before the minus";
    field.SetValueWithoutNotify(42);
    EXPECT_EQ(field.Text(), "42");
    const size_t before = changes.size();
    // Setting the value it already has raises no change.
    field.SetValue(42);
    EXPECT_EQ(changes.size(), before);
    field.SetValue(-1);
    EXPECT_EQ(changes.back(), -1);
}

// --- Slider -------------------------------------------------------------------------------------

class SliderTest : public ControlTest {
protected:
    // 112 points wide with a 12-point dragger: the dragger travels 100.
    Slider& Make(float low, float high, float pageSize = 0) {
        Css(".s { position: absolute; left: 0; top: 0; width: 112px; }");
        auto& slider = Root().Add(std::make_shared<Slider>(low, high, SliderDirection::Horizontal, pageSize));
        slider.AddClass("s");
        // Laid out before returning, because presses are matched against the dragger's actual
        // place.
        Tick();
        return slider;
    }
};

TEST_F(SliderTest, DraggingTheDraggerFollowsThePointerWithinTheRange) {
    Slider& slider = Make(0, 100);
    auto& changes = Record<float>(slider);
    EXPECT_EQ(slider.Dragger().Layout().width, 12);
    Press({6, 10});  // the middle of the dragger
    EXPECT_EQ(slider.Value(), 0);
    // The pointer went 50 points of the 100 the dragger can travel, so the value is half the
    // range.
    Move({56, 10});
    EXPECT_FLOAT_EQ(slider.Value(), 50);
    Move({56, 300});  // off the slider: captured, so it still follows
    EXPECT_FLOAT_EQ(slider.Value(), 50);
    Move({500, 10});
    EXPECT_FLOAT_EQ(slider.Value(), 100);
    Move({-50, 10});
    EXPECT_FLOAT_EQ(slider.Value(), 0);
    Release({-50, 10});
    Move({56, 10});
    EXPECT_FLOAT_EQ(slider.Value(), 0) << "released";
    // Three entries for the whole drag: the move to {56, 300} gave 50 again, and an unchanged
    // value is not reported.
    EXPECT_EQ(changes, (std::vector<float>{50, 100, 0}));

    Tick();
    EXPECT_FLOAT_EQ(slider.Dragger().Layout().x, 0);
    slider.SetValue(75);
    Tick();
    // 75 percent of 100 points of travel.
    EXPECT_FLOAT_EQ(slider.Dragger().WorldBound().x, 75) << "placed by percent";
}

TEST_F(SliderTest, DraggingToTheEndsGivesTheEndsExactly) {
    // Ranges where low + (high - low) rounds short of high in float.
    for (auto [low, high] : {std::pair{30.1428566f, 122.666664f}, std::pair{112.0f, -154.333328f}}) {
        SCOPED_TRACE(high);
        // Each slider takes the same place in the corner, so the previous one must go before the
        // next is pressed.
        Root().Clear();
        Slider& slider = Make(low, high);
        Press({6, 10});
        Move({500, 10});
        // Compared exactly on purpose: a value a rounding step away from the end would pass
        // EXPECT_FLOAT_EQ. The second range is reversed, so the same holds when high is the
        // smaller number.
        EXPECT_EQ(slider.Value(), high);
        Move({-50, 10});
        EXPECT_EQ(slider.Value(), low);
        Release({-50, 10});
    }
}

TEST_F(SliderTest, APressOnTheTrackJumpsOrPagesAndReversedRangesRunBackwards) {
    struct Case {
        float low, high, page;
        float expected;
    } cases[] = {
        {0, 100, 0, 75},    // jumps under the pointer, held at the dragger's middle
        {100, 0, 0, 25},    // low on the left is the larger
        {0, 100, 10, 10},   // with a page size, a page towards the pointer
        {100, 0, 10, 90},   // and towards the pointer in a reversed range too
        {-1, 1, 0, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low);
        Root().Clear();
        Slider& slider = Make(c.low, c.high, c.page);
        // Without a page size the dragger's middle goes to 81, so its left edge is at 81 - 6 = 75
        // of 100: 75 in 0 to 100, 25 in 100 to 0, and -1 + 0.75 * 2 = 0.5 in -1 to 1.
        Press({81, 10});
        Release({81, 10});
        EXPECT_FLOAT_EQ(slider.Value(), c.expected);
    }
}

TEST_F(SliderTest, ValuesStayInRangeAndKeysStep) {
    Slider& slider = Make(0, 10);
    slider.SetValue(50);
    EXPECT_EQ(slider.Value(), 10);
    // NaN compares false with both limits and would slip through a plain clamp; the slider keeps
    // its old value instead.
    slider.SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(slider.Value(), 10);
    // Lowering the limit pulls the value down with it, from 10 to 4.
    slider.SetHighValue(4);
    EXPECT_EQ(slider.Value(), 4);
    slider.Focus();
    Key(KeyCode::LeftArrow);
    // An arrow key moves by a hundredth of the range: 4 - 0.04 = 3.96.
    EXPECT_FLOAT_EQ(slider.Value(), 3.96f);
    Key(KeyCode::Home);
    EXPECT_EQ(slider.Value(), 0);
    Key(KeyCode::End);
    EXPECT_EQ(slider.Value(), 4);
}

// --- Scroll view --------------------------------------------------------------------------------

// A vertical view 100 points high over ten 50-point buttons: 400 points to scroll.
class ScrollViewTest : public ControlTest {
protected:
    ScrollViewTest() {
        // Without flex-shrink: 0 the layout would squeeze ten items into 100 points, and there
        // would be nothing to scroll.
        Css(".sv { position: absolute; left: 0; top: 0; width: 200px; height: 100px; }"
            " .item { height: 50px; flex-shrink: 0; }");
        view.AddClass("sv");
        Root().Add(viewOwner);
        for (int i = 0; i < 10; ++i) {
            auto& item = view.Add(std::make_shared<Button>("item " + std::to_string(i)));
            item.AddClass("item");
            item.Clicked().Subscribe([this, i] { clicked.push_back(i); });
            // Counts how often a drag takes the pointer away from a button that was pressed, which
            // is why the drag ends without a click.
            item.On<PointerCancelEvent>([this](PointerCancelEvent&) { ++cancels; });
            items.push_back(&item);
        }
        Tick();
    }

    float Offset() const { return view.ScrollOffset().y; }

    std::shared_ptr<ScrollView> viewOwner = std::make_shared<ScrollView>(ScrollViewMode::Vertical);
    ScrollView& view = *viewOwner;
    std::vector<Button*> items;
    std::vector<int> clicked;
    int cancels = 0;
};

TEST_F(ScrollViewTest, ADragScrollsWithinTheContentAndIsNoClick) {
    Press({50, 80});  // item 1
    Move({50, 76});   // within the threshold: nothing yet
    EXPECT_EQ(Offset(), 0);
    Release({50, 76});
    EXPECT_EQ(clicked, std::vector<int>{1}) << "a small wobble still clicks";

    Press({50, 80});
    Move({50, 70});  // past the threshold: the drag starts here
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(cancels, 1) << "the pressed button lost the pointer";
    // The offset is measured from where the drag began, y = 70, and not from the press at 80: 70 -
    // 20 = 50.
    Move({50, 20});
    EXPECT_EQ(Offset(), 50);
    Move({50, -1000});
    EXPECT_EQ(Offset(), 400) << "no overshoot past the end";
    Move({50, 1000});
    EXPECT_EQ(Offset(), 0) << "nor before the start";
    // The far moves before it leave no debt: 70 - 0 = 70, as if the pointer had come here
    // directly.
    Move({50, 0});
    Release({50, 0});
    EXPECT_EQ(Offset(), 70);
    EXPECT_EQ(clicked, std::vector<int>{1}) << "the drag clicked nothing";
    Tick();
    EXPECT_FLOAT_EQ(items[2]->WorldBound().y, 100 - 70);

    // With the content moved up by 70, y = 50 on screen is 120 in the content, which is item 2,
    // from 100 to 150.
    Press({50, 50});  // after the drag, presses click again
    Release({50, 50});
    EXPECT_EQ(clicked, (std::vector<int>{1, 2}));
}

TEST_F(ScrollViewTest, TouchesScrollButSidewaysMovesAndCapturedPressesDoNot) {
    Press({50, 80}, 1);
    Move({150, 79}, 1);  // sideways in a vertical view
    EXPECT_EQ(Offset(), 0);
    // This move along the view's axis starts the drag at y = 40, so the next one, to 10, scrolls
    // by 30.
    Move({150, 40}, 1);
    Move({150, 10}, 1);
    Release({150, 10}, 1);
    EXPECT_EQ(Offset(), 30) << "a touch drags too";
    EXPECT_TRUE(clicked.empty());

    // A slider in the content captures its press; dragging it moves the slider, not the view.
    view.SetScrollOffset({0, 0});
    Css(".inner { width: 112px; flex-shrink: 0; }");
    auto& slider = view.Insert(0, std::make_shared<Slider>(0, 100));
    slider.AddClass("inner");
    Tick();
    Press({6, 10});
    // Fifty points upwards would scroll the view if it still got the pointer. The slider ignores
    // this axis and then follows the move to x = 56, which is 50 of 100 points.
    Move({6, -40});
    Move({56, -40});
    Release({56, -40});
    EXPECT_EQ(Offset(), 0);
    EXPECT_FLOAT_EQ(slider.Value(), 50);
}

TEST_F(ScrollViewTest, TheWheelScrollsAndPassesOnAtTheEnds) {
    int outerWheels = 0;
    Root().On<WheelEvent>([&](WheelEvent&) { ++outerWheels; });
    panel->InjectWheel({50, 50}, {0, 2});
    EXPECT_EQ(Offset(), 2 * ScrollView::WheelStep);
    // A wheel event that scrolls the view is used up there and does not reach the root.
    EXPECT_EQ(outerWheels, 0);
    panel->InjectWheel({50, 50}, {0, 100});
    EXPECT_EQ(Offset(), 400);
    panel->InjectWheel({50, 50}, {0, 1});
    EXPECT_EQ(outerWheels, 1) << "at the end the wheel goes on";
    panel->InjectWheel({50, 50}, {0, -100});
    EXPECT_EQ(Offset(), 0);
}

TEST_F(ScrollViewTest, ScrollToBringsAChildIntoViewByTheLeastMove) {
    // The item lies below the visible part, so its lower edge is brought to the lower edge of the
    // view: 400 - 100 = 300.
    view.ScrollTo(*items[7]);  // 350 to 400
    EXPECT_EQ(Offset(), 300);
    view.ScrollTo(*items[6]);  // already in view
    EXPECT_EQ(Offset(), 300);
    // From 100 to 150, above the visible part, so this time the upper edges are lined up.
    view.ScrollTo(*items[2]);
    EXPECT_EQ(Offset(), 100);
    view.ScrollTo(Root());  // not in the content
    EXPECT_EQ(Offset(), 100);

    // Before its first layout, a new child is revealed once laid out.
    auto& late = view.Add(std::make_shared<Button>("late"));
    late.AddClass("item");
    // The new button has no place yet, so the request waits for the update. There it lies from 500
    // to 550, and 550 - 100 = 450.
    view.ScrollTo(late);
    Tick();
    EXPECT_EQ(Offset(), 450);
}

TEST_F(ControlTest, AnOffsetSetBeforeTheFirstLayoutHoldsOnceLaidOut) {
    Css(".sv { height: 100px; } .item { height: 50px; flex-shrink: 0; }");
    for (float wanted : {120.0f, 1000.0f}) {
        auto& view = Root().Add(std::make_shared<ScrollView>());
        view.AddClass("sv");
        for (int i = 0; i < 6; ++i) view.Add(std::make_shared<Element>()).AddClass("item");
        // The content has no size yet, so the limit cannot be applied here. After the update it is
        // 6 * 50 - 100 = 200: the wanted 120 holds and 1000 is brought down to 200.
        view.SetScrollOffset({0, wanted});
        Tick();
        EXPECT_EQ(view.ScrollOffset().y, std::min(wanted, 200.0f));
        EXPECT_FLOAT_EQ(view.ChildAt(0).WorldBound().y, view.WorldBound().y - std::min(wanted, 200.0f));
        view.RemoveFromParent();
    }
}

TEST_F(ScrollViewTest, ShrinkingContentPullsTheOffsetBackAndScrollersShowOnlyOnOverflow) {
    Slider& scroller = view.VerticalScroller();
    EXPECT_EQ(scroller.Resolved().display, Display::Flex);
    // The scroller's range is the distance that can be scrolled: 500 points of content less the
    // 100 visible.
    EXPECT_EQ(scroller.HighValue(), 400);
    EXPECT_EQ(view.HorizontalScroller().Resolved().display, Display::None);
    view.SetScrollOffset({0, 350});
    EXPECT_EQ(scroller.Value(), 350);

    scroller.SetValue(100);  // dragging the scroller scrolls
    EXPECT_EQ(Offset(), 100);

    view.SetScrollOffset({0, 350});
    // Always index 0, since the items after it move up by one each time.
    for (int i = 0; i < 6; ++i) view.RemoveAt(0);
    Tick();
    EXPECT_EQ(Offset(), 100) << "four items left: 200 points, 100 to scroll";
    // Hidden wins although the content still overflows; back on Auto, the bar goes away because
    // the cleared view has nothing to scroll.
    view.SetVerticalScrollerVisibility(ScrollerVisibility::Hidden);
    Tick();
    EXPECT_EQ(scroller.Resolved().display, Display::None);
    view.SetVerticalScrollerVisibility(ScrollerVisibility::Auto);
    view.Clear();
    Tick();
    EXPECT_EQ(Offset(), 0);
    EXPECT_EQ(scroller.Resolved().display, Display::None);
}

TEST_F(ScrollViewTest, TheScrollerIsAThinBarOverTheRightEdgeWhateverPlainSliderRulesSay) {
    Css(".ui-slider { width: 150px; height: 30px; margin: 5px; }");
    Tick();
    const Rect bar = view.VerticalScroller().Layout();
    EXPECT_EQ(bar.width, 6);
    // Against the right edge: 200 wide less the bar's 6.
    EXPECT_EQ(bar.x, 194);
    EXPECT_EQ(bar.height, 100);
    // 100 of 500 points are visible, so the dragger takes a fifth of the bar's 100.
    EXPECT_FLOAT_EQ(view.VerticalScroller().Dragger().Layout().height, 20) << "a fifth of the content shows";
}

TEST_F(ControlTest, HorizontalViewsScrollSidewaysAndTakeTheVerticalWheel) {
    Css(".hv { position: absolute; left: 0; top: 0; width: 100px; height: 60px; } .card { width: 40px; flex-shrink: 0; }");
    auto& view = Root().Add(std::make_shared<ScrollView>(ScrollViewMode::Horizontal));
    view.AddClass("hv");
    for (int i = 0; i < 5; ++i) view.Add(std::make_shared<Element>()).AddClass("card");
    Tick();
    EXPECT_FLOAT_EQ(view.ChildAt(4).Layout().x, 160) << "cards in a row";
    panel->InjectWheel({50, 30}, {0, 1});
    // The view has no vertical axis to scroll, so the wheel's y moves it along x, 30 points for
    // one step.
    EXPECT_EQ(view.ScrollOffset(), (Vec2{30, 0}));
    Press({50, 30});
    Move({50, 0});  // along the other axis
    // The move before went along y and started nothing. This one passes the threshold and starts
    // the drag at x = 40; the step to 20 adds 20 to the 30 already scrolled.
    Move({40, 0});
    Move({20, 0});
    Release({20, 0});
    EXPECT_EQ(view.ScrollOffset(), (Vec2{50, 0}));
}

}  // namespace
