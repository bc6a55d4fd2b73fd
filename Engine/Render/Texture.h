#pragma once
// CPU texture data, uploaded at its first draw after Apply. Formats: one 8-bit channel, two 8-bit
// channels, one 16-bit channel (normalised where the GPU offers it, else half floats) and four
// 8-bit channels, the last in linear or sRGB space. Row 0 is texture coordinate v = 0.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Math.h"

namespace Engine::Render {

namespace Gl {
class Uploads;
}

enum class TextureFormat { R8, RG8, R16, RGBA8 };
enum class FilterMode { Point, Bilinear, Trilinear };
enum class WrapMode { Clamp, Repeat };

int BytesPerPixel(TextureFormat format);

class Texture {
public:
    // sRGB applies to RGBA8 only: the sampler then decodes the colours to linear.
    Texture(int width, int height, TextureFormat format, bool mipmaps = false, bool srgb = false);
    static std::shared_ptr<Texture> Create(int width, int height, TextureFormat format, bool mipmaps = false,
                                           bool srgb = false);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // One-texel textures every material can fall back on.
    static const std::shared_ptr<Texture>& White();
    static const std::shared_ptr<Texture>& Black();
    static const std::shared_ptr<Texture>& Grey();

    uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    TextureFormat Format() const { return format_; }
    bool Srgb() const { return srgb_; }
    bool Mipmaps() const { return mipmaps_; }
    bool Readable() const { return readable_; }

    FilterMode Filter() const { return filter_; }
    void SetFilter(FilterMode filter);
    WrapMode Wrap() const { return wrap_; }
    void SetWrap(WrapMode wrap);
    // 1 is off; the GPU's limit caps higher levels.
    int AnisoLevel() const { return anisoLevel_; }
    void SetAnisoLevel(int level);

    // Width x height x bytes per pixel, rows from v = 0 up; 16-bit texels little-endian.
    void SetPixelData(std::span<const uint8_t> bytes);
    // A rectangle of texels, uploaded on its own when the rest is already on the GPU.
    void SetPixelData(int x, int y, int width, int height, std::span<const uint8_t> bytes);
    std::span<const uint8_t> PixelData() const;

    // Sends the data at the next draw (a mipmapped texture regenerates its chain); without
    // readability the CPU copy goes after that.
    void Apply(bool makeNoLongerReadable = false);
    uint64_t Version() const { return version_; }

    GpuSlot gpu;

private:
    friend class Gl::Uploads;
    struct Region {
        int x = 0, y = 0, width = 0, height = 0;
        bool Empty() const { return width == 0 || height == 0; }
    };
    void RequireReadable() const;
    void ReleaseCpuData();

    uint64_t id_;
    std::string name_;
    int width_, height_;
    TextureFormat format_;
    bool mipmaps_;
    bool srgb_;
    FilterMode filter_ = FilterMode::Bilinear;
    WrapMode wrap_ = WrapMode::Repeat;
    int anisoLevel_ = 1;
    bool readable_ = true;
    bool releaseAfterUpload_ = false;
    std::vector<uint8_t> pixels_;
    // What changed since the last upload: the union of the regions written, or everything.
    Region dirty_;
    bool fullUpload_ = true;
    bool samplerChanged_ = true;
    uint64_t version_ = 1;
};

}  // namespace Engine::Render
