/*
 * Drives one element tree: time, style, layout and input go in, and events and pseudo-class
 * changes come out. Update runs the scheduled items, then repeats style resolution, layout and
 * geometry events while the dirty flags keep being set. The Inject calls pick or look up a target,
 * send it an event and keep hover, press, capture and focus in step. Handlers may change the tree
 * or the focus in the middle of a call, so the code holds elements by shared pointer, updates its
 * own state before sending, and checks panel membership or a serial afterwards.
 */
#include "Engine/Ui/Panel.h"

#include <algorithm>

#include "Engine/Core/Time.h"
#include "Engine/Ui/ControlStyles.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/LayoutEngine.h"
#include "Engine/Ui/StyleResolver.h"

namespace Engine::Ui {
namespace {

// At most this many rounds of style, layout and events per Update: handlers of geometry and
// style events may change styles again, but a loop between them must not hang the frame.
constexpr int maxRounds = 4;

// Breadth-first, parents before their children. The list grows while it is walked, hence the index
// instead of iterators, and its shared pointers keep the elements alive while handlers rearrange
// the tree.
std::vector<std::shared_ptr<Element>> Subtree(Element& top) {
    std::vector<std::shared_ptr<Element>> list{top.shared_from_this()};
    for (size_t i = 0; i < list.size(); ++i)
        for (const auto& c : list[i]->Hierarchy().Children()) list.push_back(c);
    return list;
}

// A null element, such as an expired weak pointer yields, counts as outside.
bool InSubtree(const Element* e, const Element& top) { return e && top.Contains(*e); }

}  // namespace

// --- Focus ---------------------------------------------------------------------------------------

void FocusController::SetFocus(Element* element) {
    if (element == focused_) return;
    // Both elements are held for the whole call, since a handler below may drop the last other
    // reference to either.
    std::shared_ptr<Element> previous = focused_ ? focused_->shared_from_this() : nullptr;
    std::shared_ptr<Element> next = element ? element->shared_from_this() : nullptr;
    focused_ = element;
    if (previous) {
        previous->pseudo_ &= uint8_t(~Ui::Focus);
        previous->OnPseudoChanged(Ui::Focus);
        FocusOutEvent out;
        out.relatedTarget = element;
        previous->SendEvent(out);
    }
    // The focus-out handler may itself have moved the focus. If A loses it to B and A's handler
    // focuses C, the nested call has already dealt with C, and B must not be marked as focused
    // here.
    if (next && focused_ == next.get()) {
        next->pseudo_ |= Ui::Focus;
        next->OnPseudoChanged(Ui::Focus);
        FocusInEvent in;
        in.relatedTarget = previous.get();
        next->SendEvent(in);
    }
}

// --- Panel ---------------------------------------------------------------------------------------

Panel::Panel(Clock clockMs) : root_(std::make_shared<Element>()), clock_(std::move(clockMs)), focus_(*this) {
    // Must precede AttachSubtree, which reads the clock through NowMs.
    if (!clock_) clock_ = [] { return int64_t(Time::RealtimeSinceStartup() * 1000.0); };
    root_->AddStyleSheet(ControlStyleSheet());
    AttachSubtree(*root_);
}

// There is no former parent to pass, because the root goes too and nothing is left to take over
// its hover or presses.
Panel::~Panel() {
    geometryQueue_.clear();
    restyled_.clear();
    DetachSubtree(*root_, nullptr);
}

void Panel::SetScale(float pixelsPerPoint) {
    // Written as a negated comparison so that NaN is rejected along with zero and negative scales;
    // Size and ScreenToPanel divide by this value.
    if (!(pixelsPerPoint > 0) || pixelsPerPoint == scale_) return;
    scale_ = pixelsPerPoint;
    root_->MarkLayoutDirty();
}

void Panel::SetPixelSize(Vec2 pixels) {
    // Negative sizes become 0. With 0 as the first argument of std::max, NaN becomes 0 as well.
    pixels = {std::max(0.0f, pixels.x), std::max(0.0f, pixels.y)};
    if (pixels == pixelSize_) return;
    pixelSize_ = pixels;
    root_->MarkLayoutDirty();
}

Vec2 Panel::Size() const { return {pixelSize_.x / scale_, pixelSize_.y / scale_}; }

// Flips y in pixels before scaling. At a height of 600 pixels and scale 2, the screen point (100,
// 500) becomes (50, 50) in the panel.
Vec2 Panel::ScreenToPanel(Vec2 p) const { return {p.x / scale_, (pixelSize_.y - p.y) / scale_}; }

int64_t Panel::NowMs() const { return clock_(); }

void Panel::Update() {
    ++tick_;
    RunScheduler(NowMs());
    for (int round = 0; round < maxRounds; ++round) {
        if (styleDirty_) {
            // Cleared before the work, here and for layout below, so that a change made by a
            // handler sets the flag again and gets another round. What is still dirty after the
            // last round waits for the next Update.
            styleDirty_ = false;
            StyleResolver::Resolve(*root_, restyled_);
            // Moved out because handlers may cause further entries in restyled_ while this list is
            // walked.
            auto restyled = std::move(restyled_);
            restyled_.clear();
            for (const auto& e : restyled) {
                if (e->panel_ != this) continue;
                CustomStyleResolvedEvent event;
                e->SendEvent(event);
            }
        }
        if (layoutDirty_) {
            layoutDirty_ = false;
            LayoutEngine::Run(*root_, Size());
        }
        // Runs after layout, as the events report the new rectangles. It also runs in rounds
        // without layout, for elements queued by an attach.
        RaiseGeometryEvents();
        if (!styleDirty_ && !layoutDirty_) break;
    }
}

// --- Tree membership -----------------------------------------------------------------------------

void Panel::AttachSubtree(Element& top) {
    const auto list = Subtree(top);
    const int64_t now = NowMs();
    std::vector<uint64_t> serials;
    serials.reserve(list.size());
    // The whole subtree gets its panel before the first event goes out, so a handler never sees it
    // half attached.
    for (const auto& e : list) {
        e->panel_ = this;
        serials.push_back(++e->attachSerial_);
        for (const auto& item : e->scheduled_) item->Attach(now, tick_);
        if (!e->scheduled_.empty()) RegisterScheduler(*e);
        e->geometryAfterAttach_ = true;
        QueueGeometry(*e);
    }
    top.InvalidateMatch(true);
    top.MarkLayoutDirty();
    for (size_t i = 0; i < list.size(); ++i) {
        Element& e = *list[i];
        // Removing an element bumps its serial and so does adding it back. One that went from 5 to
        // 7 is in this panel again, but the nested attach has already handled its event.
        if (e.panel_ != this || e.attachSerial_ != serials[i]) continue;  // moved on by a handler
        AttachToPanelEvent event;
        event.panel = this;
        e.SendEvent(event);
    }
}

void Panel::DetachSubtree(Element& top, Element* formerParent) {
    const auto list = Subtree(top);
    for (auto& [id, state] : pointers_) {
        if (InSubtree(state.pressed.lock().get(), top)) {
            // Only the ancestors that stay need their press count lowered; the counts of the
            // removed elements are zeroed below.
            if (state.activeApplied && formerParent) SetActive(formerParent, -1);
            state.pressed.reset();
            state.activeApplied = false;
        }
        if (InSubtree(state.capture.lock().get(), top)) state.capture.reset();
    }
    // Hover falls back to the former parent, so the next SetHover still finds the ancestors that
    // carry the flag and can clear it.
    if (InSubtree(hover_.lock().get(), top))
        hover_ = formerParent ? formerParent->weak_from_this() : std::weak_ptr<Element>();
    std::shared_ptr<Element> lostFocus;
    if (InSubtree(focus_.focused_, top)) {
        lostFocus = focus_.focused_->shared_from_this();
        focus_.focused_ = nullptr;
    }

    const int64_t now = NowMs();
    std::vector<uint64_t> serials;
    serials.reserve(list.size());
    for (const auto& e : list) {
        e->panel_ = nullptr;
        serials.push_back(++e->attachSerial_);
        for (const auto& item : e->scheduled_) item->Detach(now);
        // Makes the element's registrations stale; RunScheduler then skips and erases them. Issued
        // serials start at 1, so 0 means not registered.
        e->schedulerSerial_ = 0;
        e->pseudo_ &= uint8_t(~(Hover | Active | Ui::Focus));
        e->activePresses_ = 0;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        Element& e = *list[i];
        if (e.panel_ || e.attachSerial_ != serials[i]) continue;  // attached again by a handler
        DetachFromPanelEvent event;
        event.panel = this;
        e.SendEvent(event);
    }
    // Sent last, after the detach events, and skipped if one of their handlers put the element
    // back into a panel.
    if (lostFocus && !lostFocus->panel_) {
        FocusOutEvent out;
        lostFocus->SendEvent(out);
    }
}

// --- Scheduler -----------------------------------------------------------------------------------

void Panel::RegisterScheduler(Element& e) {
    e.schedulerSerial_ = ++schedulerSerial_;
    scheduling_.push_back({e.weak_from_this(), e.schedulerSerial_});
}

void Panel::RunScheduler(int64_t nowMs) {
    // A registration counts only while the element lives, is in this panel and still has the same
    // serial. An element that left and came back has a newer one, so its old entry cannot run it
    // twice.
    auto current = [this](const Registration& r) -> std::shared_ptr<Element> {
        auto e = r.element.lock();
        return e && e->panel_ == this && e->schedulerSerial_ == r.serial ? e : nullptr;
    };
    // A copy, because scheduled callbacks may register elements and reallocate scheduling_.
    // Entries added meanwhile first run in the next Update.
    const auto snapshot = scheduling_;
    for (const auto& r : snapshot)
        if (auto e = current(r)) e->RunScheduled(nowMs, tick_);
    std::erase_if(scheduling_, [&](const Registration& r) {
        auto e = current(r);
        // Nothing is left to run, so the entry is dropped and the element marked as unregistered.
        if (e && e->scheduled_.empty()) e->schedulerSerial_ = 0;
        return !e || e->schedulerSerial_ == 0;
    });
}

// --- Geometry ------------------------------------------------------------------------------------

void Panel::QueueGeometry(Element& e) {
    // The flag keeps an element from being queued twice; RaiseGeometryEvents resets it.
    if (e.geometryQueued_) return;
    e.geometryQueued_ = true;
    geometryQueue_.push_back(e.shared_from_this());
}

void Panel::RaiseGeometryEvents() {
    auto queue = std::move(geometryQueue_);
    geometryQueue_.clear();
    for (const auto& e : queue) {
        // Reset before sending, so a handler can queue the element again for the next round.
        e->geometryQueued_ = false;
        if (e->panel_ != this) continue;
        // Compared with the rectangle last reported, not the last one laid out: a move from x 10
        // to 20 and back before this point raises nothing. After an attach one event is sent even
        // if nothing moved.
        const bool moved = !e->notifiedRect_.Same(e->layout_);
        if (!moved && !e->geometryAfterAttach_) continue;
        GeometryChangedEvent event;
        event.oldRect = e->notifiedRect_;
        event.newRect = e->layout_;
        e->notifiedRect_ = e->layout_;
        e->geometryAfterAttach_ = false;
        e->SendEvent(event);
    }
}

// --- Picking -------------------------------------------------------------------------------------

namespace {

// The point arrives in the parent's coordinates and is taken into this element's own before the
// children are tried.
Element* PickIn(Element& e, Vec2 p) {
    const ResolvedStyle& s = e.Resolved();
    const Rect& r = e.Layout();
    if (s.display == Display::None || !r.IsKnown()) return nullptr;
    const Vec2 local = e.LocalTransform().Inverse().Apply(p);
    const bool inside = Rect{0, 0, r.width, r.height}.Contains(local);
    if (s.overflow == Overflow::Hidden && !inside) return nullptr;
    const auto& children = e.Hierarchy().Children();
    // Last child first, so later siblings win over earlier ones. Children are tried even when the
    // point is outside this element, unless it clips, and even when it cannot be hit itself.
    for (size_t i = children.size(); i-- > 0;)
        if (Element* hit = PickIn(*children[i], local)) return hit;
    if (inside && e.Picking() == PickingMode::Position && s.visibility == Visibility::Visible) return &e;
    return nullptr;
}

}  // namespace

Element* Panel::Pick(Vec2 point) const { return PickIn(*root_, point); }

// --- Input ---------------------------------------------------------------------------------------

Element* Panel::InputTarget() const { return focus_.focused_ ? focus_.focused_ : root_.get(); }

std::shared_ptr<Element> Panel::PointerTarget(const PointerInput& input) const {
    // A live capture wins over whatever lies under the pointer.
    if (auto it = pointers_.find(input.pointerId); it != pointers_.end())
        if (auto captured = it->second.capture.lock()) return captured;
    Element* hit = Pick(input.position);
    return hit ? hit->shared_from_this() : nullptr;
}

void Panel::SetHover(Element* element) {
    Element* old = hover_.lock().get();
    if (old == element) return;
    // Both chains run up to the root and only their difference changes. Going from C in B in A to
    // D in B in A, C loses the flag, D gains it, and B and A are left alone.
    std::vector<Element*> was, now;
    for (Element* p = old; p; p = p->parent_) was.push_back(p);
    for (Element* p = element; p; p = p->parent_) now.push_back(p);
    hover_ = element ? element->weak_from_this() : std::weak_ptr<Element>();
    for (Element* e : was) {
        if (std::find(now.begin(), now.end(), e) != now.end()) continue;
        e->pseudo_ &= uint8_t(~Hover);
        e->OnPseudoChanged(Hover);
    }
    for (Element* e : now) {
        if (std::find(was.begin(), was.end(), e) != was.end()) continue;
        e->pseudo_ |= Hover;
        e->OnPseudoChanged(Hover);
    }
}

void Panel::SetActive(Element* element, int delta) {
    for (Element* p = element; p; p = p->parent_) {
        // The count covers several pointers: with two siblings pressed their parent stands at 2,
        // and releasing one leaves it at 1 and still active. Only a change between zero and
        // non-zero touches the style.
        const bool before = p->activePresses_ > 0;
        p->activePresses_ = std::max(0, p->activePresses_ + delta);
        const bool after = p->activePresses_ > 0;
        if (before == after) continue;
        p->pseudo_ = after ? uint8_t(p->pseudo_ | Active) : uint8_t(p->pseudo_ & ~Active);
        p->OnPseudoChanged(Active);
    }
}

void Panel::FocusOnPress(Element* target) {
    Element* focusable = target;
    while (focusable && !(focusable->focusable_ && focusable->EnabledInHierarchy())) focusable = focusable->parent_;
    // Null when no enabled, focusable ancestor was found, so such a press clears the focus.
    focus_.SetFocus(focusable);
}

void Panel::InjectPointerDown(const PointerInput& input) {
    SetHover(Pick(input.position));
    auto target = PointerTarget(input);
    if (!target) {
        focus_.SetFocus(nullptr);
        return;
    }
    PointerDownEvent event;
    event.Set(input);
    target->SendEvent(event);
    if (target->panel_ != this) return;  // a handler removed it

    // Looked up only after the event, since its handler may have changed the pointer's entry.
    PointerState& state = pointers_[input.pointerId];
    // A second press without a release in between takes back the first one's count.
    if (auto previous = state.pressed.lock(); previous && state.activeApplied) SetActive(previous.get(), -1);
    state.pressed = target;
    // Remembered because the element may be enabled or disabled before the release, which must
    // undo exactly what was applied here.
    state.activeApplied = target->EnabledInHierarchy();
    if (state.activeApplied) SetActive(target.get(), +1);
    FocusOnPress(target.get());
}

void Panel::InjectPointerMove(const PointerInput& input) {
    SetHover(Pick(input.position));
    if (auto target = PointerTarget(input)) {
        PointerMoveEvent event;
        event.Set(input);
        target->SendEvent(event);
    }
}

void Panel::InjectPointerUp(const PointerInput& input) {
    SetHover(Pick(input.position));
    auto target = PointerTarget(input);
    if (target) {
        PointerUpEvent event;
        event.Set(input);
        target->SendEvent(event);
    }
    auto it = pointers_.find(input.pointerId);
    if (it == pointers_.end()) return;
    // Copied and erased before the click, so its handler finds the press and any capture already
    // ended. The pointer-up handler above still saw them, and could prevent the click by taking
    // the pointer over.
    const PointerState state = it->second;
    pointers_.erase(it);
    auto pressed = state.pressed.lock();
    if (pressed && state.activeApplied) SetActive(pressed.get(), -1);
    // The release must land within the pressed element: pressing a button and releasing on a label
    // inside it clicks the button. With a capture, the capturing element is the one tested.
    if (pressed && target && input.button == 0 && pressed->panel_ == this && pressed->Contains(*target)) {
        ClickEvent click;
        click.Set(input);
        pressed->SendEvent(click);
    }
}

void Panel::InjectPointerCancel(const PointerInput& input) {
    auto it = pointers_.find(input.pointerId);
    if (it == pointers_.end()) return;
    const PointerState state = it->second;
    pointers_.erase(it);
    auto pressed = state.pressed.lock();
    if (pressed && state.activeApplied) SetActive(pressed.get(), -1);
    // The capturing element gets the cancel, otherwise the pressed one.
    auto target = state.capture.lock();
    if (!target) target = pressed;
    if (target && target->panel_ == this) {
        PointerCancelEvent event;
        event.Set(input);
        target->SendEvent(event);
    }
}

void Panel::InjectWheel(Vec2 position, Vec2 delta) {
    // Wheel events ignore captures and go by position alone.
    Element* hit = Pick(position);
    if (!hit) return;
    WheelEvent event;
    event.position = position;
    event.delta = delta;
    hit->SendEvent(event);
}

void Panel::InjectKeyDown(KeyCode key, uint8_t modifiers) {
    KeyDownEvent event;
    event.keyCode = key;
    event.modifiers = modifiers;
    InputTarget()->SendEvent(event);
    // The submit looks up its target afresh, so it follows the focus if the key handler moved it.
    if (key == KeyCode::Return || key == KeyCode::KeypadEnter) InjectSubmit();
}

void Panel::InjectText(std::string_view text) {
    // Without focus, text is dropped, whereas keys go to the root.
    if (text.empty() || !focus_.focused_) return;
    TextInputEvent event;
    event.text = std::string(text);
    focus_.focused_->SendEvent(event);
}

void Panel::InjectComposition(std::string_view text, int start, int length) {
    // Unlike InjectText, empty text is passed on here.
    if (!focus_.focused_) return;
    TextCompositionEvent event;
    event.text = std::string(text);
    event.start = start;
    event.length = length;
    focus_.focused_->SendEvent(event);
}

void Panel::InjectSubmit() {
    NavigationSubmitEvent event;
    InputTarget()->SendEvent(event);
}

void Panel::CapturePointer(int pointerId, Element& element) {
    if (element.panel_ != this) return;
    // Creates the pointer's entry if there is none, so a capture may precede the press.
    pointers_[pointerId].capture = element.weak_from_this();
}

void Panel::ReleasePointer(int pointerId) {
    // Ends only the capture; the press stays recorded and can still lead to a click.
    if (auto it = pointers_.find(pointerId); it != pointers_.end()) it->second.capture.reset();
}

void Panel::TakeOverPointer(const PointerInput& input, Element& element) {
    if (element.panel_ != this) return;
    PointerState& state = pointers_[input.pointerId];
    auto pressed = state.pressed.lock();
    if (pressed && state.activeApplied) SetActive(pressed.get(), -1);
    state.pressed.reset();
    state.activeApplied = false;
    state.capture = element.weak_from_this();
    // The state is already switched over, so the cancelled element's handler sees the new capture.
    if (pressed && pressed.get() != &element && pressed->panel_ == this) {
        PointerCancelEvent event;
        event.Set(input);
        pressed->SendEvent(event);
    }
}

Element* Panel::PointerCapture(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : it->second.capture.lock().get();
}

}  // namespace Engine::Ui
