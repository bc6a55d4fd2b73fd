// Lifetimes: tearing down panels and subtrees while handlers and scheduled work refer to them.
// These matter most under AddressSanitizer.
#include <gtest/gtest.h>

#include <map>

#include "UiTestSupport.h"

namespace UiTest {
namespace {

// A screen as game code writes one: it keeps its elements and subscribes handlers that capture
// them, on its own elements and on elements of others.
struct Screen {
    std::shared_ptr<Element> layer = std::make_shared<Element>("layer");
    std::shared_ptr<Element> sheet = std::make_shared<Element>("sheet");
    std::shared_ptr<Element> scrim = std::make_shared<Element>("scrim");
    std::map<std::string, int> detached;
    Engine::SubscriptionId layerGeometry = 0;
    int ticks = 0;
    bool closed = false;

    explicit Screen(Element& host) {
        host.Add(layer);
        layer->Add(scrim);
        layer->Add(sheet);
        for (Element* e : {layer.get(), sheet.get(), scrim.get()})
            e->On<DetachFromPanelEvent>([this, e](DetachFromPanelEvent&) { ++detached[e->Name()]; });
        layerGeometry = layer->On<GeometryChangedEvent>([this](GeometryChangedEvent&) { sheet->AddClass("fitted"); });
        sheet->ScheduleEvery([this](ScheduledItem&) { ++ticks; }, 0);
        // Leaving the panel finishes any close at once: the sheet's own subscriptions end and its
        // parts leave the tree.
        sheet->On<DetachFromPanelEvent>([this](DetachFromPanelEvent&) {
            layer->Off(layerGeometry);
            scrim->RemoveFromParent();
            closed = true;
        });
    }
};

TEST_F(PanelTest, DestroyingAPanelDetachesEveryElementOnceAndLeavesNothingToCallBack) {
    auto screen = std::make_unique<Screen>(Root());
    Tick(2, 10);
    EXPECT_EQ(screen->ticks, 2);
    EXPECT_TRUE(screen->sheet->HasClass("fitted"));

    panel.reset();
    EXPECT_EQ(screen->detached, (std::map<std::string, int>{{"layer", 1}, {"scrim", 1}, {"sheet", 1}}));
    EXPECT_TRUE(screen->closed);
    EXPECT_FALSE(screen->sheet->IsAttached());

    // The screen's elements outlive the panel and stay usable.
    screen->sheet->AddClass("after");
    screen->sheet->Focus();
    screen->sheet->ScheduleOnce([](ScheduledItem&) { FAIL() << "never attached again"; });
    screen->layer->Add(screen->scrim);
    screen->sheet->RemoveFromParent();
    EXPECT_EQ(screen->ticks, 2);
    screen.reset();
}

TEST_F(PanelTest, RemovingASubtreeStopsItsWorkAndDropsItsHandlersWithIt) {
    auto screen = std::make_unique<Screen>(Root());
    Tick();
    screen->layer->RemoveFromParent();
    EXPECT_EQ(screen->detached.size(), 3u);
    Tick(3, 10);
    EXPECT_EQ(screen->ticks, 1);

    // A handler that holds a resource dies with the element it was registered on.
    auto resource = std::make_shared<int>(7);
    std::weak_ptr<int> watch = resource;
    auto e = Make("e");
    e->On<ClickEvent>([resource](ClickEvent&) {});
    resource.reset();
    EXPECT_FALSE(watch.expired());
    e.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(PanelTest, HandlersMayTearDownTheTreeTheyAreCalledFrom) {
    Css("#a, #b { height: 50px; }");
    auto& a = Child(Root(), "a");
    auto& b = Child(a, "b");
    std::weak_ptr<Element> watchA = a.weak_from_this(), watchB = b.weak_from_this();
    int afterRemoval = 0;
    b.On<PointerDownEvent>([&](PointerDownEvent&) { Root().Clear(); });  // drops the only owner of a and b
    b.On<PointerDownEvent>([&](PointerDownEvent& e) {
        ++afterRemoval;  // the path is kept alive until the event is done
        EXPECT_EQ(e.Target()->Name(), "b");
    });
    a.On<PointerDownEvent>([&](PointerDownEvent&) { ++afterRemoval; });
    Tick();
    panel->InjectPointerDown({.position = {5, 5}});
    EXPECT_EQ(afterRemoval, 2);
    EXPECT_TRUE(watchA.expired());
    EXPECT_TRUE(watchB.expired());
    panel->InjectPointerUp({.position = {5, 5}});  // the pressed element is gone: no click, no crash
}

TEST_F(PanelTest, AnElementMayRemoveItselfFromItsOwnScheduledWorkAndEvents) {
    auto& self = Child(Root(), "self");
    std::weak_ptr<Element> watch = self.weak_from_this();
    self.ScheduleOnce([&self](ScheduledItem&) { self.RemoveFromParent(); });
    Tick();
    EXPECT_TRUE(watch.expired());

    auto& geometry = Child(Root(), "geometry");
    watch = geometry.weak_from_this();
    geometry.On<GeometryChangedEvent>([&geometry](GeometryChangedEvent&) { geometry.RemoveFromParent(); });
    Tick();
    EXPECT_TRUE(watch.expired());
    Tick();
}

TEST_F(PanelTest, DetachHandlersThatMoveElementsDuringTeardownAreSafe) {
    auto& a = Child(Root(), "a");
    auto b = Make("b");
    Root().Add(b);
    auto keep = Make("keep");
    int attached = 0, detached = 0;
    keep->On<AttachToPanelEvent>([&](AttachToPanelEvent&) { ++attached; });
    keep->On<DetachFromPanelEvent>([&](DetachFromPanelEvent&) { ++detached; });
    a.Add(keep);
    a.On<DetachFromPanelEvent>([&](DetachFromPanelEvent&) { b->Add(keep); });  // re-parents within a dying tree
    keep->SetFocusable(true);
    keep->Focus();
    panel.reset();
    EXPECT_EQ(attached, 1);
    EXPECT_EQ(detached, 1);
    EXPECT_EQ(keep->Parent()->Name(), "b");
    EXPECT_FALSE(keep->IsAttached());
}

}  // namespace
}  // namespace UiTest
