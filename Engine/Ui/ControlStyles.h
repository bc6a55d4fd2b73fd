#pragma once
// The toolkit's own sheet: what its controls need to work (the slider's dragger placed over its
// track, a scroll view's viewport clipping its content) and a plain default look, all keyed on the
// controls' removable "ui-" classes. Every panel's root carries it before any other sheet, so a
// screen's sheets win over it wherever they say the same, and a control stripped of its class
// keeps none of its look.
#include <memory>

#include "Engine/Ui/StyleSheet.h"

namespace Engine::Ui {

std::shared_ptr<const StyleSheet> ControlStyleSheet();

}  // namespace Engine::Ui
