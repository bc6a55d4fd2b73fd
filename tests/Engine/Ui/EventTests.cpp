// Event dispatch: propagation order, stopping, capture, clicks, ignored and disabled elements,
// focus and key routing, and picking.
#include <gtest/gtest.h>

#include "UiTestSupport.h"

namespace UiTest {
namespace {

// root > outer > mid > leaf, each 100 points high and nested; other sits below them.
class DispatchTest : public PanelTest {
protected:
    // With outer 100 points high, other starts below it, so a point at y 10 lands on leaf and one
    // at y 150 on other. The tests rely on these two spots. Tick must run before any pointer is
    // injected, because picking works on the laid-out boxes.
    DispatchTest() {
        Css("#outer { height: 100px; } #mid { height: 100px; } #leaf { height: 100px; } #other { height: 100px; }");
        outer = &Child(Root(), "outer");
        mid = &Child(*outer, "mid");
        leaf = &Child(*mid, "leaf");
        other = &Child(Root(), "other");
        Tick();
    }

    // The defaults stand for the main button and pointer 0. Tests about capture pass another id,
    // so that the state kept per pointer is exercised.
    void Press(Vec2 at, int button = 0, int id = 0) { panel->InjectPointerDown({.pointerId = id, .button = button, .position = at}); }
    void Release(Vec2 at, int button = 0, int id = 0) { panel->InjectPointerUp({.pointerId = id, .button = button, .position = at}); }
    void Move(Vec2 at, int id = 0) { panel->InjectPointerMove({.pointerId = id, .position = at}); }

