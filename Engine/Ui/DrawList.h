#pragma once
// What a panel draws, in the target's pixels with the origin at the top left: triangles textured
// by the glyph atlas (text and painted meshes; plain colours sample its white texel) and rounded,
// bordered boxes drawn by signed distance, in runs that share a scissor rectangle. Colours are
// premultiplied RGBA8. Panel::Paint builds it; the GL back end draws it.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Render/GpuResource.h"
#include "Engine/Ui/Geometry.h"

namespace Engine::Render {
class Texture;
}

namespace Engine::Ui {

struct UiVertex {
    Vec2 position;  // pixels
    Vec2 uv;        // in the atlas
    uint32_t color;
};

// One box: its rectangle in its element's points and the transform from there to pixels, so the
// edges stay exact under scale and rotation.
struct BoxInstance {
    float rect[4];        // x, y, width, height
    float transform[4];   // a, b, c, d of pixel = (a x + c y + tx, b x + d y + ty)
    float translation[2];
    float image;          // 1 when the run's image fills the box inside its borders
    float imageOpacity;   // the opacity the image is faded by, as the colours are
    float radii[4];       // top-left, top-right, bottom-right, bottom-left; clamped to fit
    float borders[4];     // left, top, right, bottom
    uint32_t fill;
    uint32_t borderColors[4];  // left, top, right, bottom
};
static_assert(sizeof(BoxInstance) == 100, "the back end reads boxes as tightly packed instances");

// A scissor rectangle in pixels, top-left origin.
struct ClipRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct DrawCommand {
    enum class Kind : uint8_t { Triangles, Boxes };
    Kind kind;
    ClipRect clip;
    uint32_t first;  // index (triangles) or box
    uint32_t count;
    Render::Texture* image;  // boxes: their background image, or null
};

class DrawList {
public:
    std::vector<UiVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<BoxInstance> boxes;
    std::vector<DrawCommand> commands;
    std::vector<std::shared_ptr<Render::Texture>> images;  // kept alive for the commands
    std::shared_ptr<Render::Texture> atlas;                // what the triangles sample
    Vec2 size;                                             // the target, pixels

    // Changes at every Clear, so the back end uploads a list only when it was rebuilt.
    uint64_t Version() const { return version_; }

    void Clear();
    // Appends to the current run when the state matches, else starts one.
    void AddTriangles(const ClipRect& clip, uint32_t firstIndex, uint32_t count);
    void AddBox(const ClipRect& clip, const BoxInstance& box, const std::shared_ptr<Render::Texture>& image);

    // What the back end keeps for the list (its buffers).
    mutable Render::GpuSlot gpu;

private:
    uint64_t version_ = 0;
};

}  // namespace Engine::Ui
