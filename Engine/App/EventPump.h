#pragma once
// Internal to Engine/App: SDL events into Engine::Input.
#include <SDL.h>

#include "Engine/Input/Input.h"

namespace Engine::detail {

Key KeyFromSdl(SDL_Keycode key);

// Converts window coordinates (top-left, window units) into screen pixels from the bottom-left.
class PointerSpace {
public:
    PointerSpace(int windowWidth, int windowHeight, int pixelWidth, int pixelHeight);
    static PointerSpace Of(SDL_Window* window);

    glm::vec2 Point(float x, float y) const { return {x * scaleX_, height_ - y * scaleY_}; }
    glm::vec2 Motion(float dx, float dy) const { return {dx * scaleX_, -dy * scaleY_}; }
    // Touches come normalised to the window.
    glm::vec2 TouchPoint(float x, float y) const { return {x * width_, height_ - y * height_}; }

private:
    float width_ = 0, height_ = 0, scaleX_ = 1, scaleY_ = 1;
};

// Feeds one event to the input state; false when it is no input event.
bool FeedInput(const SDL_Event& event, const PointerSpace& space, Input& input);

}  // namespace Engine::detail
