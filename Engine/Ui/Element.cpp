/*
 * Keeps a tree of interface elements and turns changes to it into dirty flags, leaving restyling,
 * layout and painting to the panel. A change of class, name or state asks the sheets in scope how
 * far it reaches, then flags the element alone or its whole subtree for matching. Focus and
 * pointer calls do nothing while an element is detached, though children, handlers and scheduled
 * items are still kept. Events run along a path copied before the first handler, so handlers may
 * change the tree.
 */
#include "Engine/Ui/Element.h"

#include <algorithm>
#include <exception>

#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Ui {

Element::Element() : inline_(*this) {}

Element::Element(std::string name) : name_(std::move(name)), inline_(*this) {}

Element::~Element() {
    // Children and scheduled items can outlive the element through other shared_ptrs, so their
    // plain back pointers are cleared here.
    for (auto& c : children_) c->parent_ = nullptr;
    for (auto& item : scheduled_) item->owner_ = nullptr;
}

void Element::SetName(std::string name) {
    if (name == name_) return;
    // Both names are tested before the assignment: rules keyed on the old name must stop styling
    // descendants and those keyed on the new one must start. If no selector uses either name on an
    // ancestor, only this element is matched again.
    const bool subtree = AnySheetInScope([&](const StyleSheet& s) {
        return s.UsesNameOnAncestor(name_) || s.UsesNameOnAncestor(name);
    });
    name_ = std::move(name);
    InvalidateMatch(subtree);
}

// --- Classes -------------------------------------------------------------------------------------

bool Element::HasClass(std::string_view cls) const {
    return std::find(classes_.begin(), classes_.end(), cls) != classes_.end();
}

void Element::AddClass(std::string_view cls) {
    if (cls.empty() || HasClass(cls)) return;
    classes_.emplace_back(cls);
    InvalidateMatch(AnySheetInScope([&](const StyleSheet& s) { return s.UsesClassOnAncestor(cls); }));
}

void Element::RemoveClass(std::string_view cls) {
    auto it = std::find(classes_.begin(), classes_.end(), cls);
    if (it == classes_.end()) return;
    classes_.erase(it);
    InvalidateMatch(AnySheetInScope([&](const StyleSheet& s) { return s.UsesClassOnAncestor(cls); }));
}

void Element::EnableClass(std::string_view cls, bool enable) {
    if (enable) AddClass(cls);
    else RemoveClass(cls);
}

void Element::ToggleClass(std::string_view cls) { EnableClass(cls, !HasClass(cls)); }

void Element::ClearClasses() {
    if (classes_.empty()) return;
    const bool subtree = AnySheetInScope([&](const StyleSheet& s) {
        return std::any_of(classes_.begin(), classes_.end(), [&](const auto& c) { return s.UsesClassOnAncestor(c); });
    });
    classes_.clear();
    InvalidateMatch(subtree);
}

// --- Tree ----------------------------------------------------------------------------------------

Element& Element::HierarchyView::At(size_t index) const {
    if (index >= e_.children_.size())
        throw ArgumentOutOfRangeException("index", std::to_string(index), "Index was out of range.");
    return *e_.children_[index];
}

int Element::HierarchyView::IndexOf(const Element& child) const {
    const auto& c = e_.children_;
    auto it = std::find_if(c.begin(), c.end(), [&](const auto& p) { return p.get() == &child; });
    return it == c.end() ? -1 : int(it - c.begin());
}

