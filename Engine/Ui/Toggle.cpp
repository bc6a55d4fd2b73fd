/*
 * Builds the label and box as child parts and sends clicks, submits and Space through Flip() to
 * SetValue(), while SetValueWithoutNotify() keeps value_ and the checked state in step.
 */
#include "Engine/Ui/Toggle.h"

namespace Engine::Ui {

Toggle::Toggle(std::string label) : label_(std::make_shared<Label>()) {
    AddClass(UssClass);
    SetFocusable(true);
    label_->AddClass(LabelUssClass);
    // The parts ignore picking, so the pointer hits the toggle itself.
    label_->SetPicking(PickingMode::Ignore);
    Hierarchy().Add(label_);
    auto input = std::make_shared<Element>();
    input->AddClass(InputUssClass);
    input->SetPicking(PickingMode::Ignore);
    auto checkmark = std::make_shared<Element>();
    checkmark->AddClass(CheckmarkUssClass);
    checkmark->SetPicking(PickingMode::Ignore);
    input->Hierarchy().Add(checkmark);
    Hierarchy().Add(input);
    SetLabel(std::move(label));

    On<ClickEvent>([this](ClickEvent&) { Flip(); });
    On<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        // An event aimed at a descendant is left to propagate.
        if (e.Target() != this) return;
        e.StopPropagation();
        Flip();
    });
    On<KeyDownEvent>([this](KeyDownEvent& e) {
        if (e.Target() != this || e.keyCode != KeyCode::Space) return;
        e.StopPropagation();
        Flip();
    });
}

void Toggle::SetValue(bool value) {
    // Read first, because the next call overwrites value_.
    const bool previous = value_;
    SetValueWithoutNotify(value);
    RaiseChange(*this, previous, value_);
}

void Toggle::SetValueWithoutNotify(bool value) {
    value_ = value;
    SetChecked(value);
}

void Toggle::SetLabel(std::string text) {
    // The emptiness test must precede the move, which leaves text unspecified.
    label_->Style().Set(Prop::Display, text.empty() ? Display::None : Display::Flex);
    label_->SetText(std::move(text));
}

}  // namespace Engine::Ui
