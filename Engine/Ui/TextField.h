#pragma once
// Single-line text entry: TextField (a string) and IntegerField (a 64-bit integer), on one
// editor. While the field has focus, typed text and an input method's composition arrive from
// the platform's text input, which the screen glue switches on for it; a press places the caret
// and a drag selects. Keys: the arrows, Home and End move (with Shift they select), Backspace and
// Delete erase, and with Control (or Command) A selects all, C copies, X cuts and V pastes.
// Return, a controller's confirm and losing focus commit a delayed field. In password mode every
// character shows as the mask and nothing can be copied or cut out of the field.
// Parts, found by class: the label ("ui-text-field__label", hidden while empty) and the input
// ("ui-text-field__input"), which draws the text, the selection and the caret; its custom
// properties --ui-selection-color and --ui-caret-color (default: the text colour) colour them.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Engine/Ui/Label.h"

namespace Engine::Ui {

// Which on-screen keyboard a phone shows for the field; desktops keep it and ignore it.
enum class KeyboardType : uint8_t { Default, EmailAddress, AsciiCapable };

class TextInputBase : public Element {
public:
    static constexpr std::string_view UssClass = "ui-text-field";
    static constexpr std::string_view LabelUssClass = "ui-text-field__label";
    static constexpr std::string_view InputUssClass = "ui-text-field__input";

    ~TextInputBase() override;

    // What the field shows, as typed so far.
    const std::string& Text() const { return text_; }

    const std::string& LabelText() const { return label_->Text(); }
    void SetLabel(std::string text);
    Label& LabelElement() { return *label_; }
    Element& InputElement();

    bool PasswordMode() const { return password_; }
    void SetPasswordMode(bool password);
    char32_t MaskCharacter() const { return mask_; }
    void SetMaskCharacter(char32_t mask);

    // The most text the field takes, in UTF-16 code units as the platform counts them; -1 for any.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int maxLength);

    // A delayed field takes its value from the text only on Return, a confirm or losing focus.
    bool IsDelayed() const { return delayed_; }
    void SetDelayed(bool delayed) { delayed_ = delayed; }

    // Hints for phones' on-screen keyboards.
    KeyboardType GetKeyboardType() const { return keyboardType_; }
    void SetKeyboardType(KeyboardType type) { keyboardType_ = type; }
    bool HideMobileInput() const { return hideMobileInput_; }
    void SetHideMobileInput(bool hide) { hideMobileInput_ = hide; }
    bool AutoCorrection() const { return autoCorrection_; }
    void SetAutoCorrection(bool on) { autoCorrection_ = on; }

    // The caret and the other end of the selection, as byte offsets into Text().
    size_t CursorIndex() const { return cursor_; }
    size_t SelectIndex() const { return anchor_; }
    void SelectRange(size_t anchor, size_t cursor);
    void SelectAll() { SelectRange(0, text_.size()); }
    bool HasSelection() const { return anchor_ != cursor_; }
    std::string SelectedText() const;
    // The input method's text in progress, shown at the caret; not part of Text().
    const std::string& Composition() const { return composition_; }

protected:
    explicit TextInputBase(std::string label);

    // Replaces the text (cut to the maximum length) and puts the caret at its end, raising nothing.
    void SetTextWithoutNotify(std::string text);
    // What of typed or pasted text the field takes at a byte offset; by default all but control
    // characters, with line breaks and tabs as spaces.
    virtual std::string Filter(std::string_view typed, size_t at) const;
    // The value follows the text: after each edit of an immediate field (finished false), and on
    // Return, a confirm or losing focus (finished true).
    virtual void CommitText(bool finished) = 0;

private:
    class Input;
    friend class Input;

    void Insert(std::string_view typed);
    void Erase(size_t from, size_t to);
    void MoveCaret(size_t to, bool select);
    void Edited();
    void Changed();  // the input part shows something new
    bool HandleKey(const KeyDownEvent& e);
    size_t Previous(size_t at) const;
    size_t Next(size_t at) const;
    // The text drawn: masked, with the composition at the caret; and offsets between the two.
    std::string Display() const;
    size_t CompositionLength() const;  // in the display
    size_t ToDisplay(size_t at) const;
    size_t FromDisplay(size_t at) const;
    size_t IndexAt(Vec2 panelPoint);

    std::shared_ptr<Label> label_;
    std::shared_ptr<Input> input_;
    std::shared_ptr<ScheduledItem> blink_;
    std::string text_;
    std::string composition_;
    size_t cursor_ = 0, anchor_ = 0;
    bool caretOn_ = true;
    bool password_ = false;
    char32_t mask_ = U'\u2022';
    int maxLength_ = -1;
    bool delayed_ = false;
    KeyboardType keyboardType_ = KeyboardType::Default;
    bool hideMobileInput_ = false;
    bool autoCorrection_ = true;
};

class TextField : public TextInputBase {
public:
    explicit TextField(std::string label = {});

    std::string_view TypeName() const override { return "TextField"; }

    const std::string& Value() const { return value_; }
    // Raises ChangeEvent<std::string> when the value changes; cut to the maximum length.
    void SetValue(std::string value);
    void SetValueWithoutNotify(std::string value);

protected:
    void CommitText(bool finished) override;

private:
    std::string value_;
};

// Digits with an optional leading minus. A text beyond the 64-bit range holds the nearest end;
// a text that is no number (empty, a lone minus) leaves the value and, once finished, shows it
// again.
class IntegerField : public TextInputBase {
public:
    static constexpr std::string_view IntegerUssClass = "ui-integer-field";

    explicit IntegerField(std::string label = {});

    std::string_view TypeName() const override { return "IntegerField"; }

    int64_t Value() const { return value_; }
    // Raises ChangeEvent<int64_t> when the value changes.
    void SetValue(int64_t value);
    void SetValueWithoutNotify(int64_t value);

protected:
    std::string Filter(std::string_view typed, size_t at) const override;
    void CommitText(bool finished) override;

private:
    int64_t value_ = 0;
};

}  // namespace Engine::Ui
