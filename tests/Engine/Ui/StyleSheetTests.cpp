// Selector matching, specificity, the parser's error reports and value parsing.
#include <gtest/gtest.h>

#include "Engine/Core/Log.h"
#include "UiTestSupport.h"

namespace UiTest {
namespace {

// Overrides only the type name. The "Label" and "Element" rows below show that a type selector
// compares this exact name and not the C++ base class: a Label does not match "Element", while a
// plain Element does.
class Label : public Element {
public:
    using Element::Element;
    std::string_view TypeName() const override { return "Label"; }
};

// root > panel#main.fv-panel.is-open > row.fv-row > label#badge(Label).fv-text.fv-display
//                                    > plain.fv-text
class SelectorTest : public PanelTest {
protected:
    // The raw pointers stay valid because the tree holds the elements through shared pointers, so
    // a test must not remove them from the tree before using them.
    SelectorTest() {
        auto& main = Child(Root(), "main", {"fv-panel", "is-open"});
        auto& row = Child(main, "row", {"fv-row"});
        badge = &row.Add(std::make_shared<Label>("badge"));
        badge->AddClass("fv-text");
        badge->AddClass("fv-display");
        plain = &Child(main, "plain", {"fv-text"});
    }

    // Wraps the selector in a rule with one valid declaration, so any parse error must come from
    // the selector. Only the first selector of the first rule is tried, so a comma list would be
    // checked in part. When the parser drops the rule, the check for an empty list returns false
    // instead of indexing past the end.
    static bool Matches(std::string_view selector, const Element& e) {
        auto sheet = StyleSheet::Parse(std::string(selector) + " { width: 1px; }");
        EXPECT_TRUE(sheet->Errors().empty()) << selector;
        return !sheet->Rules().empty() && sheet->Rules()[0].selectors[0].Matches(e);
    }