    // Plain pointers into the tree, which keeps the elements alive. A test that detaches one must
    // hold its own shared pointer for as long as it still uses it.
    Element *outer, *mid, *leaf, *other;
};

TEST_F(DispatchTest, TrickleDownThenBubbleUpWithStopPropagation) {
    struct Case {
        const char* stopAt;  // "" for none
        bool immediate;
        std::vector<std::string> expected;
    } cases[] = {
        {"", false, {"root:T", "outer:T", "mid:T", "leaf:T", "leaf:B", "mid:B", "outer:B", "root:B"}},
        {"outer:T", false, {"root:T", "outer:T"}},
        {"leaf:T", false, {"root:T", "outer:T", "mid:T", "leaf:T", "leaf:B"}},  // the target's own handlers still run
        {"leaf:T", true, {"root:T", "outer:T", "mid:T", "leaf:T"}},
        {"mid:B", false, {"root:T", "outer:T", "mid:T", "leaf:T", "leaf:B", "mid:B"}},
    };
    // The handlers are registered once and read the case through this pointer, so it must be set
    // before each press.
    const Case* current = nullptr;
    std::vector<std::string> log;
    // Must come before the loop: each tag copies the element's name when its handler is
    // registered.
    Root().SetName("root");
    for (Element* e : {&Root(), outer, mid, leaf}) {
        for (Phase phase : {Phase::TrickleDown, Phase::BubbleUp}) {
            const std::string tag = e->Name() + (phase == Phase::TrickleDown ? ":T" : ":B");
            e->On<PointerDownEvent>(
                [&, tag](PointerDownEvent& ev) {
                    log.push_back(tag);
                    EXPECT_EQ(ev.Target(), leaf);
                    // The comparison is by content. Tags are never empty, so a case with "" runs
                    // the whole path down and up.
                    if (tag != current->stopAt) return;
                    // The immediate form also silences what is left on the same element: stopping
                    // at leaf:T gives four entries, while the plain form gives five because leaf:B
                    // still runs.
                    if (current->immediate) ev.StopImmediatePropagation();
                    else ev.StopPropagation();
                },
                phase);
        }
    }
    for (const auto& c : cases) {
        current = &c;
        log.clear();
        Press({10, 10});
        EXPECT_EQ(log, c.expected) << "stop at " << c.stopAt << (c.immediate ? " (immediate)" : "");
    }
}

// Removal has to take effect within the dispatch that is already running, not from the next one
// on.
TEST_F(DispatchTest, HandlersRemovedDuringDispatchDoNotRunAndOneShotsRunOnce) {
    // Declared ahead of both handlers because the first refers to the second's id, which is known
    // only after the second is registered.
    Engine::SubscriptionId later = 0;
    int laterCalls = 0, onceCalls = 0;
    leaf->On<PointerDownEvent>([&](PointerDownEvent&) { leaf->Off(later); });
    later = leaf->On<PointerDownEvent>([&](PointerDownEvent&) { ++laterCalls; });
    // The handler needs its own id, but On returns it only after the lambda has been built. The
    // shared holder is captured by value and filled in afterwards, before any event can arrive.
    auto once = std::make_shared<Engine::SubscriptionId>();
    *once = mid->On<PointerDownEvent>([&, once](PointerDownEvent&) {
        ++onceCalls;
        // The handler removes itself while it is running. The second press below would raise the
        // count to 2 if the removal did not hold.
        mid->Off(*once);
    });
    Press({10, 10});
    Press({10, 10});
    EXPECT_EQ(laterCalls, 0);
    EXPECT_EQ(onceCalls, 1);
}

TEST_F(DispatchTest, ClickNeedsPressAndReleaseOfTheMainButtonOnTheSameElement) {
    // The icon takes the top 20 points of leaf, so y 10 now hits the icon and y 50 still hits leaf
    // itself. The rule tested is one-sided: the release may land on the pressed element or inside
    // it, but not on its parent.
    auto& icon = Child(*leaf, "icon");  // a pickable part inside the pressed element
    icon.Style().Set(Prop::Height, 20.f);
    Tick();
    struct Case {
        const char* title;
        Vec2 press, release;
        int button;
        bool cancel;
        const char* clicked;  // null: no click
    } cases[] = {
        {"same element", {10, 50}, {30, 60}, 0, false, "leaf"},
        {"released on a descendant", {10, 50}, {10, 10}, 0, false, "leaf"},
        {"pressed on a descendant, released on its parent", {10, 10}, {10, 50}, 0, false, nullptr},
        {"released elsewhere", {10, 50}, {10, 150}, 0, false, nullptr},
        {"secondary button", {10, 50}, {10, 50}, 1, false, nullptr},
        {"cancelled", {10, 50}, {10, 50}, 0, true, nullptr},
    };
    std::vector<std::string> clicks;
    for (Element* e : {leaf, &icon, other})
        e->On<ClickEvent>([&clicks, e](ClickEvent& c) {
            // A click that bubbles through leaf from the icon must not be logged as leaf's own, so
            // only the target records it.
            if (c.CurrentTarget() == c.Target()) clicks.push_back(e->Name());
        });
    for (const auto& c : cases) {
        clicks.clear();
        Press(c.press, c.button);
        // The cancel comes between press and release. The release is still sent, and must find no
        // press left to complete.
        if (c.cancel) panel->InjectPointerCancel({.position = c.release});
        Release(c.release, c.button);
        EXPECT_EQ(clicks, c.clicked ? std::vector<std::string>{c.clicked} : std::vector<std::string>{}) << c.title;
    }
}

TEST_F(DispatchTest, ACapturedPointerSendsItsEventsToTheCapturingElementUntilReleased) {
    std::vector<std::string> seen;
    auto track = [&](Element& e) {
        e.On<PointerMoveEvent>([&seen, &e](PointerMoveEvent& m) {
            // Logging only at the target shows where the event was sent, not which ancestors it
            // passed.
            if (m.Target() == &e) seen.push_back("move:" + e.Name());
        });
        e.On<PointerUpEvent>([&seen, &e](PointerUpEvent& m) {
            if (m.Target() == &e) seen.push_back("up:" + e.Name());
        });
    };
    track(*leaf);
    track(*other);
    leaf->On<PointerDownEvent>([&](PointerDownEvent& d) { leaf->CapturePointer(d.pointerId); });
    Press({10, 10}, 0, 3);
    EXPECT_TRUE(leaf->HasPointerCapture(3));
    Move({10, 150}, 3);   // over other
    // The up event itself still goes to leaf, and the capture ends with it. The next move, at the
    // same point, therefore goes to other.
    Release({10, 150}, 0, 3);
    EXPECT_FALSE(leaf->HasPointerCapture(3));
    Move({10, 150}, 3);
    EXPECT_EQ(seen, (std::vector<std::string>{"move:leaf", "up:leaf", "move:other"}));
}

TEST_F(DispatchTest, PickingSkipsIgnoredElementsButNotTheirChildren) {
    // All three nested elements cover the same area, so with leaf and mid ignored the pick falls
    // through to outer.
    leaf->SetPicking(PickingMode::Ignore);
    mid->SetPicking(PickingMode::Ignore);
    EXPECT_EQ(panel->Pick({10, 10}), outer);
    auto& badge = Child(*leaf, "badge");
    badge.Style().Set(Prop::Height, 10.f);
    Tick();
    EXPECT_EQ(panel->Pick({10, 5}), &badge);
    std::vector<Element*> targets;
    // Listening at the root works for both presses because Target stays the picked element while
    // the event bubbles.
    Root().On<PointerDownEvent>([&](PointerDownEvent& e) { targets.push_back(e.Target()); });
    Press({10, 50});
    Press({10, 5});
    EXPECT_EQ(targets, (std::vector<Element*>{outer, &badge}));
}

TEST_F(DispatchTest, ADisabledTargetStaysTheTargetButOnlyEnabledAncestorsHear) {
    // The bar's place button is disabled: its own click handler must not run, but the bar learns
    // that a click was aimed at it.
    Element& bar = *mid;
    Element& place = *leaf;
    int placed = 0, blocked = 0, trickled = 0;
    place.On<ClickEvent>([&](ClickEvent&) { ++placed; });
    place.On<PointerDownEvent>([&](PointerDownEvent&) { ++trickled; }, Phase::TrickleDown);
    bar.On<ClickEvent>([&](ClickEvent& e) {
        // The click passes through bar whether or not place is enabled, so bar checks the target's
        // own flag to tell a blocked click from a normal one.
        if (e.Target() == &place && !place.EnabledSelf()) ++blocked;
    });
    place.SetEnabled(false);
    Press({10, 10});
    Release({10, 10});
    EXPECT_EQ(std::make_tuple(placed, blocked, trickled), std::make_tuple(0, 1, 0));

    // Disabling an ancestor silences the whole subtree.
    place.SetEnabled(true);
    // place is enabled itself again, so this shows that the state of an ancestor counts too. The
    // counters run on through the test: blocked keeps its 1 from the first part.
    outer->SetEnabled(false);
    EXPECT_FALSE(place.EnabledInHierarchy());
    Press({10, 10});
    Release({10, 10});
    EXPECT_EQ(std::make_tuple(placed, blocked), std::make_tuple(0, 1));
    outer->SetEnabled(true);
    Press({10, 10});
    Release({10, 10});
    EXPECT_EQ(placed, 1);
}

TEST_F(DispatchTest, HoverAndActiveFollowThePointerOnTheWholeChain) {
    Move({10, 10});
    EXPECT_TRUE(leaf->PseudoStates() & Hover);
    EXPECT_TRUE(outer->PseudoStates() & Hover);
    EXPECT_FALSE(other->PseudoStates() & Hover);
    Press({10, 10});
    EXPECT_TRUE(mid->PseudoStates() & Active);
    // Hover moves with the pointer at once, while Active stays with the pressed chain until the
    // release, even when that release happens over another element.
    Move({10, 150});
    EXPECT_FALSE(leaf->PseudoStates() & Hover);
    EXPECT_TRUE(other->PseudoStates() & Hover);
    EXPECT_TRUE(leaf->PseudoStates() & Active);  // still pressed
    Release({10, 150});
    EXPECT_FALSE(leaf->PseudoStates() & Active);
    EXPECT_FALSE(Root().PseudoStates() & Active);
}

TEST_F(DispatchTest, KeysGoToTheFocusedElementAndBubble) {
    std::vector<std::string> seen;
    for (Element* e : {&Root(), outer, leaf}) {
        e->On<KeyDownEvent>([&seen, e](KeyDownEvent& k) {
            // The name is read when the event arrives, so root can be named after the handlers are
            // registered.
            seen.push_back(e->Name() + ":" + std::to_string(int(k.keyCode)));
            if (e->Name() == "leaf" && k.keyCode == KeyCode::Escape) k.StopPropagation();
        });
        e->On<NavigationSubmitEvent>([&seen, e](NavigationSubmitEvent&) { seen.push_back(e->Name() + ":submit"); });
    }
    Root().SetName("root");
    panel->InjectKeyDown(KeyCode::Space);  // nothing focused: the root hears it
    leaf->Focus();
    EXPECT_EQ(panel->Focus().FocusedElement(), nullptr);  // not focusable
    leaf->SetFocusable(true);
    leaf->Focus();
    EXPECT_EQ(panel->Focus().FocusedElement(), leaf);
    panel->InjectKeyDown(KeyCode::Escape);
    // This key yields two rounds: the key event on leaf, outer and root, then a submit event on
    // the same three. InjectSubmit below adds the second set of submits. mid has no handler and so
    // leaves no entry.
    panel->InjectKeyDown(KeyCode::KeypadEnter);
    panel->InjectSubmit();
    EXPECT_EQ(seen, (std::vector<std::string>{"root:32", "leaf:27", "leaf:277", "outer:277", "root:277", "leaf:submit",
                                              "outer:submit", "root:submit", "leaf:submit", "outer:submit",
                                              "root:submit"}));
}

TEST_F(DispatchTest, FocusMovesWithPressesAndLeavesDisabledOrDetachedElements) {
    std::vector<std::string> seen;
    for (Element* e : {outer, mid, other}) {
        e->SetFocusable(true);
        e->On<FocusInEvent>([&seen, e](FocusInEvent& f) {
            // relatedTarget is the element that lost the focus, or null when nothing had it:
            // "in:other<mid" against a bare "in:outer". The target check keeps outer from logging
            // focus changes of mid below it.
            if (f.Target() == e) seen.push_back("in:" + e->Name() + (f.relatedTarget ? "<" + f.relatedTarget->Name() : ""));
        });
        e->On<FocusOutEvent>([&seen, e](FocusOutEvent& f) {
            if (f.Target() == e) seen.push_back("out:" + e->Name());
        });
    }
    Press({10, 10});  // on leaf, which is not focusable: its nearest focusable ancestor takes it
    EXPECT_EQ(panel->Focus().FocusedElement(), mid);
    EXPECT_TRUE(mid->IsFocused());
    Press({10, 150});
    EXPECT_EQ(panel->Focus().FocusedElement(), other);
    // Focus is dropped at once, without a Tick. The Focus call that follows on the disabled
    // element is ignored and leaves no entry in the log.
    other->SetEnabled(false);
    EXPECT_EQ(panel->Focus().FocusedElement(), nullptr);
    other->Focus();
    EXPECT_EQ(panel->Focus().FocusedElement(), nullptr);
    outer->Focus();
    mid->Focus();
    // Removing mid may drop the tree's last reference to it, and mid is still queried below.
    const auto keep = mid->shared_from_this();
    mid->RemoveFromParent();
    EXPECT_EQ(panel->Focus().FocusedElement(), nullptr);
    EXPECT_FALSE(mid->IsFocused());
    EXPECT_EQ(seen, (std::vector<std::string>{"in:mid", "out:mid", "in:other<mid", "out:other", "in:outer",
                                              "out:outer", "in:mid<outer", "out:mid"}));
}

TEST_F(DispatchTest, TextGoesOnlyToTheFocusedElement) {
    std::string typed;
    leaf->On<TextInputEvent>([&](TextInputEvent& t) { typed += t.text; });
    // Nothing has the focus yet, so this text must not reach leaf.
    panel->InjectText("a");
    leaf->SetFocusable(true);
    leaf->Focus();
    panel->InjectText("bé");
    EXPECT_EQ(typed, "bé");
}

// The y axis flips before scaling down: with 600 pixels of height, screen (100, 500) becomes (100
// / 2, (600 - 500) / 2) = (50, 50).
TEST_F(PanelTest, ScreenPointsAreConvertedFromBottomLeftPixelsToTopLeftPoints) {
    panel->SetScale(2);
    struct Case {
        Vec2 screen, expected;
    } cases[] = {{{0, 0}, {0, 300}}, {{800, 600}, {400, 0}}, {{100, 500}, {50, 50}}, {{1, 599}, {0.5f, 0.5f}}};
    for (const auto& c : cases) EXPECT_EQ(panel->ScreenToPanel(c.screen), c.expected);
}

TEST_F(PanelTest, PickFindsTheTopmostVisibleElementAndHonoursClipping) {
    Css(".layer { position: absolute; left: 0; top: 0; width: 100px; height: 100px; }"
        "#clip { overflow: hidden; } #spill { position: absolute; left: 150px; top: 0; width: 20px; height: 20px; }"
        "#free { position: absolute; left: 150px; top: 50px; width: 20px; height: 20px; }");
    auto& under = Child(Root(), "under", {"layer"});
    auto& over = Child(Root(), "over", {"layer"});
    // The absolute child gives clip no height, so spill lies outside its box and can be picked
    // only once overflow is visible.
    auto& clip = Child(Root(), "clip");
    auto& spill = Child(clip, "spill");
    auto& free = Child(Root(), "free");
    over.Style().Set(Prop::Opacity, 0.f);
    // Without this a miss would return the root, and the checks for nullptr could not hold.
    Root().SetPicking(PickingMode::Ignore);
    Tick();
    EXPECT_EQ(panel->Pick({50, 50}), &over);  // transparent but still hit
    over.Style().Set(Prop::Visibility, Visibility::Hidden);
    Tick();
    EXPECT_EQ(panel->Pick({50, 50}), &under);
    over.Style().Clear(Prop::Visibility);
    // The layers overlap fully and the later sibling wins, so moving under to the end of the order
    // puts it above over.
    under.BringToFront();
    Tick();
    EXPECT_EQ(panel->Pick({50, 50}), &under);
    under.Style().Set(Prop::Display, Display::None);
    Tick();
    EXPECT_EQ(panel->Pick({50, 50}), &over);
    EXPECT_EQ(panel->Pick({155, 5}), nullptr);  // clipped by its overflow:hidden parent
    clip.Style().Set(Prop::Overflow, Overflow::Visible);
    Tick();
    EXPECT_EQ(panel->Pick({155, 5}), &spill);
    EXPECT_EQ(panel->Pick({155, 55}), &free);
    // The translation moves the box from x 150..170 to 250..270. Doubling it then gives 240..280
    // by 40..80, so the old spot (155, 55) misses and (241, 41) hits.
    free.Style().Set(Prop::Translate, LengthPair{100.f, 0.f});
    free.Style().Set(Prop::Scale, Vec2{2, 2});
    Tick();
    EXPECT_EQ(panel->Pick({155, 55}), nullptr);
    EXPECT_EQ(panel->Pick({241, 41}), &free);  // scaled about its centre (260, 60): spans 240..280
    EXPECT_EQ(free.WorldBound().x, 240);
    // The conversion undoes both scale and translation: the centre on screen is the centre of the
    // unscaled 20 x 20 box.
    EXPECT_EQ(free.WorldToLocal({260, 60}), (Vec2{10, 10}));
}

}  // namespace
}  // namespace UiTest
