// Tree operations, content containers of composite elements, and attach and detach events.
#include <gtest/gtest.h>

#include "Engine/Core/Exceptions.h"
#include "UiTestSupport.h"

namespace UiTest {
namespace {

// Reads the physical children through Hierarchy(), so for a composite element it lists the
// element's own parts and not its content.
std::vector<std::string> Names(const Element& e) {
    std::vector<std::string> names;
    for (const auto& c : e.Hierarchy().Children()) names.push_back(c->Name());
    return names;
}

// A composite element: its own parts, and a body that receives what users add.
class Card : public Element {
public:
    // The parts are added through Hierarchy(), which bypasses the content container. Once the
    // container is set, a plain Add or Insert on the card goes to the body.
    Card() : Element("card") {
        Hierarchy().Add(std::make_shared<Element>("frame"));
        body = &Hierarchy().Add(std::make_shared<Element>("body"));
        Hierarchy().Add(std::make_shared<Element>("foot"));
        SetContentContainer(*body);
    }
    // Not owning; the element lives as long as the hierarchy holds it.
    Element* body;
};

TEST_F(PanelTest, ChildrenAreInsertedMovedAndRemovedInOrder) {
    auto& list = Child(Root(), "list");
    auto a = Make("a"), b = Make("b"), c = Make("c");
    list.Add(a);
    list.Add(b);
    list.Insert(0, c);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a", "b"}));
    list.Insert(3, c);  // moving within the list: before the child at 3, that is, to the end
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "b", "c"}));
    // In a, b, c the child at 1 is b, so c lands before it.
    list.Insert(1, c);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a", "c", "b"}));
    // The front is the last place among the siblings.
    a->BringToFront();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_EQ(list.IndexOf(*b), 1);
    EXPECT_EQ(&list.ChildAt(2), a.get());

    auto& other = Child(Root(), "other");
    other.Add(b);  // re-parented
    EXPECT_EQ(Names(list), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(b->Parent(), &other);
    EXPECT_EQ(list.IndexOf(*b), -1);
    // Removes c, which the local pointer keeps alive so that its parent can still be checked.
    list.RemoveAt(0);
    EXPECT_EQ(c->Parent(), nullptr);
    EXPECT_TRUE(Root().Contains(*a));
    EXPECT_FALSE(Root().Contains(*c));
    EXPECT_EQ(Root().Find("a"), a.get());
    a->AddClass("fv-x");
    EXPECT_EQ(Root().FindByClass("fv-x"), a.get());
    list.Clear();
    EXPECT_EQ(list.ChildCount(), 0u);
    EXPECT_EQ(Root().Find("a"), nullptr);
}

TEST_F(PanelTest, BadTreeOperationsFailWithClearErrors) {
    auto& a = Child(Root(), "a");
    auto& b = Child(a, "b");
    // b is already inside a, so adding a to it would close a loop.
    EXPECT_THROW(b.Add(a.shared_from_this()), Engine::InvalidOperationException);
    EXPECT_THROW(a.Add(a.shared_from_this()), Engine::InvalidOperationException);
    // The list holds one child. Inserting accepts an index equal to the count, as the Insert at 3
    // in the test above shows, but 5 lies beyond it.
    EXPECT_THROW(a.Insert(5, Make("x")), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(a.ChildAt(1), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(a.RemoveAt(3), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(a.Add(std::shared_ptr<Element>()), Engine::ArgumentNullException);
    auto stranger = Make("stranger");
    EXPECT_THROW(a.Remove(*stranger), Engine::ArgumentException);
    // None of the refused calls may have changed the list.
    EXPECT_EQ(Names(a), (std::vector<std::string>{"b"}));
}

TEST_F(PanelTest, CompositeElementsSendAddedChildrenToTheirContentContainer) {
    auto card = std::make_shared<Card>();
    Root().Add(card);
    auto& item = card->Add(Make("item"));
    EXPECT_EQ(item.Parent(), card->body);
    // The child count is that of the content, while Hierarchy() still sees the three parts.
    EXPECT_EQ(card->ChildCount(), 1u);
    EXPECT_EQ(Names(*card), (std::vector<std::string>{"frame", "body", "foot"}));
    card->Insert(0, Make("first"));
    EXPECT_EQ(Names(*card->body), (std::vector<std::string>{"first", "item"}));
    // Clears the body's content only; the frame, body and foot remain.
    card->Clear();
    EXPECT_EQ(card->Hierarchy().Count(), 3u);
}

TEST_F(PanelTest, AttachAndDetachReachEveryElementOfTheSubtreeParentsFirst) {
    auto top = Make("top");
    auto& mid = Child(*top, "mid");
    Child(mid, "leaf");
    std::vector<std::string> log;
    // The handlers are registered while the subtree is still detached, so the first attach is
    // recorded as well. The local pointer to top keeps all three elements alive after the removal.
    for (Element* e : {top.get(), &mid, mid.Find("leaf")}) {
        e->On<AttachToPanelEvent>([&log, e, this](AttachToPanelEvent& a) {
            EXPECT_EQ(a.panel, panel.get());
            EXPECT_TRUE(e->IsAttached());
            log.push_back("+" + e->Name());
        });
        // The element is already detached when the handler runs, so the panel it has left can be
        // read from the event.
        e->On<DetachFromPanelEvent>([&log, e](DetachFromPanelEvent& d) {
            EXPECT_NE(d.panel, nullptr);
            EXPECT_FALSE(e->IsAttached());
            log.push_back("-" + e->Name());
        });
    }
    Root().Add(top);
    EXPECT_EQ(top->GetPanel(), panel.get());
    top->RemoveFromParent();
    auto other = Make("other");
    other->Add(top);  // between detached parents: no events
    // Detaching runs parents first as well, not in the reverse order.
    EXPECT_EQ(log, (std::vector<std::string>{"+top", "+mid", "+leaf", "-top", "-mid", "-leaf"}));
}

TEST_F(PanelTest, ChangeAndWheelEventsBubbleToAncestors) {
    auto& form = Child(Root(), "form");
    auto& toggle = Child(form, "toggle");
    // Gives the toggle an area to hit. The tick then lays it out, so that the wheel position (5,
    // 5) falls inside it.
    toggle.Style().Set(Prop::Height, 20.f);
    Tick();
    std::vector<std::string> log;
    form.On<ChangeEvent<bool>>([&](ChangeEvent<bool>& e) {
        log.push_back(e.Target()->Name() + (e.newValue ? ":on" : ":off") + (e.previousValue ? "<on" : "<off"));
    });
    // Must stay silent: handlers are chosen by the full event type, so a bool change does not
    // reach a float handler.
    form.On<ChangeEvent<float>>([&](ChangeEvent<float>&) { log.push_back("float"); });
    form.On<WheelEvent>([&](WheelEvent& w) { log.push_back(w.Target()->Name() + ":" + std::to_string(int(w.delta.y))); });
    // The previous value comes first and the new one second, hence ":on<off" below.
    ChangeEvent<bool> change(false, true);
    toggle.SendEvent(change);
    panel->InjectWheel({5, 5}, {0, 3});
    EXPECT_EQ(log, (std::vector<std::string>{"toggle:on<off", "toggle:3"}));
}

}  // namespace
}  // namespace UiTest
