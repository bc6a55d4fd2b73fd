#pragma once
// Glyphs rasterised for drawing text: FreeType renders each glyph once per pixel size into one R8
// texture (with a white block that plain colours sample), which the renderer's texture upload
// sends a changed region at a time. Shared by every panel; main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "Engine/Ui/Geometry.h"

namespace Engine::Render {
class Texture;
}

namespace Engine::Ui {

class FontFace;

class GlyphAtlas {
public:
    static constexpr int MaxPixelSize = 256;  // larger text is drawn from this size, scaled

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        int width = 0, height = 0;  // pixels; 0 for a glyph without ink (a space)
        int left = 0, top = 0;      // from the pen position to the bitmap's top-left corner, y up
    };

    static GlyphAtlas& Shared();
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    // The glyph at a pixel size (clamped to 1..MaxPixelSize), rasterised when first asked for;
    // null when it did not fit, which sets Full() until the next Reset.
    const Glyph* Find(const FontFace& face, uint32_t glyph, int pixelSize);
    bool Full() const { return full_; }
    // Forgets every glyph, on a texture twice the size when grow and not yet at the largest.
    void Reset(bool grow);
    // Counts resets: a draw list built in an older generation points at glyphs that are gone.
    uint64_t Generation() const { return generation_; }

    const std::shared_ptr<Render::Texture>& Texture() const { return texture_; }
    Vec2 WhiteUv() const { return white_; }

private:
    GlyphAtlas();
    bool Place(int width, int height, int& x, int& y);

    std::shared_ptr<Render::Texture> texture_;
    int size_ = 0;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<const FontFace*, uint16_t> faceIds_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    Vec2 white_;
    bool full_ = false;
    uint64_t generation_ = 0;
};

}  // namespace Engine::Ui
