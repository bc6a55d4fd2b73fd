#pragma once
// The element tree. An element is owned by its parent (and by whoever else keeps a shared_ptr to
// it); the parent link is a plain pointer. Elements live on the main thread only.
//
// Lifetime: when a subtree leaves a panel (removed, re-parented away, or the panel is destroyed),
// every element of it receives DetachFromPanelEvent, its scheduled items stop, and the panel
// forgets it (focus, hover, press, capture). Handlers an element registers on itself die with it;
// a handler registered on another element must be removed by its owner (usually on detach).
#include <array>
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Core/Event.h"
#include "Engine/Ui/Events.h"
#include "Engine/Ui/Geometry.h"
#include "Engine/Ui/Scheduler.h"
#include "Engine/Ui/Style.h"
#include "Engine/Ui/StyleSheet.h"

namespace Engine::Ui {

class Panel;
class PaintContext;
struct VisualContent;

enum class PickingMode : uint8_t {
    Position,  // the element can be the target of pointer events
    Ignore,    // pointer events pass through it; its children can still be hit
};

// How a size constraint given to layout binds.
enum class MeasureMode : uint8_t { Undefined, Exactly, AtMost };

class Element : public std::enable_shared_from_this<Element> {
public:
    Element();
    explicit Element(std::string name);
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    // The type selectors match: "Element" unless a subclass names itself.
    virtual std::string_view TypeName() const { return "Element"; }

    const std::string& Name() const { return name_; }
    void SetName(std::string name);

    // --- Style classes ---------------------------------------------------------------------------
    const std::vector<std::string>& Classes() const { return classes_; }
    void AddClass(std::string_view cls);
    void RemoveClass(std::string_view cls);
    void ToggleClass(std::string_view cls);
    void EnableClass(std::string_view cls, bool enable);
    bool HasClass(std::string_view cls) const;
    void ClearClasses();

    // --- Children --------------------------------------------------------------------------------
    // The physical children of an element. Composite controls keep their own parts here and send
    // the children their users add to a content container (see ContentContainer).
    class HierarchyView {
    public:
        explicit HierarchyView(Element& e) : e_(e) {}
        template <std::derived_from<Element> T>
        T& Add(std::shared_ptr<T> child) {
            e_.InsertChild(e_.children_.size(), child);
            return *child;
        }
        // Inserts before the child now at index (index may equal the count). A child of this
        // element moves; one of another parent is taken from it.
        template <std::derived_from<Element> T>
        T& Insert(size_t index, std::shared_ptr<T> child) {
            e_.InsertChild(index, child);
            return *child;
        }
        void Remove(Element& child) { e_.RemoveChild(child); }
        void RemoveAt(size_t index) { e_.RemoveChildAt(index); }
        void Clear() { e_.ClearChildren(); }
        size_t Count() const { return e_.children_.size(); }
        Element& At(size_t index) const;
        int IndexOf(const Element& child) const;  // -1 when not a child
        const std::vector<std::shared_ptr<Element>>& Children() const { return e_.children_; }

    private:
        Element& e_;
    };
    HierarchyView Hierarchy() { return HierarchyView(*this); }
    const HierarchyView Hierarchy() const { return HierarchyView(const_cast<Element&>(*this)); }

    // The element that receives the children added through the operations below: the element
    // itself, or an inner part of a composite control.
    Element& ContentContainer() { return *contentContainer_; }
    const Element& ContentContainer() const { return *contentContainer_; }

    template <std::derived_from<Element> T>
    T& Add(std::shared_ptr<T> child) {
        return ContentContainer().Hierarchy().Add(std::move(child));
    }
    template <std::derived_from<Element> T>
    T& Insert(size_t index, std::shared_ptr<T> child) {
        return ContentContainer().Hierarchy().Insert(index, std::move(child));
    }
    void Remove(Element& child) { ContentContainer().Hierarchy().Remove(child); }
    void RemoveAt(size_t index) { ContentContainer().Hierarchy().RemoveAt(index); }
    void Clear() { ContentContainer().Hierarchy().Clear(); }
    size_t ChildCount() const { return ContentContainer().Hierarchy().Count(); }
    Element& ChildAt(size_t index) const { return ContentContainer().Hierarchy().At(index); }
    int IndexOf(const Element& child) const { return ContentContainer().Hierarchy().IndexOf(child); }
    const std::vector<std::shared_ptr<Element>>& Children() const { return ContentContainer().children_; }

    Element* Parent() const { return parent_; }
    void RemoveFromParent();
    // Moves the element after its siblings: last in layout order, painted and picked above them.
    void BringToFront();
    // True when other is this element or one of its descendants.
    bool Contains(const Element& other) const;
    // The first element of the subtree (this one included, depth first) with the name or class.
    Element* Find(std::string_view name);
    Element* FindByClass(std::string_view cls);

