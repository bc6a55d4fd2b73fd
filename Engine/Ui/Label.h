#pragma once
// A line or paragraph of plain text in the element's resolved font, colour and text style. There
// is no markup: whatever the text holds is shown as written, so names from other players can
// never restyle it.
#include <string>
#include <string_view>

#include "Engine/Ui/Element.h"

namespace Engine::Ui {

class Label : public Element {
public:
    static constexpr std::string_view UssClass = "ui-label";

    Label();
    explicit Label(std::string text);

    std::string_view TypeName() const override { return "Label"; }

    virtual const std::string& Text() const { return text_; }
    virtual void SetText(std::string text);

protected:
    bool MeasuresContent() const override { return true; }
    Vec2 MeasureContent(float width, MeasureMode widthMode, float height, MeasureMode heightMode) override;
    void DrawContent(PaintContext& context) override;

    // Buttons centre their text vertically too; a label starts it at the top.
    void SetTextCentredVertically(bool centred) { centred_ = centred; }

private:
    std::string text_;
    bool centred_ = false;
};

}  // namespace Engine::Ui
