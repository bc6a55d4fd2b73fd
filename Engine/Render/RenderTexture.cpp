/*
 * Checks an off-screen target's size: a width or height of zero or less throws, so no target
 * exists without pixels.
 */
#include "Engine/Render/RenderTexture.h"

#include <string>

#include "Engine/Core/Exceptions.h"

namespace Engine::Render {

RenderTexture::RenderTexture(int width, int height) : width_(width), height_(height) {
    if (width <= 0) throw ArgumentOutOfRangeException("width", std::to_string(width), "must be positive");
    if (height <= 0) throw ArgumentOutOfRangeException("height", std::to_string(height), "must be positive");
}

}  // namespace Engine::Render