void Element::InsertChild(size_t index, std::shared_ptr<Element> child) {
    if (!child) throw ArgumentNullException("child");
    // Contains counts the element itself, so this refuses adding an element to itself as well as
    // to a descendant; either would make a cycle that the parent walks never leave.
    if (child->Contains(*this)) throw InvalidOperationException("An element cannot be added to its own subtree.");
    if (index > children_.size())
        throw ArgumentOutOfRangeException("index", std::to_string(index), "Index was out of range.");

    if (child->parent_ == this) {
        const size_t at = size_t(Hierarchy().IndexOf(*child));
        // The index counts positions before the child is taken out, so it shifts when the child
        // stood earlier. In A, B, C, inserting A at 2 (before C) finds it at 0, index becomes 1,
        // and the result is B, A, C. The panel is told of no detach or attach.
        if (at < index) --index;
        children_.erase(children_.begin() + ptrdiff_t(at));
        children_.insert(children_.begin() + ptrdiff_t(index), std::move(child));
        MarkLayoutDirty();
        MarkDirtyRepaint();
        return;
    }
    if (child->parent_) child->RemoveFromParent();
    index = std::min(index, children_.size());  // detach handlers may have changed this list
    Element& c = *child;
    children_.insert(children_.begin() + ptrdiff_t(index), std::move(child));
    c.parent_ = this;
    MarkLayoutDirty();
    MarkDirtyRepaint();
    // Runs last, once the child is linked in, so attaching sees the new parent chain. Without a
    // panel the subtree is only flagged for matching.
    if (panel_) panel_->AttachSubtree(c);
    else c.InvalidateMatch(true);
}

void Element::RemoveChildAt(size_t index) {
    if (index >= children_.size())
        throw ArgumentOutOfRangeException("index", std::to_string(index), "Index was out of range.");
    // Holds the child until the detach is over, even if the list had the last reference. By then
    // it is out of the list and has no parent, so the old parent is passed separately.
    std::shared_ptr<Element> child = std::move(children_[index]);
    children_.erase(children_.begin() + ptrdiff_t(index));
    child->parent_ = nullptr;
    MarkLayoutDirty();
    MarkDirtyRepaint();
    if (panel_) panel_->DetachSubtree(*child, this);
}

void Element::RemoveChild(Element& child) {
    const int at = Hierarchy().IndexOf(child);
    if (at < 0) throw ArgumentException("The element is not a child of this element.", "child");
    RemoveChildAt(size_t(at));
}

void Element::ClearChildren() {
    while (!children_.empty()) RemoveChildAt(children_.size() - 1);
}

void Element::RemoveFromParent() {
    if (parent_) parent_->RemoveChild(*this);
}

void Element::BringToFront() {
    if (!parent_ || parent_->children_.back().get() == this) return;
    auto& siblings = parent_->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == this; });
    // Moves this element past its later siblings and keeps their order: A, B, C with A brought
    // forward becomes B, C, A. The panel sees no detach.
    std::rotate(it, it + 1, siblings.end());
    parent_->MarkLayoutDirty();
    MarkDirtyRepaint();
}

bool Element::Contains(const Element& other) const {
    for (const Element* p = &other; p; p = p->parent_)
        if (p == this) return true;
    return false;
}

Element* Element::Find(std::string_view name) {
    if (name_ == name) return this;
    for (const auto& c : children_)
        if (Element* found = c->Find(name)) return found;
    return nullptr;
}

Element* Element::FindByClass(std::string_view cls) {
    if (HasClass(cls)) return this;
    for (const auto& c : children_)
        if (Element* found = c->FindByClass(cls)) return found;
    return nullptr;
}

// --- State ---------------------------------------------------------------------------------------

void Element::SetEnabled(bool enabled) {
    if (enabled == enabledSelf_) return;
    enabledSelf_ = enabled;
    if (panel_ && !enabled) {
        // Focus inside a disabled subtree is dropped; the focused element may be a descendant
        // whose own flag is still true.
        Element* focused = panel_->focus_.FocusedElement();
        if (focused && Contains(*focused)) panel_->focus_.SetFocus(nullptr);
    }
    // Descendants count as disabled too, so the whole subtree is matched again, whereas
    // OnPseudoChanged goes down only for selectors that test an ancestor.
    if (AnySheetInScope([](const StyleSheet& s) { return (s.PseudoAnywhere() & Disabled) != 0; }))
        InvalidateMatch(true);
}

bool Element::EnabledInHierarchy() const {
    for (const Element* p = this; p; p = p->parent_)
        if (!p->enabledSelf_) return false;
    return true;
}

