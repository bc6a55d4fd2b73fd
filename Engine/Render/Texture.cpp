/*
 * Keeps a texture's pixels in CPU memory and records what changed, for an uploader to pick up.
 * Pixel writes copy into pixels_ and either widen the dirty region or ask for a full upload, but
 * leave version_ alone until Apply raises it; the sampler setters raise it themselves. Apply(true)
 * ends CPU access: later reads, writes and Apply calls throw, while the pixels stay until
 * ReleaseCpuData.
 */
#include "Engine/Render/Texture.h"

#include <algorithm>
#include <string>

#include "Engine/Core/Exceptions.h"

namespace Engine::Render {
namespace {

// The pixels go in before Apply, which leaves the texture readable here. Alpha is 255 whatever the
// value, so Black is opaque.
std::shared_ptr<Texture> Plain(uint8_t value, const char* name) {
    auto texture = Texture::Create(1, 1, TextureFormat::RGBA8);
    const uint8_t texel[4] = {value, value, value, 255};
    texture->SetPixelData(texel);
    texture->SetName(name);
    texture->SetFilter(FilterMode::Point);
    texture->Apply();
    return texture;
}

}  // namespace

int BytesPerPixel(TextureFormat format) {
    switch (format) {
        case TextureFormat::R8: return 1;
        case TextureFormat::RG8: return 2;
        case TextureFormat::R16: return 2;
        case TextureFormat::RGBA8: return 4;
    }
    return 4;
}

Texture::Texture(int width, int height, TextureFormat format, bool mipmaps, bool srgb)
    : id_(NextInstanceId()), width_(width), height_(height), format_(format), mipmaps_(mipmaps), srgb_(srgb) {
    if (width <= 0) throw ArgumentOutOfRangeException("width", std::to_string(width), "must be positive");
    if (height <= 0) throw ArgumentOutOfRangeException("height", std::to_string(height), "must be positive");
    if (srgb && format != TextureFormat::RGBA8) throw ArgumentException("only RGBA8 textures can be sRGB", "srgb");
    // Widening to size_t before multiplying keeps large sizes from overflowing int. A 2 x 2 RG8
    // texture starts as 2 * 2 * 2 = 8 zero bytes.
    pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * BytesPerPixel(format), 0);
}

std::shared_ptr<Texture> Texture::Create(int width, int height, TextureFormat format, bool mipmaps, bool srgb) {
    return std::make_shared<Texture>(width, height, format, mipmaps, srgb);
}

const std::shared_ptr<Texture>& Texture::White() {
    // Built on the first call and shared by all callers, so a change made through the pointer
    // shows wherever it is used.
    static const auto texture = Plain(255, "White");
    return texture;
}

const std::shared_ptr<Texture>& Texture::Black() {
    static const auto texture = Plain(0, "Black");
    return texture;
}

const std::shared_ptr<Texture>& Texture::Grey() {
    static const auto texture = Plain(128, "Grey");
    return texture;
}

void Texture::SetFilter(FilterMode filter) {
    filter_ = filter;
    samplerChanged_ = true;
    ++version_;
}

void Texture::SetWrap(WrapMode wrap) {
    wrap_ = wrap;
    samplerChanged_ = true;
    ++version_;
}

void Texture::SetAnisoLevel(int level) {
    anisoLevel_ = std::max(level, 1);
    samplerChanged_ = true;
    ++version_;
}

void Texture::RequireReadable() const {
    if (!readable_) throw InvalidOperationException("Texture '" + name_ + "' is not readable.");
}

void Texture::SetPixelData(std::span<const uint8_t> bytes) {
    RequireReadable();
    if (bytes.size() != pixels_.size())
        throw ArgumentException("needs width x height x " + std::to_string(BytesPerPixel(format_)) + " bytes", "bytes");
    std::copy(bytes.begin(), bytes.end(), pixels_.begin());
    fullUpload_ = true;
}

void Texture::SetPixelData(int x, int y, int width, int height, std::span<const uint8_t> bytes) {
    RequireReadable();
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > width_ || y + height > height_)
        throw ArgumentException("the region must lie inside the texture", "region");
    const size_t bpp = BytesPerPixel(format_);
    const size_t rowBytes = static_cast<size_t>(width) * bpp;
    if (bytes.size() != rowBytes * static_cast<size_t>(height))
        throw ArgumentException("needs width x height x " + std::to_string(bpp) + " bytes", "bytes");
    for (int row = 0; row < height; ++row) {
        // Rows are tightly packed: in a 4-wide RGBA8 texture, texel (1, 2) starts at byte (2 * 4 +
        // 1) * 4 = 36.
        const size_t target = (static_cast<size_t>(y + row) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * bpp;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(row * rowBytes), rowBytes, pixels_.begin() + static_cast<std::ptrdiff_t>(target));
    }
    if (dirty_.Empty()) {
        dirty_ = {x, y, width, height};
    } else {
        // The bounding box of both regions: {0, 0, 2, 2} and {3, 1, 1, 4} give {0, 0, 4, 5}. It
        // may take in texels nobody wrote, which is harmless because pixels_ holds their current
        // values too.
        const int x0 = std::min(dirty_.x, x), y0 = std::min(dirty_.y, y);
        const int x1 = std::max(dirty_.x + dirty_.width, x + width), y1 = std::max(dirty_.y + dirty_.height, y + height);
        dirty_ = {x0, y0, x1 - x0, y1 - y0};
    }
}

std::span<const uint8_t> Texture::PixelData() const {
    RequireReadable();
    return pixels_;
}

void Texture::Apply(bool makeNoLongerReadable) {
    RequireReadable();
    if (makeNoLongerReadable) {
        // Only flags change here, since the coming upload still reads pixels_.
        readable_ = false;
        releaseAfterUpload_ = true;
    }
    ++version_;
}

void Texture::ReleaseCpuData() {
    // Only Apply(true) sets the flag, so a texture that stays readable keeps its pixels.
    if (!releaseAfterUpload_) return;
    releaseAfterUpload_ = false;
    pixels_ = {};
}

}  // namespace Engine::Render