    // --- State -----------------------------------------------------------------------------------
    void SetEnabled(bool enabled);
    bool EnabledSelf() const { return enabledSelf_; }
    // False when this element or an ancestor is disabled (":disabled").
    bool EnabledInHierarchy() const;

    PickingMode Picking() const { return picking_; }
    void SetPicking(PickingMode mode) { picking_ = mode; }

    // ":checked", set by toggles.
    void SetChecked(bool checked);
    bool IsChecked() const { return (pseudo_ & Checked) != 0; }

    // The pseudo-classes the element is in now (PseudoState bits).
    uint8_t PseudoStates() const;

    const std::string& Tooltip() const { return tooltip_; }
    void SetTooltip(std::string text) { tooltip_ = std::move(text); }

    // --- Focus -----------------------------------------------------------------------------------
    bool Focusable() const { return focusable_; }
    void SetFocusable(bool focusable);
    // Kept for keyboard navigation order; 0 is the document order.
    int TabIndex() const { return tabIndex_; }
    void SetTabIndex(int index) { tabIndex_ = index; }
    // Takes the focus of the panel; ignored unless attached, focusable and enabled.
    void Focus();
    void Blur();
    bool IsFocused() const { return (pseudo_ & Ui::Focus) != 0; }

    // --- Style -----------------------------------------------------------------------------------
    InlineStyle& Style() { return inline_; }
    const InlineStyle& Style() const { return inline_; }
    // The style after the last resolution (Panel::Update); defaults before the first.
    const ResolvedStyle& Resolved() const { return resolved_; }
    const CustomProperties& Custom() const;

    // Sheets apply to this element and its descendants, after the sheets of ancestors and in the
    // order added; a sheet already present is not added twice.
    void AddStyleSheet(std::shared_ptr<const StyleSheet> sheet);
    void RemoveStyleSheet(const StyleSheet& sheet);
    const std::vector<std::shared_ptr<const StyleSheet>>& StyleSheets() const { return sheets_; }

    // --- Layout (after Panel::Update; every value is NaN before the first layout) ----------------
    // The border box relative to the parent's border box, before transforms.
    const Rect& Layout() const { return layout_; }
    // The content box (inside padding and border) in the element's own coordinates.
    Rect ContentRect() const;
    // From the element's coordinates to its parent's: layout offset, then translate, rotate and
    // scale about the transform origin.
    Transform2D LocalTransform() const;
    Transform2D WorldTransform() const;  // to panel points
    Rect WorldBound() const;             // bounding box of the transformed border box
    Vec2 WorldToLocal(Vec2 panelPoint) const;
    Vec2 LocalToWorld(Vec2 localPoint) const;

    // --- Events ----------------------------------------------------------------------------------
    // Registers a handler for one event class. A handler removed while an event is being sent is
    // not called afterwards; one added then waits for the next event.
    template <std::derived_from<EventBase> E>
    SubscriptionId On(std::function<void(E&)> handler, Phase phase = Phase::BubbleUp) {
        if (!handler) return 0;
        return AddHandler(EventTypeOf<E>(), phase, [h = std::move(handler)](EventBase& e) { h(static_cast<E&>(e)); });
    }
    bool Off(SubscriptionId id);
    // Sends the event with this element as its target, along the propagation path when it
    // propagates. Controls raise their ChangeEvent this way.
    void SendEvent(EventBase& event);

    // --- Scheduler -------------------------------------------------------------------------------
    // Runs once after delayMs (0: on the next tick).
    std::shared_ptr<ScheduledItem> ScheduleOnce(ScheduledItem::Action action, int64_t delayMs = 0);
    // Runs every intervalMs (0: every tick), the first time after delayMs.
    std::shared_ptr<ScheduledItem> ScheduleEvery(ScheduledItem::Action action, int64_t intervalMs,
                                                 int64_t delayMs = 0);

    // --- Panel -----------------------------------------------------------------------------------
    Panel* GetPanel() const { return panel_; }
    bool IsAttached() const { return panel_ != nullptr; }
    // Pointer capture through the panel (see Panel::CapturePointer); ignored while detached.
    void CapturePointer(int pointerId);
    void ReleasePointer(int pointerId);
    bool HasPointerCapture(int pointerId) const;

