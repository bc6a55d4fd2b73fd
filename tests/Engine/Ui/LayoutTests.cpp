// Flex layout and the geometry events that follow it.
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestSupport.h"

namespace UiTest {
namespace {

// Builds small element trees in a panel, runs the panel's update with Tick() and compares the
// resulting rectangles with worked-out numbers. A table of style sheets, element paths and
// expected rectangles drives one parameterized test that lays out a fresh tree per row. The single
// tests after it change styles, text or the tree between ticks, and check that the next tick
// brings sizes, positions and geometry events up to date. A write to a style shows in Layout()
// only after a tick, so the checks come after one.
struct Expect {
    const char* name;
    // The order is x, y, width, height. The sizes take in padding and border but not margin: a
    // 100px box with 10px padding and a 2px border leaves 76 for its content, and a child with a
    // 5px margin gets 66 of that.
    Rect rect;
};

// One row of the table. The title serves both as failure message and, with its punctuation
// replaced, as the test's name, so two titles that differ only in punctuation would clash.
struct LayoutCase {
    const char* title;
    const char* css;
    // Elements under #box in order; "a/b" puts b under a.
    std::vector<const char*> elements;
    // Need not cover the whole tree: names left out go unchecked, and "box" itself may be listed
    // when the container's own size is the point.
    std::vector<Expect> expect;
};

// The tolerance is absolute, so 66.667 in the table matches a computed 66.6667. Comparisons with
// NaN are false, so a rectangle that has not been laid out yet matches nothing, not even another
// such rectangle.
bool Near(const Rect& a, const Rect& b) {
    auto near = [](float x, float y) { return std::abs(x - y) < 0.01f; };
    return near(a.x, b.x) && near(a.y, b.y) && near(a.width, b.width) && near(a.height, b.height);
}

class FlexLayout : public PanelTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(FlexLayout, PlacesTheElements) {
    const LayoutCase& c = GetParam();
    Css(c.css);
    auto& box = Child(Root(), "box");
    for (std::string path : c.elements) {
        // A path without a slash goes straight under the box.
        Element* parent = &box;
        const size_t slash = path.rfind('/');
        // For "a/inner" the slash is at 1 and the parent looked up is "a". It must already be in
        // the tree, so a parent has to stand before its children in the list.
        if (slash != std::string::npos) parent = box.Find(path.substr(0, slash));
        // Ends this case before the null pointer would be dereferenced below.
        ASSERT_NE(parent, nullptr) << path;
        // Without a slash, npos + 1 wraps around to 0 and the whole path is the name; for
        // "a/inner" the name starts at 2.
        Child(*parent, path.substr(slash + 1));
    }
    Tick();
    for (const auto& e : c.expect) {
        // The search starts at the root rather than at the box, so that rows can expect a
        // rectangle for the box too.
        Element* element = Root().Find(e.name);
        ASSERT_NE(element, nullptr) << e.name;
        EXPECT_PRED2(Near, element->Layout(), e.rect) << c.title << ": " << e.name;
    }
}

const char* const row = "#box { flex-direction: row; width: 100px; height: 100px; } ";

// The numbers follow the flexbox rules. Weighted shrinking: bases 100 and 50 overflow a 100 wide
// row by 50, "a" gives up 50 * 100 / 150 = 33.333 and keeps 66.667. Space-around: two 20 wide
// items leave 60, so 30 belongs to each, half on either side, which puts them at 15 and 15 + 20 +
// 30 = 65. Absolute edges count from inside the border and ignore the padding: left 10 with a 2px
// border gives x = 12, and the width is 96 - 10 - 20 = 66.
INSTANTIATE_TEST_SUITE_P(
    Cases, FlexLayout,
    ::testing::Values(
        LayoutCase{"a column stacks and stretches", "#box { width: 100px; height: 100px; } #a { height: 10px; } #b { height: 20px; }",
                   {"a", "b"}, {{"a", {0, 0, 100, 10}}, {"b", {0, 10, 100, 20}}}},
        LayoutCase{"a row lines up and stretches", "#box { flex-direction: row; width: 100px; height: 100px; } #a { width: 10px; } #b { width: 20px; }",
                   {"a", "b"}, {{"a", {0, 0, 10, 100}}, {"b", {10, 0, 20, 100}}}},
        LayoutCase{"grow shares the free space", "#box { flex-direction: row; width: 100px; height: 100px; } #a { flex-grow: 1; } #b { flex-grow: 3; }",
                   {"a", "b"}, {{"a", {0, 0, 25, 100}}, {"b", {25, 0, 75, 100}}}},
        LayoutCase{"grow fills between fixed items", "#box { flex-direction: row; width: 100px; height: 100px; } #a { width: 20px; } #b { flex-grow: 1; } #c { width: 30px; }",
                   {"a", "b", "c"}, {{"b", {20, 0, 50, 100}}, {"c", {70, 0, 30, 100}}}},
        LayoutCase{"shrink takes from equal items equally", "#box { flex-direction: row; width: 100px; height: 100px; } #a, #b { width: 80px; }",
                   {"a", "b"}, {{"a", {0, 0, 50, 100}}, {"b", {50, 0, 50, 100}}}},
        LayoutCase{"shrink is weighted by the basis", "#box { flex-direction: row; width: 100px; height: 100px; } #a { width: 100px; } #b { width: 50px; }",
                   {"a", "b"}, {{"a", {0, 0, 66.667f, 100}}, {"b", {66.667f, 0, 33.333f, 100}}}},
        LayoutCase{"flex-shrink 0 keeps its size", "#box { flex-direction: row; width: 100px; height: 100px; } #a { width: 80px; } #b { width: 80px; flex-shrink: 0; }",
                   {"a", "b"}, {{"a", {0, 0, 20, 100}}, {"b", {20, 0, 80, 100}}}},
        LayoutCase{"max-width stops growth and the rest goes on", "#box { flex-direction: row; width: 100px; height: 100px; } #a { flex-grow: 1; max-width: 10px; } #b { flex-grow: 1; }",
                   {"a", "b"}, {{"a", {0, 0, 10, 100}}, {"b", {10, 0, 90, 100}}}},
        LayoutCase{"min-width stops shrinking", "#box { flex-direction: row; width: 100px; height: 100px; } #a { width: 80px; min-width: 70px; } #b { width: 80px; }",
                   {"a", "b"}, {{"a", {0, 0, 70, 100}}, {"b", {70, 0, 30, 100}}}},
        LayoutCase{"flex-basis in percent", "#box { flex-direction: row; width: 100px; height: 100px; } #a { flex-basis: 30%; } #b { flex-grow: 1; }",
                   {"a", "b"}, {{"a", {0, 0, 30, 100}}, {"b", {30, 0, 70, 100}}}},
        LayoutCase{"wrap starts a new line", "#box { flex-direction: row; flex-wrap: wrap; width: 100px; height: 100px; } #a, #b, #c { width: 40px; height: 10px; }",
                   {"a", "b", "c"}, {{"a", {0, 0, 40, 10}}, {"b", {40, 0, 40, 10}}, {"c", {0, 10, 40, 10}}}},
        LayoutCase{"justify-content center", "#box { flex-direction: row; justify-content: center; width: 100px; height: 100px; } #a, #b { width: 20px; }",
                   {"a", "b"}, {{"a", {30, 0, 20, 100}}, {"b", {50, 0, 20, 100}}}},
        LayoutCase{"justify-content flex-end", "#box { flex-direction: row; justify-content: flex-end; width: 100px; height: 100px; } #a, #b { width: 20px; }",
                   {"a", "b"}, {{"a", {60, 0, 20, 100}}, {"b", {80, 0, 20, 100}}}},
        LayoutCase{"justify-content space-between", "#box { flex-direction: row; justify-content: space-between; width: 100px; height: 100px; } #a, #b { width: 20px; }",
                   {"a", "b"}, {{"a", {0, 0, 20, 100}}, {"b", {80, 0, 20, 100}}}},
        LayoutCase{"justify-content space-around", "#box { flex-direction: row; justify-content: space-around; width: 100px; height: 100px; } #a, #b { width: 20px; }",
                   {"a", "b"}, {{"a", {15, 0, 20, 100}}, {"b", {65, 0, 20, 100}}}},
        LayoutCase{"justify-content space-evenly", "#box { flex-direction: row; justify-content: space-evenly; width: 100px; height: 100px; } #a, #b { width: 20px; }",
                   {"a", "b"}, {{"a", {20, 0, 20, 100}}, {"b", {60, 0, 20, 100}}}},
        LayoutCase{"align-items and align-self", "#box { align-items: center; width: 100px; height: 100px; } #a, #b { width: 20px; height: 10px; } #b { align-self: flex-end; } #c { align-self: stretch; height: 5px; }",
                   {"a", "b", "c"}, {{"a", {40, 0, 20, 10}}, {"b", {80, 10, 20, 10}}, {"c", {0, 20, 100, 5}}}},
        LayoutCase{"percent sizes", "#box { width: 200px; height: 100px; } #a { width: 50%; height: 25%; } #b { max-width: 10%; height: 5px; }",
                   {"a", "b"}, {{"a", {0, 0, 100, 25}}, {"b", {0, 25, 20, 5}}}},
        LayoutCase{"margin, padding and border", "#box { width: 100px; height: 100px; padding: 10px; border-width: 2px; } #a { margin: 5px; height: 10px; } #b { height: 10px; }",
                   {"a", "b"}, {{"a", {17, 17, 66, 10}}, {"b", {12, 32, 76, 10}}}},
        LayoutCase{"absolute with both edges stretches", "#box { width: 100px; height: 100px; padding: 7px; border-width: 2px; } #a { position: absolute; left: 10px; right: 20px; top: 0; bottom: 0; } #b { height: 10px; }",
                   {"a", "b"}, {{"a", {12, 2, 66, 96}}, {"b", {9, 9, 82, 10}}}},
        LayoutCase{"absolute anchored to the far edges", "#box { width: 100px; height: 100px; } #a { position: absolute; right: 5px; bottom: 5px; width: 10px; height: 10px; }",
                   {"a"}, {{"a", {85, 85, 10, 10}}}},
        LayoutCase{"absolute sizes keep their min and max", "#box { width: 100px; height: 100px; } #a { position: absolute; width: 50px; max-width: 30px; height: 5px; min-height: 8px; } #b { position: absolute; left: 10px; right: 10px; max-width: 20px; }",
                   {"a", "b"}, {{"a", {0, 0, 30, 8}}, {"b", {10, 0, 20, 0}}}},
        LayoutCase{"absolute in percent", "#box { width: 100px; height: 100px; } #a { position: absolute; left: 50%; top: 10%; width: 10%; height: 10px; }",
                   {"a"}, {{"a", {50, 10, 10, 10}}}},
        LayoutCase{"display none leaves the layout", "#box { width: 100px; height: 100px; } #a { height: 10px; display: none; } #b { height: 10px; }",
                   {"a", "a/inner", "b"}, {{"a", {0, 0, 0, 0}}, {"inner", {0, 0, 0, 0}}, {"b", {0, 0, 100, 10}}}},
        LayoutCase{"visibility hidden keeps its place", "#box { width: 100px; height: 100px; } #a { height: 10px; visibility: hidden; } #b { height: 10px; }",
                   {"a", "b"}, {{"a", {0, 0, 100, 10}}, {"b", {0, 10, 100, 10}}}},
        LayoutCase{"row-reverse", "#box { flex-direction: row-reverse; width: 100px; height: 100px; } #a { width: 10px; margin-right: 1px; } #b { width: 20px; }",
                   {"a", "b"}, {{"a", {89, 0, 10, 100}}, {"b", {69, 0, 20, 100}}}},
        LayoutCase{"column-reverse", "#box { flex-direction: column-reverse; width: 100px; height: 100px; } #a { height: 10px; } #b { height: 20px; }",
                   {"a", "b"}, {{"a", {0, 90, 100, 10}}, {"b", {0, 70, 100, 20}}}},
        LayoutCase{"relative offsets move only the element", "#box { width: 100px; height: 100px; } #a { height: 10px; left: 5px; top: 3px; } #b { height: 10px; right: 2px; }",
                   {"a", "b"}, {{"a", {5, 3, 100, 10}}, {"b", {-2, 10, 100, 10}}}},
        LayoutCase{"an auto-sized container wraps its content", "#box { flex-direction: row; align-self: flex-start; padding: 1px; } #a { width: 10px; height: 5px; } #b { width: 20px; height: 7px; }",
                   {"a", "b"}, {{"box", {0, 0, 32, 9}}, {"a", {1, 1, 10, 5}}, {"b", {11, 1, 20, 7}}}},
        LayoutCase{"min-height of the container lets items grow", "#box { width: 100px; min-height: 50px; align-self: flex-start; } #a { flex-grow: 1; }",
                   {"a"}, {{"box", {0, 0, 100, 50}}, {"a", {0, 0, 100, 50}}}},
        LayoutCase{"max-height caps the container", "#box { width: 100px; max-height: 30px; align-self: flex-start; } #a, #b { height: 20px; flex-shrink: 0; }",
                   {"a", "b"}, {{"box", {0, 0, 100, 30}}, {"b", {0, 20, 100, 20}}}},
        LayoutCase{"nested auto sizes add up", "#box { align-self: flex-start; } #a { flex-direction: row; } #a1 { width: 7px; height: 3px; } #a2 { width: 5px; height: 4px; } #b { width: 2px; height: 2px; }",
                   {"a", "a/a1", "a/a2", "b"}, {{"box", {0, 0, 12, 6}}, {"a", {0, 0, 12, 4}}, {"a2", {7, 0, 5, 4}}, {"b", {0, 4, 2, 2}}}}),
    [](const auto& info) {
        std::string name = info.param.title;
        // GoogleTest accepts only letters, digits and underscores here, so "row-reverse" becomes
        // "row_reverse". The cast is needed because isalnum is undefined for negative char values.
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(PanelTest, RectanglesAreUnknownUntilTheFirstLayout) {
    auto& a = Child(Root(), "a");
    // NaN marks a rectangle that no layout has set, which keeps it apart from a real size of 0.
    EXPECT_TRUE(std::isnan(a.Layout().width));
    EXPECT_TRUE(std::isnan(a.ContentRect().height));
    Tick();
    // The element stretches to the panel's 800 width, while its height is 0 because it has neither
    // content nor a height of its own.
    EXPECT_FLOAT_EQ(a.Layout().width, 800);
    EXPECT_FLOAT_EQ(a.Layout().height, 0);
}

TEST_F(PanelTest, PanelSizeIsInPoints) {
    // Two pixels per point turn the 800 by 600 panel into 400 by 300 points, and 50% of that
    // height is 150.
    panel->SetScale(2);
    auto& a = Child(Root(), "a");
    a.Style().Set(Prop::Height, Length::Percent(50));
    Tick();
    EXPECT_EQ(panel->Size(), (Vec2{400, 300}));
    EXPECT_PRED2(Near, a.Layout(), (Rect{0, 0, 400, 150}));
}

TEST_F(PanelTest, TextSizesItsElementAndWrapsUnderTheWidth) {
    // Without flex-start the box would stretch across the panel and the text's width would not
    // follow from its words. The font size must equal the one given to MeasureText below.
    Css("#box { align-self: flex-start; } TextBox { font-size: 20px; }");
    auto& box = Child(Root(), "box");
    auto& text = box.Add(std::make_shared<TextBox>("text", "wide words here"));
    Tick();
    const Vec2 oneLine = MeasureText("wide words here", FontRequest{}, {.fontSize = 20});
    EXPECT_NEAR(text.Layout().width, oneLine.x, 0.01);
    EXPECT_NEAR(text.Layout().height, oneLine.y, 0.01);

    // At 80% of the full line the three words no longer fit on one line but do fit on two, hence
    // twice the height.
    box.Style().Set(Prop::Width, oneLine.x * 0.8f);
    Tick();
    EXPECT_NEAR(text.Layout().height, 2 * oneLine.y, 0.01);

    // The box keeps its fixed width, so the height can drop back only if the new text is measured
    // again.
    text.SetText("wide");
    Tick();
    EXPECT_NEAR(text.Layout().height, oneLine.y, 0.01);
}

TEST_F(PanelTest, AChangeDeepInTheTreeResizesItsAutoSizedAncestors) {
    // The paddings add up on both sides: a 10 wide leaf makes mid 10 + 2 * 1 = 12 and outer 12 + 2
    // * 2 = 16.
    Css("#outer { align-self: flex-start; padding: 2px; } #mid { padding: 1px; }");
    auto& outer = Child(Root(), "outer");
    auto& mid = Child(outer, "mid");
    auto& leaf = Child(mid, "leaf");
    auto& sibling = Child(outer, "sibling");
    leaf.Style().Set(Prop::Width, 10.f);
    leaf.Style().Set(Prop::Height, 10.f);
    Tick();
    EXPECT_PRED2(Near, outer.Layout(), (Rect{0, 0, 16, 16}));
    leaf.Style().Set(Prop::Width, 30.f);
    Tick();
    EXPECT_PRED2(Near, outer.Layout(), (Rect{0, 0, 36, 16}));
    // The sibling was not written to, yet it must widen with outer: 36 - 2 * 2 = 32. It sits below
    // mid, at 2 + 12 = 14.
    EXPECT_PRED2(Near, sibling.Layout(), (Rect{2, 14, 32, 0}));
    // With its height cleared the empty leaf collapses to 0, and only mid's own padding of 1 above
    // and below remains.
    leaf.Style().Clear(Prop::Height);
    Tick();
    EXPECT_PRED2(Near, mid.Layout(), (Rect{2, 2, 32, 2}));
}

TEST_F(PanelTest, ASubtreeChangedWhileHiddenIsLaidOutWhenShown) {
    Css("#box { align-self: flex-start; }");
    auto& box = Child(Root(), "box");
    auto& panelPart = Child(box, "part");
    auto& leaf = Child(panelPart, "leaf");
    leaf.Style().Set(Prop::Width, 10.f);
    leaf.Style().Set(Prop::Height, 10.f);
    Tick();
    panelPart.Style().Set(Prop::Display, Display::None);
    Tick();
    EXPECT_PRED2(Near, box.Layout(), (Rect{0, 0, 0, 0}));
    leaf.Style().Set(Prop::Width, 40.f);
    // A tick between the two writes lets an update pass while the part is hidden. The width
    // changed before it must not be forgotten by the time the part is shown.
    Tick();
    leaf.Style().Set(Prop::Height, 20.f);
    Tick();
    panelPart.Style().Clear(Prop::Display);
    Tick();
    EXPECT_PRED2(Near, box.Layout(), (Rect{0, 0, 40, 20}));
    EXPECT_PRED2(Near, leaf.Layout(), (Rect{0, 0, 40, 20}));
}

TEST_F(PanelTest, GeometryEventsFollowChangesAndTheFirstLayoutAfterEveryAttach) {
    auto& host = Child(Root(), "host");
    // Made detached, so the handler is registered before the first attach. The local pointer also
    // keeps the sheet and its handler alive while it is out of the tree.
    auto sheet = Make("sheet");
    sheet->Style().Set(Prop::Height, 50.f);
    std::vector<std::pair<Rect, Rect>> events;
    sheet->On<GeometryChangedEvent>([&](GeometryChangedEvent& e) { events.emplace_back(e.oldRect, e.newRect); });

    host.Add(sheet);
    Tick();
    // An assertion, not an expectation, because the next lines index into the vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(std::isnan(events[0].first.width));
    EXPECT_PRED2(Near, events[0].second, (Rect{0, 0, 800, 50}));

    Tick();
    EXPECT_EQ(events.size(), 1u);  // nothing moved

    sheet->Style().Set(Prop::Height, 60.f);
    Tick();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_PRED2(Near, events[1].first, (Rect{0, 0, 800, 50}));
    EXPECT_PRED2(Near, events[1].second, (Rect{0, 0, 800, 60}));

    // Removed and added again where it was: the same rectangle, and still an event.
    sheet->RemoveFromParent();
    // This tick updates the panel without the sheet, so the removal and the return fall into
    // separate updates.
    Tick();
    host.Add(sheet);
    Tick();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_PRED2(Near, events[2].second, (Rect{0, 0, 800, 60}));
}

TEST_F(PanelTest, WritesMadeByAGeometryHandlerAreLaidOutInTheSameUpdate) {
    auto& layer = Child(Root(), "layer");
    layer.Style().Set(Prop::Height, 100.f);
    auto& sheet = Child(layer, "sheet");
    // Hidden elements still take part in layout, so the sheet gets its height of 40 and the event
    // that reveals it.
    sheet.Style().Set(Prop::Visibility, Visibility::Hidden);
    sheet.Style().Set(Prop::Height, 40.f);
    // A one-shot handler: reveals the sheet once it has a real height, then unregisters itself.
    auto id = std::make_shared<Engine::SubscriptionId>();
    int reveals = 0;
    *id = sheet.On<GeometryChangedEvent>([&, id](GeometryChangedEvent& e) {
        // Written as a negation so that a NaN height is turned away as well as 0.
        if (!(e.newRect.height > 0)) return;
        ++reveals;
        // The id is read through the shared pointer because On() returns it only after the lambda
        // was made. Without this call the move caused by the padding below could run the handler
        // again and count a second reveal.
        sheet.Off(*id);
        sheet.Style().Set(Prop::Visibility, Visibility::Visible);
        // Moves the sheet from y = 0 to 10 after its layout was done, so the same Tick() has to
        // lay out once more.
        layer.Style().Set(Prop::PaddingTop, 10.f);
    });
    Tick();
    EXPECT_EQ(reveals, 1);
    EXPECT_EQ(sheet.Resolved().visibility, Visibility::Visible);
    EXPECT_FLOAT_EQ(sheet.Layout().y, 10);
    Tick();
    EXPECT_EQ(reveals, 1);
}

}  // namespace
}  // namespace UiTest
