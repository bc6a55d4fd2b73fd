#pragma once
// A button: a label that takes presses. Clicked is raised by a click (a press and release of the
// main button or a touch on it), and by Return or a controller's confirm while it has focus;
// never while it or an ancestor is disabled. Its text is centred both ways.
#include <string>
#include <string_view>

#include "Engine/Core/Event.h"
#include "Engine/Ui/Label.h"

namespace Engine::Ui {

class Button : public Label {
public:
    static constexpr std::string_view UssClass = "ui-button";

    Button();
    explicit Button(std::string text);

    std::string_view TypeName() const override { return "Button"; }

    Engine::Event<>& Clicked() { return clicked_; }

private:
    void Init();

    Engine::Event<> clicked_;
};

}  // namespace Engine::Ui
