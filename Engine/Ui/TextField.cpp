/*
 * Implements one-line text editing: typed, pasted and composed text goes into a field that keeps
 * UTF-8, and a child element shapes and paints it. Handlers set up in the constructor turn events
 * into MoveCaret, Insert and Erase; the edits end in Edited, which repaints and hands over to
 * CommitText, where TextField and IntegerField turn the text into their value and raise the
 * change. Cursor and anchor are byte offsets into the text. What is shown can differ from it, by a
 * mask or an unfinished composition, so ToDisplay and FromDisplay convert between the two.
 */
#include "Engine/Ui/TextField.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <utility>

#include "Engine/Core/Utf8.h"
#include "Engine/Ui/Clipboard.h"
#include "Engine/Ui/PaintContext.h"
#include "Engine/Ui/PressDrag.h"
#include "Engine/Ui/Text.h"

namespace Engine::Ui {
namespace {

constexpr int64_t blinkMs = 500;
constexpr Color defaultSelection = Color::Rgba(0.24f, 0.52f, 1.0f, 0.35f);

// UTF-8 bytes after a character's first look like 10xxxxxx. In "é", C3 A9, the second byte gives
// 0x80 here and the first 0xC0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The bytes of the longest start of text that takes at most units UTF-16 code units, as the
// maximum length counts.
size_t Utf16Prefix(std::string_view text, size_t units) {
    // A character above U+FFFF costs two units and is never split: "a" followed by an emoji keeps
    // just the "a" when 2 units are allowed, because the emoji would bring the count to 3.
    size_t at = 0, taken = 0;
    while (at < text.size()) {
        size_t next = at;
        taken += Utf8::Decode(text, next) > 0xFFFF ? 2 : 1;
        if (taken > units) break;
        at = next;
    }
    return at;
}

// The caret's x before the character at byte `at` of a line; past the last glyph at its end.
float CaretX(const TextLine& line, size_t at) {
    // The comparison is >= because a ligature has one offset: with glyphs at offsets 0 and 2, a
    // caret at 1 lands before the glyph at 2. This needs the offsets in ascending order, as
    // ShapeRun delivers them.
    for (const GlyphRun& run : line.runs)
        for (const PositionedGlyph& g : run.glyphs)
            if (g.cluster >= at) return g.x;
    return line.advance;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    if (text.empty() || text == "-") return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Too many digits clamp to the nearest limit, so twenty nines give the largest int64_t.
    if (error == std::errc::result_out_of_range)
        return text.front() == '-' ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The part that shows the text: one line high, scrolled so the caret stays in view.
class TextInputBase::Input : public Element {
public:
    explicit Input(TextInputBase& field) : field_(&field) {
        AddClass(InputUssClass);
        SetPicking(PickingMode::Ignore);
    }
    // Called by the field's destructor. Others may still hold this element, which then shows an
    // empty text and paints nothing.
    void Forget() { field_ = nullptr; }
    // The text shown changed, so the width it asks for may too.
    void Reshape() { MarkLayoutDirty(); }

    float scroll = 0;  // how far the text is moved left, points

    const TextLayout& Shaped() {
        const std::string display = field_ ? field_->Display() : std::string();
        const ResolvedStyle& s = Resolved();
        const FontRequest font = FontOf(s);
        // Painting, measuring and hit testing come through here, and the text is laid out again
        // just when it, the font or the size changed. An empty layout, as when no font was found,
        // is retried each time.
        if (display != shapedText_ || !(font == shapedFont_) || s.fontSize != shapedSize_ || shaped_.lines.empty()) {
            TextOptions options;
            options.fontSize = s.fontSize;
            options.wrap = false;
            shaped_ = LayoutText(display, font, options);
            shapedText_ = display;
            shapedFont_ = font;
            shapedSize_ = s.fontSize;
        }
        return shaped_;
    }

protected:
    bool MeasuresContent() const override { return true; }
    Vec2 MeasureContent(float, MeasureMode, float, MeasureMode) override {
        const TextLayout& layout = Shaped();
        // Takes the advance, not the width, so that trailing spaces count and the caret after them
        // has room.
        return {layout.lines.empty() ? 0 : layout.lines[0].advance, layout.lineHeight};
    }
    void DrawContent(PaintContext& context) override;

private:
    TextInputBase* field_;
    std::string shapedText_;
    FontRequest shapedFont_;
    float shapedSize_ = -1;
    TextLayout shaped_;
};

void TextInputBase::Input::DrawContent(PaintContext& context) {
    if (!field_) return;
    const TextLayout& layout = Shaped();
    if (layout.lines.empty()) return;
    const TextLine& line = layout.lines[0];
    const TextInputBase& f = *field_;
    const Rect box = context.ContentRect();
    const ResolvedStyle& s = Resolved();
    const bool focused = f.IsFocused();

    const size_t compositionStart = f.ToDisplay(f.cursor_);
    const size_t caretAt = compositionStart + f.CompositionLength();  // after the composition
    const float caret = CaretX(line, caretAt);
    // Keep the caret in view, and no empty room after the text's end.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, line.advance - box.width));
    // With text 150 wide in a box of 100, scroll is held within 0 to 50; a caret at 150 makes it
    // 50, and one at 20 then pulls it back to 20.
    if (caret - scroll > box.width) scroll = caret - box.width;
    if (caret < scroll) scroll = caret;
    const float left = box.x - scroll;
    const float top = box.y + (box.height - layout.lineHeight) * 0.5f;

    Painter2D& p = context.Painter();
    auto rect = [&](float x, float y, float w, float h, const Color& color) {
        p.BeginPath();
        p.MoveTo({x, y});
        p.LineTo({x + w, y});
        p.LineTo({x + w, y + h});
        p.LineTo({x, y + h});
        p.fillColor = color;
        p.Fill();
    };
    if (focused && f.HasSelection()) {
        const float a = CaretX(line, f.ToDisplay(std::min(f.anchor_, f.cursor_)));
        const float b = CaretX(line, f.ToDisplay(std::max(f.anchor_, f.cursor_)));
        rect(left + a, top, b - a, layout.lineHeight, Custom().Color("--ui-selection-color").value_or(defaultSelection));
    }
    context.DrawText(layout, {left, top}, line.advance, TextAlign::Left, s.color);
    const float pixel = 1 / context.PixelsPerPoint();
    if (!f.composition_.empty()) {  // underlined while the input method builds it
        const float a = CaretX(line, compositionStart), b = caret;
        rect(left + a, top + line.baseline + pixel, b - a, pixel, s.color);
    }
    if (focused && f.caretOn_ && !f.HasSelection())
        rect(left + caret, top, std::max(pixel, 1.0f), layout.lineHeight, Custom().Color("--ui-caret-color").value_or(s.color));
}

// --- TextInputBase -------------------------------------------------------------------------------

TextInputBase::TextInputBase(std::string label)
    : label_(std::make_shared<Label>()), input_(std::make_shared<Input>(*this)) {
    AddClass(UssClass);
    SetFocusable(true);
    label_->AddClass(LabelUssClass);
    label_->SetPicking(PickingMode::Ignore);
    Hierarchy().Add(label_);
    Hierarchy().Add(input_);
    SetLabel(std::move(label));

    // A press sets cursor and anchor together; dragging moves the cursor alone and so selects from
    // where the press began.
    FollowPresses(
        *this,
        [this](const PointerDownEvent& e) {
            MoveCaret(IndexAt(e.position), false);
            return true;
        },
        [this](Vec2 at) { MoveCaret(IndexAt(at), true); });
    On<KeyDownEvent>([this](KeyDownEvent& e) {
        if (e.Target() == this && HandleKey(e)) e.StopPropagation();
    });
    On<TextInputEvent>([this](TextInputEvent& e) {
        if (e.Target() != this) return;
        e.StopPropagation();
        // Dropped before Insert, so that a change handler does not find the composition beside the
        // text that replaces it.
        composition_.clear();
        Insert(e.text);
        Changed();
    });
    On<TextCompositionEvent>([this](TextCompositionEvent& e) {
        if (e.Target() != this) return;
        e.StopPropagation();
        // A composition is only shown. It stays out of text_, so it raises no change by itself.
        composition_ = e.text;
        input_->Reshape();
        Changed();
    });
    On<NavigationSubmitEvent>([this](NavigationSubmitEvent& e) {
        if (e.Target() == this) CommitText(true);
    });
    On<FocusInEvent>([this](FocusInEvent& e) {
        if (e.Target() != this) return;
        caretOn_ = true;
        if (blink_) {
            blink_->Resume();
        } else {
            blink_ = ScheduleEvery(
                [this](ScheduledItem&) {
                    caretOn_ = !caretOn_;
                    Changed();
                },
                blinkMs, blinkMs);
        }
        Changed();
    });
    On<FocusOutEvent>([this](FocusOutEvent& e) {
        if (e.Target() != this) return;
        if (blink_) blink_->Pause();
        composition_.clear();
        input_->Reshape();
        Changed();
        // Comes last, so that handlers see a field without composition. Edited skips CommitText
        // while delayed_ is set, so such an edit reaches the value here or on a submit.
        CommitText(true);
    });
}

TextInputBase::~TextInputBase() { input_->Forget(); }

Element& TextInputBase::InputElement() { return *input_; }

void TextInputBase::SetLabel(std::string text) {
    label_->Style().Set(Prop::Display, text.empty() ? Display::None : Display::Flex);
    label_->SetText(std::move(text));
}

void TextInputBase::SetPasswordMode(bool password) {
    if (password == password_) return;
    password_ = password;
    input_->Reshape();
    Changed();
}

void TextInputBase::SetMaskCharacter(char32_t mask) {
    if (mask == mask_ || mask < 0x20) return;
    mask_ = mask;
    if (!password_) return;
    input_->Reshape();
    Changed();
}

void TextInputBase::SetMaxLength(int maxLength) {
    maxLength_ = std::max(-1, maxLength);
    if (maxLength_ >= 0 && Utf8::Utf16Length(text_) > size_t(maxLength_)) SetTextWithoutNotify(text_);
}

void TextInputBase::SelectRange(size_t anchor, size_t cursor) {
    auto boundary = [&](size_t at) {
        // Offsets past the end are clamped, and those inside a character step back to its start: 1
        // in "é" becomes 0.
        at = std::min(at, text_.size());
        while (at > 0 && at < text_.size() && IsContinuation(text_[at])) --at;
        return at;
    };
    anchor_ = boundary(anchor);
    cursor_ = boundary(cursor);
    Changed();
}

std::string TextInputBase::SelectedText() const {
    const size_t lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
    return text_.substr(lo, hi - lo);
}

void TextInputBase::SetTextWithoutNotify(std::string text) {
    // Emptied before filtering because IntegerField::Filter looks at the current text and
    // selection. An old "-5" with both offsets at 0 would make it refuse the new text.
    text_.clear();
    cursor_ = anchor_ = 0;
    text_ = Filter(text, 0);
    if (maxLength_ >= 0) text_.resize(Utf16Prefix(text_, size_t(maxLength_)));
    cursor_ = anchor_ = text_.size();
    composition_.clear();
    input_->Reshape();
    Changed();
}

std::string TextInputBase::Filter(std::string_view typed, size_t) const {
    std::string out;
    out.reserve(typed.size());
    size_t at = 0;
    while (at < typed.size()) {
        const char32_t c = Utf8::Decode(typed, at);
        if (c == U'\r' && at < typed.size() && typed[at] == '\n') continue;  // one space for a line break
        if (c == U'\n' || c == U'\r' || c == U'\t') out += ' ';
        else if (c >= 0x20 && c != 0x7F) Utf8::Append(out, c);
    }
    return out;
}

void TextInputBase::Insert(std::string_view typed) {
    const size_t lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
    std::string taken = Filter(typed, lo);
    if (maxLength_ >= 0) {
        // The selection is about to be replaced, so it does not count. With a limit of 5 and "ell"
        // selected in "hello", 2 units are kept and 3 are free, so "abcd" goes in as "abc".
        const size_t kept = Utf8::Utf16Length(text_) - Utf8::Utf16Length(std::string_view(text_).substr(lo, hi - lo));
        const size_t room = kept >= size_t(maxLength_) ? 0 : size_t(maxLength_) - kept;
        taken.resize(Utf16Prefix(taken, room));
    }
    // Nothing acceptable was typed: the selection stays, and no change is raised.
    if (taken.empty()) return;
    text_.replace(lo, hi - lo, taken);
    cursor_ = anchor_ = lo + taken.size();
    Edited();
}

void TextInputBase::Erase(size_t from, size_t to) {
    if (from >= to) return;
    text_.erase(from, to - from);
    cursor_ = anchor_ = from;
    Edited();
}

void TextInputBase::MoveCaret(size_t to, bool select) {
    // Clamps the offset but does not align it; callers pass the start of a character or the end of
    // the text.
    cursor_ = std::min(to, text_.size());
    if (!select) anchor_ = cursor_;
    caretOn_ = true;
    if (blink_ && IsFocused()) blink_->Resume();
    Changed();
}

void TextInputBase::Edited() {
    caretOn_ = true;
    if (blink_ && IsFocused()) blink_->Resume();
    input_->Reshape();
    Changed();
    // Comes last, since change handlers may set the text or move the caret, and text_, cursor_ and
    // anchor_ have to agree by then.
    if (!delayed_) CommitText(false);
}

void TextInputBase::Changed() { input_->MarkDirtyRepaint(); }

bool TextInputBase::HandleKey(const KeyDownEvent& e) {
    const bool shift = (e.modifiers & Shift) != 0;
    const bool command = (e.modifiers & (Control | Command)) != 0;
    const size_t lo = std::min(anchor_, cursor_), hi = std::max(anchor_, cursor_);
    switch (e.keyCode) {
        // Without Shift, an arrow first collapses a selection to its edge on that side and moves
        // no further.
        case KeyCode::LeftArrow: MoveCaret(HasSelection() && !shift ? lo : Previous(cursor_), shift); return true;
        case KeyCode::RightArrow: MoveCaret(HasSelection() && !shift ? hi : Next(cursor_), shift); return true;
        case KeyCode::Home:
        case KeyCode::UpArrow: MoveCaret(0, shift); return true;
        case KeyCode::End:
        case KeyCode::DownArrow: MoveCaret(text_.size(), shift); return true;
        case KeyCode::Backspace:
            if (HasSelection()) Erase(lo, hi);
            else Erase(Previous(cursor_), cursor_);
            return true;
        case KeyCode::Delete:
            if (HasSelection()) Erase(lo, hi);
            else Erase(cursor_, Next(cursor_));
            return true;
        default: break;
    }
    if (!command) return false;
    switch (static_cast<int>(e.keyCode)) {
        case 'a': SelectAll(); return true;
        // A password never leaves the field.
        case 'c':
            if (!password_ && HasSelection()) Clipboard::SetText(SelectedText());
            return true;
        case 'x':
            if (!password_ && HasSelection()) {
                Clipboard::SetText(SelectedText());
                Erase(lo, hi);
            }
            return true;
        case 'v': Insert(Clipboard::Text()); return true;
        default: return false;
    }
}

size_t TextInputBase::Previous(size_t at) const {
    if (at == 0) return 0;
    --at;
    while (at > 0 && IsContinuation(text_[at])) --at;
    return at;
}

size_t TextInputBase::Next(size_t at) const {
    if (at >= text_.size()) return text_.size();
    ++at;
    while (at < text_.size() && IsContinuation(text_[at])) ++at;
    return at;
}

std::string TextInputBase::Display() const {
    if (!password_) {
        std::string display = text_;
        display.insert(cursor_, composition_);
        return display;
    }
    const std::string mask = Utf8::Encode(mask_);
    std::string display;
    for (size_t n = Utf8::CodePointCount(text_) + Utf8::CodePointCount(composition_); n > 0; --n) display += mask;
    return display;
}

size_t TextInputBase::CompositionLength() const {
    return password_ ? Utf8::CodePointCount(composition_) * Utf8::Encode(mask_).size() : composition_.size();
}

size_t TextInputBase::ToDisplay(size_t at) const {
    at = std::min(at, text_.size());
    const size_t shown =
        password_ ? Utf8::CodePointCount(std::string_view(text_).substr(0, at)) * Utf8::Encode(mask_).size() : at;
    // For "abcd" with the cursor at 2 and a composition of 3 bytes, 2 stays 2 and 3 becomes 6.
    return shown + (at > cursor_ ? CompositionLength() : 0);
}

size_t TextInputBase::FromDisplay(size_t at) const {
    const size_t start = ToDisplay(cursor_), composed = CompositionLength();
    // Undoes ToDisplay: in the same example 6 gives 3, while 4 lies within the composition and
    // gives 2.
    if (at > start) at = at < start + composed ? start : at - composed;  // inside the composition: the caret
    if (!password_) return std::min(at, text_.size());
    // Masked text has one mask per character, so the position is divided by the mask's bytes and
    // the characters are counted off in the real text.
    size_t characters = at / Utf8::Encode(mask_).size(), offset = 0;
    while (characters-- > 0 && offset < text_.size()) offset = Next(offset);
    return offset;
}

size_t TextInputBase::IndexAt(Vec2 panelPoint) {
    const TextLayout& layout = input_->Shaped();
    if (layout.lines.empty()) return cursor_;
    const TextLine& line = layout.lines[0];
    const Rect box = input_->ContentRect();
    const float x = input_->WorldToLocal(panelPoint).x - (box.IsKnown() ? box.x : 0) + input_->scroll;
    // The nearest place between two characters.
    size_t best = Display().size();
    float bestDistance = std::abs(line.advance - x);
    uint32_t last = UINT32_MAX;
    for (const GlyphRun& run : line.runs)
        for (const PositionedGlyph& g : run.glyphs) {
            if (g.cluster == last) continue;
            last = g.cluster;
            // With glyphs at 0 and 10 and the end at 20, x = 6 is 4 away from the second glyph and
            // goes before it.
            if (std::abs(g.x - x) < bestDistance) {
                bestDistance = std::abs(g.x - x);
                best = g.cluster;
            }
        }
    return FromDisplay(best);
}

// --- TextField -----------------------------------------------------------------------------------

TextField::TextField(std::string label) : TextInputBase(std::move(label)) {}

void TextField::SetValue(std::string value) {
    std::string previous = value_;
    SetValueWithoutNotify(std::move(value));
    RaiseChange(*this, std::move(previous), value_);
}

void TextField::SetValueWithoutNotify(std::string value) {
    SetTextWithoutNotify(std::move(value));
    // Read back from the field, as filtering and the length limit may have changed it.
    value_ = Text();
}

void TextField::CommitText(bool) {
    std::string previous = std::exchange(value_, Text());
    RaiseChange(*this, std::move(previous), value_);
}

// --- IntegerField --------------------------------------------------------------------------------

IntegerField::IntegerField(std::string label) : TextInputBase(std::move(label)) {
    AddClass(IntegerUssClass);
    // In this constructor body the virtual Filter already resolves to IntegerField's own.
    SetTextWithoutNotify("0");
}

void IntegerField::SetValue(int64_t value) {
    const int64_t previous = value_;
    SetValueWithoutNotify(value);
    RaiseChange(*this, previous, value_);
}

void IntegerField::SetValueWithoutNotify(int64_t value) {
    value_ = value;
    SetTextWithoutNotify(std::to_string(value));
}

std::string IntegerField::Filter(std::string_view typed, size_t at) const {
    // A minus only at the very start; nothing goes before one.
    const size_t hi = std::max(CursorIndex(), SelectIndex());
    // hi ends the selection to be replaced, so the text from there on stays. In "-5" with the
    // caret at 0 a "3" is refused; with the "-" selected it is taken and gives "35".
    if (at == 0 && Text().compare(hi, 1, "-") == 0) return {};
    // True for the first typed character alone: "-1-2" comes out as "-12", and a space before the
    // minus loses it.
    bool minus = at == 0;
    std::string out;
    for (char c : typed) {
        if (c >= '0' && c <= '9') out += c;
        else if (c == '-' && minus && out.empty()) out += c;
        minus = false;
    }
    return out;
}

void IntegerField::CommitText(bool finished) {
    // An empty text or a lone "-" keeps the last value. *parsed is passed twice because the order
    // in which arguments are evaluated is not fixed, so value_ might still be read before the
    // exchange.
    if (const auto parsed = ParseInteger(Text())) RaiseChange(*this, std::exchange(value_, *parsed), *parsed);
    // Tidied up just when editing is finished, so that typing is not disturbed: "007" becomes "7",
    // and "-" turns back into the last value.
    if (finished && Text() != std::to_string(value_)) SetTextWithoutNotify(std::to_string(value_));
}

}  // namespace Engine::Ui
