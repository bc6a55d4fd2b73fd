/*
 * Turns an element's pointer events into one followed press: the handlers share a pointer id, -1
 * while idle, which an accepted press sets and a release, cancel or detach clears.
 */
#include "Engine/Ui/PressDrag.h"

#include <memory>

namespace Engine::Ui {

void FollowPresses(Element& element, std::function<bool(const PointerDownEvent&)> start,
                   std::function<void(Vec2)> move) {
    // The handlers live on the element, so they may hold it by a plain pointer.
    auto pointer = std::make_shared<int>(-1);
    Element* self = &element;
    element.On<PointerDownEvent>([self, pointer, start = std::move(start)](PointerDownEvent& e) {
        // While one pointer is followed, a second press is ignored here and its event goes on.
        if (e.button != 0 || *pointer >= 0) return;
        e.StopPropagation();
        // When start refuses, the id stays -1, so nothing is captured and later moves are not
        // passed on.
        if (!start(e)) return;
        *pointer = e.pointerId;
        self->CapturePointer(e.pointerId);
    });
    element.On<PointerMoveEvent>([pointer, move = std::move(move)](PointerMoveEvent& e) {
        if (e.pointerId != *pointer) return;
        e.StopPropagation();
        move(e.position);
    });
    auto release = [self, pointer](int pointerId) {
        if (pointerId != *pointer) return;
        self->ReleasePointer(pointerId);
        *pointer = -1;
    };
    element.On<PointerUpEvent>([release](PointerUpEvent& e) { release(e.pointerId); });
    element.On<PointerCancelEvent>([release](PointerCancelEvent& e) { release(e.pointerId); });
    element.On<DetachFromPanelEvent>([pointer](DetachFromPanelEvent&) { *pointer = -1; });
}

}  // namespace Engine::Ui
