#pragma once
// Where rendering joins the frame. On every frame that renders, after all LateUpdates, the
// application raises these in order into the window's framebuffer; the renderer and the UI
// subscribe once and draw everything of their kind there.
#include "Engine/Core/Event.h"

namespace Engine::FrameHooks {

// Every camera's picture.
Event<>& RenderCameras();
// The UI panels, over the 3D picture.
Event<>& RenderPanels();
// Immediate-mode overlays: raised inside the overlay frame, after every component's OnGui.
Event<>& RenderOverlays();

}  // namespace Engine::FrameHooks