    Element* badge;
    Element* plain;
};

TEST_F(SelectorTest, MatchesByTypeNameClassAndStructure) {
    struct Case {
        const char* selector;
        bool badge, plain;
    } cases[] = {
        {".fv-text", true, true},
        {".fv-text.fv-display", true, false},
        {"#badge", true, false},
        {"Label", true, false},
        {"Element", false, true},
        {"*", true, true},
        {"Label.fv-text#badge", true, false},
        {".fv-panel .fv-text", true, true},
        {".fv-panel > .fv-text", false, true},
        {".fv-panel > .fv-row > Label", true, false},
        {".fv-panel.is-open .fv-display", true, false},
        {".is-closed .fv-text", false, false},
        {"#main .fv-row .fv-text", true, false},
        {".fv-row .fv-row .fv-text", false, false},
        {".fv-text:hover", false, false},
    };
    // For ".fv-panel > .fv-text", badge fails because its parent is the row, while plain sits
    // directly under the panel. ".fv-row .fv-row .fv-text" fails because there is only one row,
    // and one ancestor cannot stand for two parts of the selector.
    for (const auto& c : cases) {
        EXPECT_EQ(Matches(c.selector, *badge), c.badge) << c.selector << " on badge";
        EXPECT_EQ(Matches(c.selector, *plain), c.plain) << c.selector << " on plain";
    }
}

TEST_F(SelectorTest, MatchesPseudoStates) {
    badge->SetChecked(true);
    EXPECT_TRUE(Matches(".fv-text:checked", *badge));
    EXPECT_FALSE(Matches(".fv-text:checked", *plain));
    EXPECT_FALSE(Matches(":disabled", *badge));
    // The parent is the row. plain is the row's sibling and not its descendant, so it has to stay
    // enabled in the last check.
    badge->Parent()->SetEnabled(false);  // disabled reaches descendants
    EXPECT_TRUE(Matches("Label:disabled", *badge));
    EXPECT_TRUE(Matches(".fv-row:disabled > Label", *badge));
    EXPECT_FALSE(Matches(":disabled", *plain));
}

TEST_F(SelectorTest, SpecificityThenSourceOrderDecides) {
    struct Case {
        const char* css;
        float width;
    } cases[] = {
        {"#badge { width: 1px; } .fv-text { width: 2px; }", 1},
        {".fv-text { width: 2px; } .fv-text { width: 3px; }", 3},
        {".fv-text.fv-display { width: 4px; } .fv-text { width: 2px; }", 4},
        {"Label { width: 5px; } .fv-text { width: 2px; } Label { width: 6px; }", 2},
        {".fv-panel .fv-text { width: 7px; } .fv-display { width: 2px; }", 7},
        {"* { width: 8px; } Label { width: 9px; }", 9},
        // A rule whose selector list matches twice counts once, with its most specific selector.
        {"#badge, .fv-text { width: 10px; } .fv-display.fv-text { width: 11px; }", 10},
    };
    // Each sheet is alone on the root while its row runs. Without the removal at the end, rules of
    // earlier rows would compete with the later ones. The tick has to come before the resolved
    // width is read.
    for (const auto& c : cases) {
        auto sheet = StyleSheet::Parse(c.css);
        Root().AddStyleSheet(sheet);
        Tick();
        // In the fourth row the class rule wins with 2 although a Label rule follows it, since
        // order only breaks ties. In the fifth, two classes in a descendant selector outweigh one
        // later class, giving 7.
        EXPECT_EQ(badge->Resolved().width, Length(c.width)) << c.css;
        Root().RemoveStyleSheet(*sheet);
    }
}

TEST(StyleSheetParse, ReportsMalformedInputWithItsLineAndKeepsTheRest) {
    struct Case {
        const char* css;
        int line;
        const char* message;
        // A bad declaration costs only itself, so its rule still counts, even when it is left
        // empty. A bad selector, an at-rule or a nested block costs the whole rule.
        size_t rules;  // rules kept
    } cases[] = {
        {".a {\n  width: 10px;\n  width: banana;\n}", 3, "invalid value 'banana' for width", 1},
        {".a { colr: #fff; }", 1, "unknown property 'colr'", 1},
        {".a { width 10px; }", 1, "expected ':'", 1},
        {".a { width: 1px !important; }", 1, "!important is not supported", 1},
        {"\n@media screen { .a { width: 1px; } }", 2, "at-rules are not supported", 0},
        {".a:focused { width: 1px; }", 1, "unsupported pseudo-class ':focused'", 0},
        {".a > { width: 1px; }", 1, "selector expected", 0},
        {".a ~ .b { width: 1px; }", 1, "unexpected '~' in selector", 0},
        {".a { .b { width: 1px; } }", 1, "nested blocks are not supported", 0},
        {".a { width: 1px; }\n.b { width: 2px;", 2, "unterminated block", 1},
        {".a { width: 1px; }\n/* never closed", 2, "unterminated comment", 1},
        {"}\n.a { width: 1px; }", 1, "unexpected '}'", 1},
        {".a { flex: 1 2 3 4; }", 1, "invalid value '1 2 3 4' for flex", 1},
        {".a { margin: 1px 2px 3px 4px 5px; }", 1, "for margin", 1},
        {".a { flex-grow: -1; }", 1, "for flex-grow", 1},
    };
    for (const auto& c : cases) {
        // Must exist before Parse runs, since the warnings are logged during parsing. A new
        // capture for each row keeps the counts from adding up.
        Engine::ScopedLogCapture log;
        auto sheet = StyleSheet::Parse(c.css, "broken.css");
        // One mistake must give one report, with no follow-up errors from the skipped text. The
        // assertion also guards the indexing below, and ends the test at the first row that breaks
        // it.
        ASSERT_EQ(sheet->Errors().size(), 1u) << c.css;
        EXPECT_EQ(sheet->Errors()[0].line, c.line) << c.css;
        // Searches for a part of the message, so rows such as "for margin" can leave out the
        // beginning.
        EXPECT_NE(sheet->Errors()[0].message.find(c.message), std::string::npos) << sheet->Errors()[0].message;
        EXPECT_EQ(sheet->Rules().size(), c.rules) << c.css;
        EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "broken.css:" + std::to_string(c.line) + ": "), 1u) << c.css;
    }
}

TEST_F(PanelTest, RulesAroundABrokenOneStillApply) {
    Engine::ScopedLogCapture log;
    auto& a = Child(Root(), "a", {"a"});
    // The third rule would set the width to 99 if the parser ignored the unknown pseudo-class and
    // kept ".a". The two warnings expected below are for the bad height and for ":nope".
    Css(".a { width: 10px; }\n.a { height: : ; }\n.a:nope { width: 99px; }\n.a { height: 20px; }");
    Tick();
    EXPECT_EQ(a.Resolved().width, Length(10));
    EXPECT_EQ(a.Resolved().height, Length(20));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning), 2u);
}

