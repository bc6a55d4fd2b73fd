#pragma once
namespace Engine {

// A rectangle in screen pixels with its origin at the bottom-left.
struct PixelRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

}  // namespace Engine
