/*
 * Holds the default look of the built-in controls as style sheet text and hands it out parsed. The
 * controls meet these rules only through class names, such as the "ui-button" that Button adds to
 * itself, so renaming a class means changing it in both places.
 */
#include "Engine/Ui/ControlStyles.h"

namespace Engine::Ui {
namespace {

// The slider's base rules describe the horizontal form: a tracker of height 4 at top 8 sits in the
// middle of the 20 high slider, as 8 + 4 + 8 = 20. The vertical rules swap the axes and must also
// set the properties they no longer want back to auto, or the base values would still apply.
// Scrollers reuse the slider's parts, so their rules chain three classes to outweigh the two-class
// vertical slider rules, which would otherwise give a 6 wide scroller a 20 wide dragger.
constexpr std::string_view sheet = R"css(
.ui-button {
    padding: 4 10;
    border-width: 1;
    border-color: #8c8c8c;
    border-radius: 3;
    background-color: #e4e4e4;
    color: #1a1a1a;
    text-align: center;
}
.ui-button:hover { background-color: #ededed; }
.ui-button:active { background-color: #c8c8c8; }
.ui-button:disabled { color: #8c8c8c; background-color: #e4e4e4; }

.ui-toggle { flex-direction: row; align-items: center; }
.ui-toggle__label { margin-right: 6; }
.ui-toggle__input {
    width: 16;
    height: 16;
    padding: 3;
    border-width: 1;
    border-color: #8c8c8c;
    border-radius: 3;
    background-color: #ffffff;
}
.ui-toggle__checkmark { flex-grow: 1; border-radius: 2; }
.ui-toggle:checked .ui-toggle__checkmark { background-color: #3a78e0; }

.ui-slider { height: 20; }
.ui-slider--vertical { width: 20; height: auto; }
.ui-slider__drag-container { flex-grow: 1; }
.ui-slider__tracker {
    position: absolute;
    left: 0;
    right: 0;
    top: 8;
    height: 4;
    border-radius: 2;
    background-color: #b4b4b4;
}
.ui-slider--vertical .ui-slider__tracker { left: 8; right: auto; top: 0; bottom: 0; width: 4; height: auto; }
.ui-slider__dragger {
    position: absolute;
    top: 0;
    width: 12;
    height: 20;
    border-radius: 3;
    border-width: 1;
    border-color: #6e6e6e;
    background-color: #f4f4f4;
}
.ui-slider--vertical .ui-slider__dragger { left: 0; width: 20; height: 12; }

.ui-scroll-view__viewport { flex-grow: 1; overflow: hidden; }
.ui-scroll-view__content { flex-shrink: 0; }
.ui-scroll-view--horizontal > .ui-scroll-view__viewport { flex-direction: row; }
.ui-scroll-view--horizontal > .ui-scroll-view__viewport > .ui-scroll-view__content { flex-direction: row; }
/* Scrollers are sliders: compounds of two classes keep a screen's plain slider rules off them. */
.ui-scroller.ui-slider { position: absolute; }
.ui-scroller.ui-scroll-view__vertical-scroller { right: 0; top: 0; bottom: 0; left: auto; width: 6; height: auto; margin: 0; }
.ui-scroller.ui-scroll-view__horizontal-scroller { left: 0; right: 0; bottom: 0; top: auto; height: 6; width: auto; margin: 0; }
.ui-scroller > .ui-slider__drag-container > .ui-slider__tracker {
    left: 0; right: 0; top: 0; bottom: 0; width: auto; height: auto;
    border-radius: 3;
    background-color: #00000018;
}
.ui-scroller > .ui-slider__drag-container > .ui-slider__dragger {
    border-width: 0; border-radius: 3; background-color: #00000060;
}
.ui-scroll-view__vertical-scroller > .ui-slider__drag-container > .ui-slider__dragger { left: 0; width: 100%; }
.ui-scroll-view__horizontal-scroller > .ui-slider__drag-container > .ui-slider__dragger { top: 0; height: 100%; }

.ui-text-field { flex-direction: row; align-items: center; }
.ui-text-field__label { margin-right: 6; }
.ui-text-field__input {
    flex-grow: 1;
    min-height: 20;
    padding: 2 4;
    border-width: 1;
    border-color: #8c8c8c;
    border-radius: 2;
    background-color: #ffffff;
    color: #1a1a1a;
    overflow: hidden;
    white-space: nowrap;
}
.ui-text-field:focus .ui-text-field__input { border-color: #3a78e0; }
.ui-text-field:disabled .ui-text-field__input { color: #8c8c8c; }
)css";

}  // namespace

std::shared_ptr<const StyleSheet> ControlStyleSheet() {
    // Parsed on the first call, after which callers share the one immutable sheet. If parsing
    // throws, the static stays uninitialised and the next call tries again.
    static const std::shared_ptr<const StyleSheet> parsed = StyleSheet::Parse(sheet, "ui-controls");
    return parsed;
}

}  // namespace Engine::Ui