void Element::SetChecked(bool checked) {
    if (checked == IsChecked()) return;
    pseudo_ = checked ? uint8_t(pseudo_ | Checked) : uint8_t(pseudo_ & ~Checked);
    OnPseudoChanged(Checked);
}

// Disabled is worked out from the ancestors on each call and not stored in pseudo_, so nothing has
// to be pushed down when an ancestor changes.
uint8_t Element::PseudoStates() const { return uint8_t(pseudo_ | (EnabledInHierarchy() ? 0 : Disabled)); }

void Element::SetFocusable(bool focusable) {
    focusable_ = focusable;
    if (!focusable) Blur();
}

void Element::Focus() {
    if (panel_ && focusable_ && EnabledInHierarchy()) panel_->focus_.SetFocus(this);
}

void Element::Blur() {
    if (panel_ && panel_->focus_.FocusedElement() == this) panel_->focus_.SetFocus(nullptr);
}

// --- Style ---------------------------------------------------------------------------------------

const CustomProperties& Element::Custom() const {
    static const CustomProperties none;
    return resolved_.custom ? *resolved_.custom : none;
}

void Element::AddStyleSheet(std::shared_ptr<const StyleSheet> sheet) {
    if (!sheet) throw ArgumentNullException("sheet");
    if (std::find(sheets_.begin(), sheets_.end(), sheet) != sheets_.end()) return;
    sheets_.push_back(std::move(sheet));
    InvalidateMatch(true);
}

void Element::RemoveStyleSheet(const StyleSheet& sheet) {
    auto it = std::find_if(sheets_.begin(), sheets_.end(), [&](const auto& s) { return s.get() == &sheet; });
    if (it == sheets_.end()) return;
    sheets_.erase(it);
    InvalidateMatch(true);
}

bool Element::AnySheetInScope(const std::function<bool(const StyleSheet&)>& test) const {
    if (!panel_) return false;  // restyled in full when attached
    for (const Element* p = this; p; p = p->parent_)
        for (const auto& s : p->sheets_)
            if (test(*s)) return true;
    return false;
}

void Element::MarkDescendantNeedsStyle() {
    for (Element* p = parent_; p; p = p->parent_) p->descendantNeedsStyle_ = true;
    if (panel_) panel_->styleDirty_ = true;
}

void Element::InvalidateMatch(bool subtree) {
    needsMatch_ = true;
    needsStyle_ = true;
    if (subtree) subtreeNeedsMatch_ = true;
    MarkDescendantNeedsStyle();
}

void Element::OnInlineStyleChanged() {
    // Inline values do not affect which selectors match, so the matched rules stay and only the
    // values are computed again.
    needsStyle_ = true;
    MarkDescendantNeedsStyle();
}

void Element::OnPseudoChanged(uint8_t bits) {
    bool anywhere = false, onAncestor = false;
    AnySheetInScope([&](const StyleSheet& s) {
        anywhere |= (s.PseudoAnywhere() & bits) != 0;
        onAncestor |= (s.PseudoOnAncestor() & bits) != 0;
        // Returning onAncestor ends the walk only when the widest answer is known; a sheet that
        // uses the bit on the element itself sets anywhere and the search goes on.
        return onAncestor;
    });
    if (anywhere) InvalidateMatch(onAncestor);
}

// --- Layout --------------------------------------------------------------------------------------

Vec2 Element::MeasureContent(float, MeasureMode, float, MeasureMode) { return {}; }

void Element::MarkLayoutDirty() {
    // A dirty element's ancestors are dirty already (layout cleans from the root down), and
    // their caches were emptied when they became dirty.
    for (Element* p = this; p && !p->layoutDirty_; p = p->parent_) {
        p->layoutDirty_ = true;
        p->layoutCache_ = {};
    }
    if (panel_) panel_->layoutDirty_ = true;
}

void Element::SetLayoutRect(const Rect& rect) {
    if (layout_.Same(rect)) return;
    layout_ = rect;
    MarkDirtyRepaint();
    if (panel_) panel_->QueueGeometry(*this);
}

