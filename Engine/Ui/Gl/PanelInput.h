#pragma once
// The window's input for a stack of panels. A press goes to the topmost panel with an element
// under it, which keeps that pointer until its release or cancel (the others lose their focus);
// moves reach every panel, for hover; the wheel goes to the topmost panel hit; keys, typed text
// and an input method's composition go to the topmost panel with a focused element, keys to the
// topmost panel when none has one. Screen pixels (bottom-left origin) become panel points. The
// mouse is pointer 0, fingers take the lowest free id from 1; the first finger of a gesture is the
// primary one until it lifts.
#include <cstdint>
#include <map>
#include <vector>

namespace Engine {
class Input;
}

namespace Engine::Ui {
class Panel;
}

namespace Engine::Ui::Gl {

class PanelInput {
public:
    // One frame's events, in the order they happened; panels topmost first.
    void Feed(const std::vector<Panel*>& panels, const Input& input);
    // Whether an enabled text field of one of the panels has the focus, so text input should be on.
    static bool WantsText(const std::vector<Panel*>& panels);
    // The panel is going away: its pointers end here.
    void Forget(const Panel& panel);

private:
    int PointerOf(int64_t fingerId);

    std::map<int, Panel*> owners_;       // pointer id -> the panel its press went to
    std::map<int64_t, int> fingers_;     // finger -> pointer id
    int primaryTouch_ = -1;  // the gesture's first finger; 0 once it lifted, -1 with no finger down
};

}  // namespace Engine::Ui::Gl
