/*
 * Hands out one shared event per drawing stage, created on first use and the same object from then
 * on.
 */
#include "Engine/App/FrameHooks.h"

namespace Engine::FrameHooks {

Event<>& RenderCameras() {
    static Event<> event;
    return event;
}

Event<>& RenderPanels() {
    static Event<> event;
    return event;
}

Event<>& RenderOverlays() {
    static Event<> event;
    return event;
}

}  // namespace Engine::FrameHooks