Rect Element::ContentRect() const {
    if (!layout_.IsKnown()) return Rect::Unknown();
    // Border and padding are held as left, top, right, bottom. A width of 100 with 2 of border and
    // 8 of padding on both sides gives left 10 and width 80; insets wider than the box give 0, not
    // a negative size.
    const float left = border_[0] + padding_[0], top = border_[1] + padding_[1];
    return {left, top, std::max(0.0f, layout_.width - left - border_[2] - padding_[2]),
            std::max(0.0f, layout_.height - top - border_[3] - padding_[3])};
}

Transform2D Element::LocalTransform() const {
    const ResolvedStyle& s = resolved_;
    Transform2D t = Transform2D::Translation(layout_.Position());
    const Vec2 tr{s.translate.x.Resolve(layout_.width), s.translate.y.Resolve(layout_.height)};
    if (tr == Vec2{} && s.scale == Vec2{1, 1} && s.rotate == 0) return t;
    const Vec2 origin{s.transformOrigin.x.Resolve(layout_.width), s.transformOrigin.y.Resolve(layout_.height)};
    // Read from right to left: the origin moves to zero, then scale, rotation, the way back by
    // origin plus translate, and the layout offset. With layout x 10, width 100, origin x 50,
    // scale 2 and no rotation or translate, local x 0 goes to -50, -100, -50 and ends at -40.
    return t * Transform2D::Translation(origin + tr) * Transform2D::Rotation(s.rotate) * Transform2D::Scaling(s.scale) *
           Transform2D::Translation(Vec2{} - origin);
}

Transform2D Element::WorldTransform() const {
    return parent_ ? parent_->WorldTransform() * LocalTransform() : LocalTransform();
}