TEST(StyleSheetParse, ParsesValuesAndShorthands) {
    // Applies the declarations of one rule in order to a default style, with no element or cascade
    // involved. Shorthands therefore show up as the separate fields they set.
    auto one = [](const char* css) {
        auto sheet = StyleSheet::Parse(std::string(".a { ") + css + " }");
        EXPECT_TRUE(sheet->Errors().empty()) << css;
        ResolvedStyle s;
        for (const auto& d : sheet->Rules().at(0).declarations) s.Apply(d);
        return s;
    };
    // Each digit of the short form is doubled, so "a" becomes 0xaa.
    EXPECT_EQ(one("color: #abc;").color, Color::Rgba(0xaa / 255.f, 0xbb / 255.f, 0xcc / 255.f));
    EXPECT_EQ(one("color: #11223380;").color, Color::Rgba(0x11 / 255.f, 0x22 / 255.f, 0x33 / 255.f, 0x80 / 255.f));
    // Colour channels run from 0 to 255, so 51 gives 51 / 255 = 0.2, while alpha is already a
    // fraction.
    EXPECT_EQ(one("color: rgba(255, 0, 51, 0.5);").color, Color::Rgba(1, 0, 0.2f, 0.5f));
    EXPECT_EQ(one("background-color: transparent;").backgroundColor, Color{});

    auto m = one("margin: 1px 2px;");
    EXPECT_EQ(std::tie(m.marginTop, m.marginRight, m.marginBottom, m.marginLeft),
              std::make_tuple(Length(1), Length(2), Length(1), Length(2)));
    // Three values mean top, both sides, bottom. A number without a unit is taken as pixels.
    auto p = one("padding: 1 2% 3px;");
    EXPECT_EQ(std::tie(p.paddingTop, p.paddingRight, p.paddingBottom, p.paddingLeft),
              std::make_tuple(Length(1), Length::Percent(2), Length(3), Length::Percent(2)));
    // Corners go clockwise from the top left. The 999 is kept as written; no box size is known at
    // this point to limit it.
    auto r = one("border-radius: 999px 4px 3px 2px;");
    EXPECT_EQ(std::tie(r.borderTopLeftRadius, r.borderTopRightRadius, r.borderBottomRightRadius, r.borderBottomLeftRadius),
              std::make_tuple(999.f, 4.f, 3.f, 2.f));

    // A single number sets the grow factor and also changes the basis to 0 rather than auto.
    auto f = one("flex: 1;");
    EXPECT_EQ(std::tie(f.flexGrow, f.flexShrink, f.flexBasis), std::make_tuple(1.f, 1.f, Length(0)));
    f = one("flex: none;");
    EXPECT_EQ(std::tie(f.flexGrow, f.flexShrink, f.flexBasis), std::make_tuple(0.f, 0.f, Length::Auto()));
    f = one("flex: 2 0 10px;");
    EXPECT_EQ(std::tie(f.flexGrow, f.flexShrink, f.flexBasis), std::make_tuple(2.f, 0.f, Length(10)));
    // The percentage cannot be a shrink factor, so it becomes the basis and shrink is 1.
    f = one("flex: 3 25%;");
    EXPECT_EQ(std::tie(f.flexGrow, f.flexShrink, f.flexBasis), std::make_tuple(3.f, 1.f, Length::Percent(25)));

    // Percentages stay percentages until a box size is known. One scale value serves both axes, a
    // quarter turn is 0.25 * 360 = 90 degrees, and the keywords center and bottom become 50% and
    // 100%.
    auto t = one("translate: 10px -50%; scale: 2; rotate: 0.25turn; transform-origin: center bottom;");
    EXPECT_EQ(t.translate, (LengthPair{10.f, Length::Percent(-50)}));
    EXPECT_EQ(t.scale, (Vec2{2, 2}));
    EXPECT_FLOAT_EQ(t.rotate, 90);
    EXPECT_EQ(t.transformOrigin, (LengthPair{Length::Percent(50), Length::Percent(100)}));

    // The family list is stored as one string without the quotes or the space after the comma, in
    // its order of preference.
    auto text = one("font-family: 'Inter Display', Inter; font-weight: bold; font-size: 12.5px; white-space: nowrap;");
    EXPECT_EQ(text.fontFamily, "Inter Display,Inter");
    EXPECT_EQ(text.fontWeight, 700);
    EXPECT_FLOAT_EQ(text.fontSize, 12.5f);
    EXPECT_EQ(text.whiteSpace, WhiteSpace::NoWrap);
    EXPECT_EQ(one("max-width: none;").maxWidth, Length::Auto());
    // Too large an opacity is clamped to 1 without an error, unlike the negative flex-grow above,
    // which is refused.
    EXPECT_FLOAT_EQ(one("opacity: 2;").opacity, 1);
}

}  // namespace
}  // namespace UiTest
