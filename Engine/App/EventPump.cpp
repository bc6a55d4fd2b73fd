/*
 * Translates SDL events one at a time into calls on the input state. FeedInput picks the call by
 * event type, converts key codes, modifier bits and mouse buttons through the helpers here, and
 * sends positions through a PointerSpace, so that they arrive in drawable pixels counted from the
 * bottom-left. Its result says whether the event was of an input type, so one that is recognised
 * but dropped still returns true.
 */
#include "Engine/App/EventPump.h"

#include <optional>

namespace Engine::detail {
namespace {

KeyModifiers ModifiersFromSdl(Uint16 mod) {
    // Each of these masks covers the left and the right key, so either side sets the flag. The
    // values are positional: their order has to match KeyModifiers.
    return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

// Buttons beyond these three, such as the side buttons, give no value, and FeedInput then drops
// both their press and their release.
std::optional<MouseButton> ButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

}  // namespace

Key KeyFromSdl(SDL_Keycode key) {
    // SDL gives keys that type a character their ASCII code, as Key does.
    if (key > 0 && key < 128) return static_cast<Key>(key);
    // Keys that type nothing have codes far above 127 in SDL, so they are matched by name. Delete
    // is not listed because its code, 127, already passed the range test above.
    switch (key) {
        case SDLK_UP: return Key::UpArrow;
        case SDLK_DOWN: return Key::DownArrow;
        case SDLK_RIGHT: return Key::RightArrow;
        case SDLK_LEFT: return Key::LeftArrow;
        case SDLK_INSERT: return Key::Insert;
        case SDLK_HOME: return Key::Home;
        case SDLK_END: return Key::End;
        case SDLK_PAGEUP: return Key::PageUp;
        case SDLK_PAGEDOWN: return Key::PageDown;
        case SDLK_F1: return Key::F1;
        case SDLK_F2: return Key::F2;
        case SDLK_F3: return Key::F3;
        case SDLK_F4: return Key::F4;
        case SDLK_F5: return Key::F5;
        case SDLK_F6: return Key::F6;
        case SDLK_F7: return Key::F7;
        case SDLK_F8: return Key::F8;
        case SDLK_F9: return Key::F9;
        case SDLK_F10: return Key::F10;
        case SDLK_F11: return Key::F11;
        case SDLK_F12: return Key::F12;
        case SDLK_KP_ENTER: return Key::KeypadEnter;
        case SDLK_LSHIFT: return Key::LeftShift;
        case SDLK_RSHIFT: return Key::RightShift;
        case SDLK_LCTRL: return Key::LeftControl;
        case SDLK_RCTRL: return Key::RightControl;
        case SDLK_LALT: return Key::LeftAlt;
        case SDLK_RALT: return Key::RightAlt;
        case SDLK_LGUI: return Key::LeftCommand;
        case SDLK_RGUI: return Key::RightCommand;
        case SDLK_AC_BACK: return Key::Escape;  // the phone's back button
        // Also reached by SDLK_UNKNOWN (0) and by letters beyond ASCII, such as é (233). FeedInput
        // passes None on to the input state like any other key.
        default: return Key::None;
    }
}

// The scale is drawable pixels per window unit. A 1280 x 720 window with a 2560 x 1440 drawable
// gets 2 on both axes, so Point(100, 50) gives (200, 1440 - 100) = (200, 1340).
PointerSpace::PointerSpace(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight)
    : width_(static_cast<float>(pixelWidth)), height_(static_cast<float>(pixelHeight)) {
    // A window without a size keeps the scale of 1, which avoids a division by zero.
    if (windowWidth > 0) scaleX_ = width_ / static_cast<float>(windowWidth);
    if (windowHeight > 0) scaleY_ = height_ / static_cast<float>(windowHeight);
}

// A snapshot of the current sizes: after a resize, a new one is needed for positions to come out
// right.
PointerSpace PointerSpace::Of(SDL_Window* window) {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    return PointerSpace(w, h, pw, ph);
}

bool FeedInput(const SDL_Event& event, const PointerSpace& space, Input& input) {
    switch (event.type) {
        case SDL_KEYDOWN:
            input.PressKey(KeyFromSdl(event.key.keysym.sym), ModifiersFromSdl(event.key.keysym.mod), event.key.repeat != 0);
            return true;
        case SDL_KEYUP:
            input.ReleaseKey(KeyFromSdl(event.key.keysym.sym), ModifiersFromSdl(event.key.keysym.mod));
            return true;
        case SDL_TEXTINPUT:
            // Typed text comes as an event of its own, so one keystroke can cause both a PressKey
            // and an EnterText.
            input.EnterText(event.text.text);
            return true;
        case SDL_TEXTEDITING:
            input.ComposeText(event.edit.text, event.edit.start, event.edit.length);
            return true;
        case SDL_MOUSEMOTION:
            // Touches arrive as touches only; synthesised mouse events are switched off, and
            // any that come anyway are dropped.
            if (event.motion.which == SDL_TOUCH_MOUSEID) return true;
            // The position is measured from the bottom edge, but the motion is a difference, so it
            // is only scaled and its y negated.
            input.MoveMouse(space.Point(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)),
                            space.Motion(static_cast<float>(event.motion.xrel), static_cast<float>(event.motion.yrel)));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (event.button.which == SDL_TOUCH_MOUSEID) return true;
            const auto button = ButtonFromSdl(event.button.button);
            if (!button) return true;
            const glm::vec2 at = space.Point(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            if (event.type == SDL_MOUSEBUTTONDOWN)
                input.PressMouseButton(*button, at);
            else
                input.ReleaseMouseButton(*button, at);
            return true;
        }
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) return true;
            // SDL marks the wheel as flipped when the system reverses scrolling; the factor undoes
            // that, so the sign means the same on every setup.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            input.ScrollMouse({event.wheel.preciseX * flip, event.wheel.preciseY * flip});
            return true;
        }
        case SDL_FINGERDOWN:
            // Finger positions run from 0 to 1, so they are multiplied by the drawable size and
            // not by the scale: (0.5, 0.25) on 2560 x 1440 gives (1280, 1080). The finger id ties
            // the later moves and the release to this touch.
            input.BeginTouch(event.tfinger.fingerId, space.TouchPoint(event.tfinger.x, event.tfinger.y));
            return true;
        case SDL_FINGERMOTION:
            input.MoveTouch(event.tfinger.fingerId, space.TouchPoint(event.tfinger.x, event.tfinger.y));
            return true;
        case SDL_FINGERUP:
            input.EndTouch(event.tfinger.fingerId, space.TouchPoint(event.tfinger.x, event.tfinger.y));
            return true;
        default:
            return false;
    }
}

}  // namespace Engine::detail