    // --- Painting --------------------------------------------------------------------------------
    // Handlers add to the element's own drawing (see PaintContext.h), over its background, border
    // and built-in content; they run when the element is painted again, which MarkDirtyRepaint
    // asks for. A restyle or a new size repaints too.
    Engine::Event<PaintContext&>& GenerateVisualContent();
    void MarkDirtyRepaint();
    bool RepaintRequested() const { return repaintRequested_; }

protected:
    // Children added through Add, Insert, ... go to container, a descendant of this element.
    void SetContentContainer(Element& container) { contentContainer_ = &container; }

    // Elements with intrinsic content (text) size themselves through MeasureContent; the sizes
    // are of the content box. MarkLayoutDirty tells layout that the content changed.
    virtual bool MeasuresContent() const { return false; }
    virtual Vec2 MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode);
    void MarkLayoutDirty();

    // The drawing of an element type of its own (text, a caret), before the paint callbacks.
    virtual void DrawContent(PaintContext&) {}

private:
    friend class InlineStyle;
    friend class Panel;
    friend class FocusController;
    friend class StyleResolver;
    friend class LayoutEngine;
    friend class PanelPainter;

    struct MeasureEntry {
        float width, height, ownerWidth, ownerHeight;
        MeasureMode widthMode, heightMode;
        Vec2 size;
    };
    struct LayoutCache {
        std::array<MeasureEntry, 4> entries{};
        uint8_t count = 0;
        uint8_t next = 0;
        bool performed = false;  // children are laid out for the sizes below
        float width = 0, height = 0, ownerWidth = 0, ownerHeight = 0;
    };

    SubscriptionId AddHandler(EventTypeId type, Phase phase, std::function<void(EventBase&)> handler);
    // Runs this element's handlers for the event's current pass.
    void InvokeHandlers(EventBase& event);

    void InsertChild(size_t index, std::shared_ptr<Element> child);
    void RemoveChild(Element& child);
    void RemoveChildAt(size_t index);
    void ClearChildren();

    // Style invalidation: the values of the element must be recomputed (inline styles changed),
    // or its selectors matched again (and its subtree's).
    void OnInlineStyleChanged();
    void InvalidateMatch(bool subtree);
    void MarkDescendantNeedsStyle();
    // Whether some sheet that applies to this element satisfies the test.
    bool AnySheetInScope(const std::function<bool(const StyleSheet&)>& test) const;
    void OnPseudoChanged(uint8_t bits);

    void SetLayoutRect(const Rect& rect);
    std::shared_ptr<ScheduledItem> AddScheduled(std::shared_ptr<ScheduledItem> item);
    void RunScheduled(int64_t nowMs, uint64_t tick);

    std::string name_;
    std::vector<std::string> classes_;
    Element* parent_ = nullptr;
    std::vector<std::shared_ptr<Element>> children_;
    Element* contentContainer_ = this;
    Panel* panel_ = nullptr;
    uint64_t attachSerial_ = 0;  // changes at every attach and detach

    uint8_t pseudo_ = 0;  // Hover, Active, Focus, Checked (Disabled is derived)
    int activePresses_ = 0;
    bool enabledSelf_ = true;
    bool focusable_ = false;
    int tabIndex_ = 0;
    PickingMode picking_ = PickingMode::Position;
    std::string tooltip_;

    InlineStyle inline_;
    ResolvedStyle resolved_;
    std::vector<std::shared_ptr<const StyleSheet>> sheets_;
    std::vector<const StyleRule*> matched_;  // in cascade order
    bool needsMatch_ = true;
    bool subtreeNeedsMatch_ = false;
    bool needsStyle_ = true;
    bool descendantNeedsStyle_ = false;

    Rect layout_ = Rect::Unknown();
    Rect notifiedRect_ = Rect::Unknown();  // as of the last geometry event
    bool geometryQueued_ = false;
    bool geometryAfterAttach_ = false;  // the next geometry event is due even without a change
    bool layoutDirty_ = true;
    std::array<float, 4> padding_{};  // resolved in points: left, top, right, bottom
    std::array<float, 4> border_{};
    LayoutCache layoutCache_;

    std::unique_ptr<Engine::Event<EventBase&>> handlers_;
    std::vector<std::shared_ptr<ScheduledItem>> scheduled_;
    uint64_t schedulerSerial_ = 0;  // the registration the panel holds for this element
    std::unique_ptr<Engine::Event<PaintContext&>> paint_;
    std::unique_ptr<VisualContent> visual_;  // as last painted
    bool repaintRequested_ = true;
};

// Raises ChangeEvent<T> from a control whose value went from previous to value, when they differ.
template <typename T>
void RaiseChange(Element& control, T previous, T value) {
    if (previous == value) return;
    ChangeEvent<T> event(std::move(previous), std::move(value));
    control.SendEvent(event);
}

}  // namespace Engine::Ui