Rect Element::WorldBound() const {
    const Transform2D m = WorldTransform();
    const Vec2 corners[] = {m.Apply({0, 0}), m.Apply({layout_.width, 0}), m.Apply({0, layout_.height}),
                            m.Apply({layout_.width, layout_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

Vec2 Element::WorldToLocal(Vec2 p) const { return WorldTransform().Inverse().Apply(p); }

Vec2 Element::LocalToWorld(Vec2 p) const { return WorldTransform().Apply(p); }

// --- Events --------------------------------------------------------------------------------------

SubscriptionId Element::AddHandler(EventTypeId type, Phase phase, std::function<void(EventBase&)> handler) {
    // One list serves all event types and phases; the wrapper below skips events that do not fit
    // its type and phase, and skips the remaining handlers once an event is stopped immediately.
    if (!handlers_) handlers_ = std::make_unique<Engine::Event<EventBase&>>();
    return handlers_->Subscribe([type, phase, h = std::move(handler)](EventBase& e) {
        if (e.type_ != type || e.pass_ != phase || e.immediateStopped_) return;
        // A throwing handler is logged and contained, so the handlers after it and the rest of the
        // path still run.
        try {
            h(e);
        } catch (...) {
            Log::Exception("A UI event handler failed: ", std::current_exception());
        }
    });
}

bool Element::Off(SubscriptionId id) { return handlers_ && handlers_->Unsubscribe(id); }

void Element::InvokeHandlers(EventBase& event) {
    if (!handlers_) return;
    event.currentTarget_ = this;
    handlers_->Raise(event);
}

void Element::SendEvent(EventBase& event) {
    if (!event.propagates_ && !handlers_) return;
    event.target_ = this;
    event.propagationStopped_ = false;
    event.immediateStopped_ = false;
    // The path is fixed when the event starts, and kept alive: handlers may change the tree.
    std::vector<std::shared_ptr<Element>> path;
    std::vector<bool> enabled;
    // Index 0 is the target and the last entry is the root. shared_from_this throws for an element
    // that no shared_ptr owns, so every element on the path must have such an owner.
    for (Element* p = this; p; p = p->parent_) path.push_back(p->shared_from_this());
    enabled.resize(path.size());
    bool chainEnabled = true;
    // Worked out from the root down before any handler runs. With the path button, box, root and a
    // disabled box, enabled is false for button and box but true for root, so root still gets
    // input events.
    for (size_t i = path.size(); i-- > 0;) {
        chainEnabled = chainEnabled && path[i]->enabledSelf_;
        enabled[i] = chainEnabled;
    }
    auto invoke = [&](size_t i, Phase pass) {
        if (event.input_ && !enabled[i]) return;
        event.pass_ = pass;
        path[i]->InvokeHandlers(event);
    };

    if (event.propagates_) {
        event.phase_ = PropagationPhase::TrickleDown;
        for (size_t i = path.size(); i-- > 1 && !event.propagationStopped_;) invoke(i, Phase::TrickleDown);
    }
    if (!event.propagationStopped_) {
        event.phase_ = PropagationPhase::AtTarget;
        // The target runs the handlers of both phases, and a plain stop in the first does not skip
        // the second; only an immediate stop does.
        invoke(0, Phase::TrickleDown);
        invoke(0, Phase::BubbleUp);
    }
    if (event.propagates_) {
        event.phase_ = PropagationPhase::BubbleUp;
        for (size_t i = 1; i < path.size() && !event.propagationStopped_; ++i) invoke(i, Phase::BubbleUp);
    }
    event.phase_ = PropagationPhase::None;
    event.currentTarget_ = nullptr;
}

// --- Scheduler -----------------------------------------------------------------------------------

std::shared_ptr<ScheduledItem> Element::ScheduleOnce(ScheduledItem::Action action, int64_t delayMs) {
    return AddScheduled(std::make_shared<ScheduledItem>(*this, std::move(action), delayMs, std::nullopt));
}

std::shared_ptr<ScheduledItem> Element::ScheduleEvery(ScheduledItem::Action action, int64_t intervalMs,
                                                      int64_t delayMs) {
    return AddScheduled(std::make_shared<ScheduledItem>(*this, std::move(action), delayMs, intervalMs));
}

std::shared_ptr<ScheduledItem> Element::AddScheduled(std::shared_ptr<ScheduledItem> item) {
    scheduled_.push_back(item);
    if (panel_) {
        // While detached the item is only stored. A serial of 0 means the panel holds no
        // registration for this element yet, so the test avoids registering it twice.
        item->Attach(panel_->NowMs(), panel_->TickCount());
        if (schedulerSerial_ == 0) panel_->RegisterScheduler(*this);
    }
    return item;
}

void Element::RunScheduled(int64_t nowMs, uint64_t tick) {
    {
        // The inner block drops the snapshot before the clean-up, whose use_count() == 1 test
        // would otherwise fail for each copied item.
        const auto snapshot = scheduled_;  // actions may schedule more; those wait for the next tick
        for (const auto& item : snapshot)
            if (item->owner_ == this) item->RunIfDue(nowMs, tick);
    }
    // A finished item, or a paused one that only this element still holds, can never run again.
    std::erase_if(scheduled_,
                  [](const auto& item) { return item->Finished() || (!item->active_ && item.use_count() == 1); });
}

// --- Panel ---------------------------------------------------------------------------------------

void Element::CapturePointer(int pointerId) {
    if (panel_) panel_->CapturePointer(pointerId, *this);
}

void Element::ReleasePointer(int pointerId) {
    // HasPointerCapture also proves that panel_ is set, and keeps one element from releasing
    // another's capture.
    if (HasPointerCapture(pointerId)) panel_->ReleasePointer(pointerId);
}

bool Element::HasPointerCapture(int pointerId) const {
    return panel_ && panel_->PointerCapture(pointerId) == this;
}

// --- Painting ------------------------------------------------------------------------------------

Engine::Event<PaintContext&>& Element::GenerateVisualContent() {
    if (!paint_) paint_ = std::make_unique<Engine::Event<PaintContext&>>();
    return *paint_;
}

void Element::MarkDirtyRepaint() {
    // Set even without a panel, so a request made while detached stays on the element.
    repaintRequested_ = true;
    if (panel_) panel_->paintDirty_ = true;
}

}  // namespace Engine::Ui
