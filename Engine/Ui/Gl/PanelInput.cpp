/*
 * Turns the window's raw input events into calls on panels, choosing for each event which panel
 * receives it. Pointer presses record the receiving panel in owners_, and the release looks it up
 * there, so a drag that ends over another panel still finishes where it began. Finger ids are
 * first mapped to small pointer ids, and keys and text follow focus instead of position. The
 * caller must pass panels topmost first, since each search takes the first match.
 */
#include "Engine/Ui/Gl/PanelInput.h"

#include <algorithm>

#include "Engine/Input/Input.h"
#include "Engine/Ui/Panel.h"
#include "Engine/Ui/TextField.h"

namespace Engine::Ui::Gl {
namespace {

uint8_t ModifiersOf(const KeyModifiers& m) {
    return uint8_t((m.shift ? Shift : 0) | (m.control ? Control : 0) | (m.alt ? Alt : 0) | (m.command ? Command : 0));
}

int ButtonOf(MouseButton button) {
    switch (button) {
        case MouseButton::Left: return 0;
        case MouseButton::Right: return 1;
        case MouseButton::Middle: return 2;
    }
    return 0;
}

PointerInput Pointer(int id, int button = 0, bool primary = true) {
    PointerInput in;
    in.pointerId = id;
    in.button = button;
    in.isPrimary = primary;
    return in;
}

Vec2 At(const Panel& panel, glm::vec2 pixels) { return panel.ScreenToPanel({pixels.x, pixels.y}); }

Panel* Focused(const std::vector<Panel*>& panels) {
    for (Panel* p : panels)
        if (p->Focus().FocusedElement()) return p;
    return nullptr;
}

}  // namespace

// Gives a known finger its existing id, else the lowest unused one: with ids 1 and 3 held, a new
// finger gets 2. The scan starts at 1 because 0 is the mouse.
int PanelInput::PointerOf(int64_t fingerId) {
    if (auto it = fingers_.find(fingerId); it != fingers_.end()) return it->second;
    int id = 1;
    while (std::any_of(fingers_.begin(), fingers_.end(), [id](const auto& f) { return f.second == id; })) ++id;
    fingers_[fingerId] = id;
    return id;
}

// Fingers keep their ids, but a later release finds no owner and is dropped.
void PanelInput::Forget(const Panel& panel) {
    std::erase_if(owners_, [&](const auto& entry) { return entry.second == &panel; });
}

bool PanelInput::WantsText(const std::vector<Panel*>& panels) {
    for (Panel* p : panels) {
        const Element* focused = p->Focus().FocusedElement();
        if (focused && focused->EnabledInHierarchy() && dynamic_cast<const TextInputBase*>(focused)) return true;
    }
    return false;
}

void PanelInput::Feed(const std::vector<Panel*>& panels, const Input& input) {
    auto press = [&](const PointerInput& base, glm::vec2 pixels) {
        Panel* hit = nullptr;
        // Another button of a held mouse belongs to the panel holding it, or that panel would
        // never see the release and keep its capture.
        if (auto it = owners_.find(base.pointerId); it != owners_.end()) hit = it->second;
        for (Panel* p : panels)
            if (!hit && p->Pick(At(*p, pixels))) {
                hit = p;
                break;
            }
        // A press that hits no panel leaves hit null, so the focused element of every panel is
        // blurred, as with a click on empty space.
        for (Panel* p : panels)
            if (p != hit)
                if (Element* focused = p->Focus().FocusedElement()) focused->Blur();
        if (!hit) return;
        PointerInput in = base;
        in.position = At(*hit, pixels);
        owners_[in.pointerId] = hit;
        hit->InjectPointerDown(in);
    };
    auto move = [&](const PointerInput& base, glm::vec2 pixels) {
        for (Panel* p : panels) {
            // Copied per panel, since the same pixels can be a different point in each.
            PointerInput in = base;
            in.position = At(*p, pixels);
            p->InjectPointerMove(in);
        }
    };
    auto release = [&](const PointerInput& base, glm::vec2 pixels, bool canceled) {
        auto it = owners_.find(base.pointerId);
        // No owner means the press hit nothing or its panel was forgotten, so no panel expects
        // this release.
        if (it == owners_.end()) return;
        Panel* owner = it->second;
        // Erased before the event goes out: a handler that disables a host ends in Forget, which
        // edits this same map.
        owners_.erase(it);
        PointerInput in = base;
        in.position = At(*owner, pixels);
        if (canceled) owner->InjectPointerCancel(in);
        else owner->InjectPointerUp(in);
    };

    for (const InputEvent& e : input.Events()) {
        switch (e.type) {
            case InputEventType::MouseDown:
                press(Pointer(0, ButtonOf(e.button)), e.position);
                break;
            case InputEventType::MouseMove: move(Pointer(0), e.position); break;
            case InputEventType::MouseUp:
                // Only the main button's press is tracked per pointer; the others come and go.
                release(Pointer(0, ButtonOf(e.button)), e.position, false);
                break;
            case InputEventType::MouseWheel: {
                const glm::vec2 at = e.position;
                for (Panel* p : panels)
                    if (p->Pick(At(*p, at))) {
                        // Turned away from the player scrolls up.
                        p->InjectWheel(At(*p, at), {e.delta.x, -e.delta.y});
                        break;
                    }
                break;
            }
            case InputEventType::TouchDown: {
                const int id = PointerOf(e.fingerId);
                // Only a finger that lands when no other is down finds -1 here.
                if (primaryTouch_ < 0) primaryTouch_ = id;
                press(Pointer(id, 0, id == primaryTouch_), e.position);
                break;
            }
            case InputEventType::TouchMove: {
                const int id = PointerOf(e.fingerId);
                move(Pointer(id, 0, id == primaryTouch_), e.position);
                break;
            }
            case InputEventType::TouchUp: {
                const int id = PointerOf(e.fingerId);
                release(Pointer(id, 0, id == primaryTouch_), e.position, e.canceled);
                fingers_.erase(e.fingerId);
                // With fingers 1 and 2 down, lifting 1 sets primaryTouch_ to 0. A new finger then
                // gets id 1 again but is not primary, because 0 is not below 0 and matches no
                // finger's id. Once the last finger lifts, -1 lets the next touch become primary.
                if (fingers_.empty()) primaryTouch_ = -1;
                else if (id == primaryTouch_) primaryTouch_ = 0;  // no primary until every finger is up
                break;
            }
            case InputEventType::KeyDown: {
                Panel* target = Focused(panels);
                if (!target && !panels.empty()) target = panels.front();
                if (target) target->InjectKeyDown(static_cast<KeyCode>(e.key), ModifiersOf(e.modifiers));
                break;
            }
            case InputEventType::Text:
                // Unlike keys, text has no fallback panel: with nothing focused it is dropped.
                if (Panel* target = Focused(panels)) target->InjectText(e.text);
                break;
            case InputEventType::Composition:
                if (Panel* target = Focused(panels)) target->InjectComposition(e.text, e.compositionStart, e.compositionLength);
                break;
            case InputEventType::KeyUp: break;
        }
    }
}

}  // namespace Engine::Ui::Gl
