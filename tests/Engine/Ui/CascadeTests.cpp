// The cascade: several sheets, inheritance, custom properties, inline styles against resolved ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Engine/Core/Resources.h"
#include "UiTestSupport.h"

namespace UiTest {
namespace {

namespace fs = std::filesystem;

TEST_F(PanelTest, SheetsLoadedFromAFolderCascadeInOrdinalOrderOfTheirNames) {
    const fs::path base = fs::temp_directory_path() / "fv-ui-cascade";
    // Removes what an interrupted run may have left, so that the count of sheets below is right.
    fs::remove_all(base);
    fs::create_directories(base / "FernvaleUI");
    // Ordinal order puts "B-late.css" before "a-early.css" (upper case sorts first).
    std::ofstream(base / "FernvaleUI" / "a-early.css") << ".chip { width: 2px; height: 2px; } #chip { min-width: 2px; }";
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // completely written before LoadFolder reads them.
    std::ofstream(base / "FernvaleUI" / "B-late.css") << ".chip { width: 1px; } .row .chip { height: 1px; }";
    std::ofstream(base / "FernvaleUI" / "notes.txt") << "not a sheet";
    // Overlays are shared by the whole process, so this one is cleared right after loading, ahead
    // of the first check that could end the test early. The folder can go too: the sheets have
    // been parsed by then.
    Engine::Resources::AddOverlay(base);
    const auto sheets = StyleSheet::LoadFolder("FernvaleUI");
    Engine::Resources::ClearOverlays();
    fs::remove_all(base);

    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[0]->Name(), "FernvaleUI/B-late");
    // Added in the order returned, so the order of the file names becomes the order of the
    // cascade.
    for (const auto& s : sheets) Root().AddStyleSheet(s);
    auto& row = Child(Root(), "row", {"row"});
    auto& chip = Child(row, "chip", {"chip"});
    Tick();
    EXPECT_EQ(chip.Resolved().width, Length(2));      // equal specificity: the later sheet wins
    EXPECT_EQ(chip.Resolved().height, Length(1));     // higher specificity wins over sheet order
    EXPECT_EQ(chip.Resolved().minWidth, Length(2));
}

// Both rules have the same specificity, so the sheet nearer to the element decides the width of 5.
// It does not set a height, so that still comes from the outer rule, and "b" lies outside the
// subtree and keeps 1.
TEST_F(PanelTest, ASheetOnAnElementStylesItsSubtreeAfterTheSheetsAbove) {
    Css(".item { width: 1px; height: 1px; }");
    auto& inside = Child(Root(), "inside");
    auto& a = Child(inside, "a", {"item"});
    auto& b = Child(Root(), "b", {"item"});
    inside.AddStyleSheet(StyleSheet::Parse(".item { width: 5px; }"));
    Tick();
    EXPECT_EQ(a.Resolved().width, Length(5));
    EXPECT_EQ(a.Resolved().height, Length(1));
    EXPECT_EQ(b.Resolved().width, Length(1));
}

TEST_F(PanelTest, TextPropertiesInheritAndBoxPropertiesDoNot) {
    Css(".card { color: #ff0000; font-size: 18px; font-weight: 700; width: 50px; visibility: hidden; }"
        ".note { font-size: 10px; visibility: visible; }");
    auto& card = Child(Root(), "card", {"card"});
    auto& title = Child(card, "title");
    auto& note = Child(card, "note", {"note"});
    // Has no rule of its own: it takes size and visibility from "note", the nearest ancestor that
    // sets them, and the colour from "card", through "note", which sets none.
    auto& deep = Child(note, "deep");
    Tick();
    EXPECT_EQ(title.Resolved().color, Color::Rgba(1, 0, 0));
    EXPECT_FLOAT_EQ(title.Resolved().fontSize, 18);
    EXPECT_EQ(title.Resolved().fontWeight, 700);
    // Width is a box property, so the card's 50px stays on the card.
    EXPECT_EQ(title.Resolved().width, Length::Auto());
    EXPECT_EQ(title.Resolved().visibility, Visibility::Hidden);
    EXPECT_FLOAT_EQ(deep.Resolved().fontSize, 10);
    EXPECT_EQ(deep.Resolved().visibility, Visibility::Visible);
    EXPECT_EQ(deep.Resolved().color, Color::Rgba(1, 0, 0));

    // An inline change on the parent reaches the descendants at the next update.
    card.Style().Set(Prop::Color, Color::Rgba(0, 0, 1));
    Tick();
    EXPECT_EQ(deep.Resolved().color, Color::Rgba(0, 0, 1));
}

TEST_F(PanelTest, CustomPropertiesAreReadTypedWithAbsentReported) {
    Css(".hud .fv-icon { --fv-icon-shadow: #00000080; --fv-icon-shadow-y: 3px; --fv-label: Hi there; }"
        ".hud { --fv-scale: 1.5; }");
    auto& hud = Child(Root(), "hud", {"hud"});
    auto& icon = Child(hud, "icon", {"fv-icon"});
    auto& other = Child(Root(), "other", {"fv-icon"});
    Tick();
    const auto& c = icon.Custom();
    // The last two hex digits are the alpha: 0x80 is 128, and 128 / 255 is about 0.5.
    EXPECT_EQ(c.Color("--fv-icon-shadow"), Color::Rgba(0, 0, 0, 0x80 / 255.f));
    // The unit is dropped when a length is read as a number, so "3px" gives 3.
    EXPECT_EQ(c.Float("--fv-icon-shadow-y"), 3.f);
    ASSERT_NE(c.Raw("--fv-label"), nullptr);
    EXPECT_EQ(*c.Raw("--fv-label"), "Hi there");
    EXPECT_EQ(c.Float("--fv-scale"), 1.5f);  // inherited from the ancestor
    EXPECT_FALSE(c.Float("--fv-icon-shadow").has_value());  // not a number
    EXPECT_FALSE(c.Color("--fv-missing").has_value());
    // The same class outside .hud does not match the rule, and the root stays without --fv-scale
    // because custom properties pass down to descendants and not up.
    EXPECT_FALSE(other.Custom().Color("--fv-icon-shadow").has_value());
    EXPECT_FALSE(Root().Custom().Float("--fv-scale").has_value());
}

TEST_F(PanelTest, CustomStyleResolvedFollowsEveryRecomputationEvenOfInheritedValuesOnly) {
    Css(".a { --fv-x: 1; } .dark { color: #000000; }");
    auto& parent = Child(Root(), "parent");
    auto& icon = Child(parent, "icon", {"a"});
    int resolved = 0;
    // The event comes once the new values can be read, which the handler checks by asking for
    // --fv-x inside the callback.
    icon.On<CustomStyleResolvedEvent>([&](CustomStyleResolvedEvent& e) {
        EXPECT_EQ(e.Target(), &icon);
        EXPECT_EQ(icon.Custom().Float("--fv-x"), 1.f);
        ++resolved;
    });
    Tick();
    EXPECT_EQ(resolved, 1);
    Tick();
    EXPECT_EQ(resolved, 1);  // nothing changed, nothing recomputed
    // The icon's own rules are untouched. The colour it inherits changes, and that alone
    // recomputes its style and raises the event again.
    parent.Style().Set(Prop::Color, Color::Rgba(1, 1, 1));
    Tick();
    EXPECT_EQ(resolved, 2);  // only an inherited colour changed
    EXPECT_EQ(icon.Resolved().color, Color::Rgba(1, 1, 1));
}

TEST_F(PanelTest, InlineStylesReadBackAsInlineAndClearingHandsBackToTheSheets) {
    Css(".badge { display: none; width: 20px; }");
    auto& badge = Child(Root(), "badge", {"badge"});
    Tick();
    EXPECT_EQ(badge.Resolved().display, Display::None);
    EXPECT_FALSE(badge.Style().Get(Prop::Display).has_value());  // the sheet's value is not inline

    badge.Style().Set(Prop::Display, Display::Flex);
    badge.Style().Set(Prop::Width, Length::Percent(25));
    // A plain number is stored as a length in points and reads back as Length(34.88f).
    badge.Style().Set(Prop::MinHeight, 34.88f);
    Tick();
    EXPECT_EQ(badge.Style().Get(Prop::Display), Display::Flex);
    EXPECT_EQ(badge.Style().Get(Prop::Width), Length::Percent(25));
    EXPECT_EQ(badge.Style().Get(Prop::MinHeight), Length(34.88f));
    EXPECT_EQ(badge.Resolved().display, Display::Flex);
    // The inline 25 percent beats the sheet's 20px and comes to 200 points, a quarter of a parent
    // 800 wide.
    EXPECT_FLOAT_EQ(badge.Layout().width, 200);

    // Clearing removes the inline value and does not write a default, so the next update finds the
    // sheet's 20px and display: none again.
    badge.Style().Clear(Prop::Width);
    badge.Style().Clear(Prop::Display);
    Tick();
    EXPECT_FALSE(badge.Style().Get(Prop::Width).has_value());
    EXPECT_EQ(badge.Resolved().width, Length(20));
    EXPECT_EQ(badge.Resolved().display, Display::None);
}

TEST_F(PanelTest, ClassAndStateChangesRestyleWhatDependsOnThem) {
    Css(".open .part { width: 10px; } .part { width: 1px; } .part:hover { height: 7px; } .is-on { height: 3px; }");
    auto& host = Child(Root(), "host");
    auto& part = Child(host, "part", {"part"});
    host.SetPicking(PickingMode::Ignore);
    Tick();
    EXPECT_EQ(part.Resolved().width, Length(1));

    // With the class on the host, ".open .part" has two classes and beats ".part", so a change on
    // an ancestor has to restyle its descendants.
    host.AddClass("open");
    Tick();
    EXPECT_EQ(part.Resolved().width, Length(10));
    host.ToggleClass("open");
    part.EnableClass("is-on", true);
    Tick();
    EXPECT_EQ(part.Resolved().width, Length(1));
    EXPECT_EQ(part.Resolved().height, Length(3));

    // The part is now 1 by 3 points, and this position lies inside it. A class plus :hover
    // outranks the single class .is-on, so 7px wins over 3px until the pointer leaves.
    panel->InjectPointerMove({.position = {0.5f, 1}});
    Tick();
    EXPECT_EQ(part.Resolved().height, Length(7));
    panel->InjectPointerMove({.position = {700, 500}});
    Tick();
    EXPECT_EQ(part.Resolved().height, Length(3));
}

TEST_F(PanelTest, ElementsMovedBetweenScopesAreStyledByTheirNewAncestors) {
    Css(".left .item { width: 1px; } .right .item { width: 2px; }");
    auto& left = Child(Root(), "l", {"left"});
    auto& right = Child(Root(), "r", {"right"});
    auto item = Make("item", {"item"});
    left.Add(item);
    Tick();
    EXPECT_EQ(item->Resolved().width, Length(1));
    // Adding an element to a new parent takes it out of the old one, so no separate removal is
    // needed, and the next update matches it against its new ancestors.
    right.Add(item);
    Tick();
    EXPECT_EQ(item->Resolved().width, Length(2));
    EXPECT_EQ(left.ChildCount(), 0u);
}

}  // namespace
}  // namespace UiTest
