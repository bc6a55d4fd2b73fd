/*
 * Reads single pixels with a bounds check and saves the picture as a PNG.
 */
#include "Engine/App/RgbaImage.h"

#include <stb_image_write.h>

#include <stdexcept>
#include <string>

#include "Engine/Core/Log.h"

namespace Engine {

std::array<uint8_t, 4> RgbaImage::Pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        throw std::out_of_range("Pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") lies outside the image.");
    // With a width of 10, pixel (2, 1) starts at byte (1 * 10 + 2) * 4 = 48.
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

bool RgbaImage::WritePng(const std::filesystem::path& file) const {
    // The PNG writer gets no buffer length and reads width * height * 4 bytes, so the size must
    // match exactly.
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        Log::Warning("Couldn't write " + file.string() + ": the image is empty or malformed.");
        return false;
    }
    if (stbi_write_png(file.string().c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
        Log::Warning("Couldn't write " + file.string() + ".");
        return false;
    }
    return true;
}

}  // namespace Engine
