#pragma once
// A panel holds one element tree and drives it: the scheduler ticks, style resolution, layout and
// the geometry events run in Update (once per frame), and input reaches the tree through the
// Inject calls. Lengths are in points; one point is Scale() pixels.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "Engine/Ui/Element.h"
#include "Engine/Ui/Events.h"
#include "Engine/Ui/Geometry.h"

namespace Engine::Ui {

class DrawList;

class FocusController {
public:
    Element* FocusedElement() const { return focused_; }

private:
    friend class Panel;
    friend class Element;

    explicit FocusController(Panel& panel) : panel_(panel) {}
    void SetFocus(Element* element);

    Panel& panel_;
    Element* focused_ = nullptr;
};

class Panel {
public:
    // Monotonic milliseconds; the real clock when none is given. Tests pass a fake.
    using Clock = std::function<int64_t()>;

    explicit Panel(Clock clockMs = {});
    // Detaches the tree first, so every element receives its DetachFromPanelEvent.
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The panel's own root element; it fills the panel.
    Element& Root() const { return *root_; }

    // Pixels per point.
    float Scale() const { return scale_; }
    void SetScale(float pixelsPerPoint);
    // The size of the target (screen or texture) in pixels.
    void SetPixelSize(Vec2 pixels);
    Vec2 PixelSize() const { return pixelSize_; }
    Vec2 Size() const;  // in points
    // From a screen point in pixels with the origin at the bottom left to panel points with the
    // origin at the top left.
    Vec2 ScreenToPanel(Vec2 screenPixels) const;

    // One tick: due scheduled items, then styles, layout and the events that follow them.
    void Update();
    // The tree drawn for the current size and scale, after Update: the list of the last call,
    // untouched, when nothing was repainted, moved or restyled since.
    const DrawList& Paint();
    int64_t NowMs() const;
    // The number of Update calls so far.
    uint64_t TickCount() const { return tick_; }

    // The topmost element at a panel point that can be hit, or null. Ignored, display:none and
    // visibility:hidden elements are not hit; overflow:hidden clips its descendants.
    Element* Pick(Vec2 point) const;

    FocusController& Focus() { return focus_; }
    const FocusController& Focus() const { return focus_; }

    // Input, in panel points.
    void InjectPointerDown(const PointerInput& input);
    void InjectPointerMove(const PointerInput& input);
    void InjectPointerUp(const PointerInput& input);
    void InjectPointerCancel(const PointerInput& input);
    void InjectWheel(Vec2 position, Vec2 delta);
    // To the focused element, else the root; Return and keypad Enter then send a navigation submit.
    void InjectKeyDown(KeyCode key, uint8_t modifiers = 0);
    void InjectText(std::string_view text);
    // An input method's composition, to the focused element (see TextCompositionEvent).
    void InjectComposition(std::string_view text, int start, int length);
    // A controller's confirm: a navigation submit to the focused element, else the root.
    void InjectSubmit();

    // While captured, the pointer's events go to the element whatever lies under the pointer.
    // A capture ends with the pointer's release or cancel, or when the element leaves the panel.
    void CapturePointer(int pointerId, Element& element);
    void ReleasePointer(int pointerId);
    Element* PointerCapture(int pointerId) const;
    // The element takes a pressed pointer over from what it pressed, as a scroll view does when a
    // press turns into a drag: the pressed element (unless it is this one) receives a
    // PointerCancelEvent, no click follows the release, and the element captures the pointer.
    void TakeOverPointer(const PointerInput& input, Element& element);

private:
    friend class Element;
    friend class FocusController;
    friend class StyleResolver;
    friend class PanelPainter;

    struct PointerState {
        std::weak_ptr<Element> pressed;
        std::weak_ptr<Element> capture;
        bool activeApplied = false;  // the pressed element's chain counts this press as :active
    };
    struct Registration {
        std::weak_ptr<Element> element;
        uint64_t serial;
    };

    void AttachSubtree(Element& top);
    void DetachSubtree(Element& top, Element* formerParent);
    void RegisterScheduler(Element& e);
    void RunScheduler(int64_t nowMs);
    void QueueGeometry(Element& e);
    void RaiseGeometryEvents();

    Element* InputTarget() const;
    std::shared_ptr<Element> PointerTarget(const PointerInput& input) const;
    void SetHover(Element* element);
    void SetActive(Element* element, int delta);
    void FocusOnPress(Element* target);

    std::shared_ptr<Element> root_;
    Clock clock_;
    float scale_ = 1;
    Vec2 pixelSize_;
    FocusController focus_;
    std::map<int, PointerState> pointers_;
    std::weak_ptr<Element> hover_;

    std::vector<Registration> scheduling_;
    std::vector<std::shared_ptr<Element>> geometryQueue_;
    std::vector<std::shared_ptr<Element>> restyled_;
    uint64_t schedulerSerial_ = 0;
    uint64_t tick_ = 0;
    bool styleDirty_ = true;
    bool layoutDirty_ = true;

    std::unique_ptr<DrawList> drawList_;
    bool paintDirty_ = true;
    float paintedScale_ = 0;
    Vec2 paintedSize_;
    uint64_t paintedAtlas_ = 0;
};

}  // namespace Engine::Ui
