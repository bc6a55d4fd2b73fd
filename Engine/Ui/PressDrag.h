#pragma once
// Internal to the controls: a press of the main button that an element captures and follows
// until its release or cancel (or the element's detach). start sees the press and says whether
// to follow it (the press stops propagating either way); move receives every position after.
#include <functional>

#include "Engine/Ui/Element.h"

namespace Engine::Ui {

void FollowPresses(Element& element, std::function<bool(const PointerDownEvent&)> start,
                   std::function<void(Vec2 panelPoint)> move);

}  // namespace Engine::Ui
