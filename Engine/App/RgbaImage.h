#pragma once
// A picture in 8-bit RGBA, rows from the top, as PNG files store them: frame captures and the
// pixels tests probe.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace Engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, top row first

    // The pixel at x from the left and y from the top.
    std::array<uint8_t, 4> Pixel(int x, int y) const;
    // False (with a warning) when the file cannot be written.
    bool WritePng(const std::filesystem::path& file) const;
};

}  // namespace Engine
