#pragma once
// A check box with a label: a click, or Return, Space or a controller's confirm while it has
// focus, flips its value, which it shows as ":checked". Parts, found by class: the label
// ("ui-toggle__label", hidden while empty), the box ("ui-toggle__input") and its checkmark
// ("ui-toggle__checkmark").
#include <string>
#include <string_view>

#include "Engine/Ui/Label.h"

namespace Engine::Ui {

class Toggle : public Element {
public:
    static constexpr std::string_view UssClass = "ui-toggle";
    static constexpr std::string_view LabelUssClass = "ui-toggle__label";
    static constexpr std::string_view InputUssClass = "ui-toggle__input";
    static constexpr std::string_view CheckmarkUssClass = "ui-toggle__checkmark";

    explicit Toggle(std::string label = {});

    std::string_view TypeName() const override { return "Toggle"; }

    bool Value() const { return value_; }
    // Raises ChangeEvent<bool> when the value changes.
    void SetValue(bool value);
    void SetValueWithoutNotify(bool value);

    const std::string& LabelText() const { return label_->Text(); }
    void SetLabel(std::string text);
    Label& LabelElement() { return *label_; }

private:
    void Flip() { SetValue(!value_); }

    std::shared_ptr<Label> label_;
    bool value_ = false;
};

}  // namespace Engine::Ui
