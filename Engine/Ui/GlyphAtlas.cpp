/*
 * Packs glyph bitmaps into one square R8 texture on demand, on shelves filled left to right and
 * stacked towards larger y. Find looks a glyph up by face, pixel size and index; on a miss
 * FreeType renders it, Place reserves a spot and the pixels go into the texture. When Place finds
 * no room, full_ is set and nothing is evicted. Reset then starts over on a new texture and raises
 * the generation, after which earlier glyph pointers and texture coordinates no longer hold.
 */
#include "Engine/Ui/GlyphAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <vector>

#include "Engine/Render/Texture.h"
#include "Engine/Ui/Text.h"

namespace Engine::Ui {
namespace {

constexpr int initialSize = 1024;
constexpr int largestSize = 2048;  // every OpenGL ES 3 device samples this much
constexpr int padding = 1;         // between glyphs, so filtering never reads a neighbour
constexpr int whiteSize = 4;

}  // namespace

GlyphAtlas& GlyphAtlas::Shared() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() {
    // Half the initial size, because Reset(true) doubles it before creating the texture.
    size_ = initialSize / 2;
    Reset(true);
}

GlyphAtlas::~GlyphAtlas() = default;

void GlyphAtlas::Reset(bool grow) {
    if (grow || !texture_) size_ = std::min(size_ * 2, largestSize);
    texture_ = Render::Texture::Create(size_, size_, Render::TextureFormat::R8);
    texture_->SetName("UI glyph atlas");
    texture_->SetWrap(Render::WrapMode::Clamp);
    const std::vector<uint8_t> white(whiteSize * whiteSize, 255);
    texture_->SetPixelData(0, 0, whiteSize, whiteSize, white);
    texture_->Apply();
    // The centre of the white block, so filtering reads white on every side: 2 / 1024 on the first
    // texture.
    white_ = {whiteSize * 0.5f / float(size_), whiteSize * 0.5f / float(size_)};
    glyphs_.clear();
    shelfX_ = whiteSize + padding;
    shelfY_ = 0;
    shelfHeight_ = whiteSize;
    full_ = false;
    ++generation_;
}

bool GlyphAtlas::Place(int width, int height, int& x, int& y) {
    if (width + padding > size_ || height + padding > size_) return false;
    if (shelfX_ + width + padding > size_) {  // the next shelf
        // A 20 by 30 glyph placed first lands at (5, 0), right of the white block; if it stays the
        // tallest, the next shelf starts at y = 31.
        shelfY_ += shelfHeight_ + padding;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + height + padding > size_) return false;
    x = shelfX_;
    y = shelfY_;
    shelfX_ += width + padding;
    shelfHeight_ = std::max(shelfHeight_, height);
    return true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(const FontFace& face, uint32_t glyph, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    const auto [faceAt, added] = faceIds_.try_emplace(&face, uint16_t(faceIds_.size()));
    const uint64_t key = uint64_t(faceAt->second) << 48 | uint64_t(pixelSize) << 32 | glyph;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;

    Glyph out;
    FT_Face ft = face.FreeTypeFace();
    // Light hinting moves outlines vertically only, so the shaper's advances still hold.
    if (ft && FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixelSize)) == 0 &&
        FT_Load_Glyph(ft, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0 &&
        ft->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& bitmap = ft->glyph->bitmap;
        const int w = int(bitmap.width), h = int(bitmap.rows);
        if (w > 0 && h > 0) {
            int x = 0, y = 0;
            if (!Place(w, h, x, y)) {
                full_ = true;
                return nullptr;
            }
            std::vector<uint8_t> rows(size_t(w) * size_t(h));
            for (int r = 0; r < h; ++r)
                std::copy_n(bitmap.buffer + ptrdiff_t(r) * bitmap.pitch, w, rows.begin() + ptrdiff_t(r) * w);
            texture_->SetPixelData(x, y, w, h, rows);
            texture_->Apply();
            const float texel = 1.0f / float(size_);
            out = {float(x) * texel, float(y) * texel, float(x + w) * texel, float(y + h) * texel, w, h,
                   ft->glyph->bitmap_left, ft->glyph->bitmap_top};
        }
    }
    // Glyphs without ink or that failed to render are stored empty, so they are not tried again
    // before a Reset. The map keeps its elements in place as it grows, so the pointer stays good
    // until then.
    return &glyphs_.emplace(key, out).first->second;
}

}  // namespace Engine::Ui
