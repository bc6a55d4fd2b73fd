/*
 * Turns a label into a control by swapping its style class and raising one event for both clicks
 * and submits.
 */
#include "Engine/Ui/Button.h"

namespace Engine::Ui {

Button::Button() { Init(); }

Button::Button(std::string text) : Label(std::move(text)) { Init(); }

void Button::Init() {
    RemoveClass(Label::UssClass);
    AddClass(UssClass);
    SetFocusable(true);
    SetTextCentredVertically(true);
    On<ClickEvent>([this](ClickEvent&) { clicked_.Raise(); });
    On<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        // A submit aimed at a descendant passes on untouched.
        if (e.Target() != this) return;
        e.StopPropagation();
        clicked_.Raise();
    });
}

}  // namespace Engine::Ui
