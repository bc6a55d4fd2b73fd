#include "Engine/Ui/Label.h"

#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/Text.h"

namespace Engine::Ui {

Label::Label() { AddClass(UssClass); }

Label::Label(std::string text) : text_(std::move(text)) { AddClass(UssClass); }

void Label::SetText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    MarkLayoutDirty();
    MarkDirtyRepaint();
}

Vec2 Label::MeasureContent(float width, MeasureMode widthMode, float, MeasureMode) {
    const float limit = widthMode == MeasureMode::Undefined ? NaN : width;
    return MeasureText(text_, FontOf(Resolved()), TextOptionsOf(Resolved(), limit, NaN));
}

// Both read the label's own text, never an override of Text(): a subclass that shows its text
// elsewhere draws none here.
void Label::DrawContent(PaintContext& context) {
    if (text_.empty()) return;
    const ResolvedStyle& s = Resolved();
    const Rect box = context.ContentRect();
    // Cut to the box only where the style asks for it; otherwise text runs over like the sheets' text does.
    const bool cut = s.textOverflow == TextOverflow::Ellipsis || s.overflow == Overflow::Hidden;
    const TextLayout layout = LayoutText(text_, FontOf(s), TextOptionsOf(s, box.width, cut ? box.height : NaN));
    float top = box.y;
    if (centred_ && layout.size.y < box.height) top += (box.height - layout.size.y) * 0.5f;
    context.DrawText(layout, {box.x, top}, box.width, s.textAlign, s.color);
}

}  // namespace Engine::Ui
