#pragma once
// An off-screen colour target (sRGB, with depth) a camera can render into and a test can read back.
#include <memory>
#include <string>

#include "Engine/Render/GpuResource.h"

namespace Engine::Render {

class RenderTexture {
public:
    RenderTexture(int width, int height);
    static std::shared_ptr<RenderTexture> Create(int width, int height) {
        return std::make_shared<RenderTexture>(width, height);
    }
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int Width() const { return width_; }
    int Height() const { return height_; }

    GpuSlot gpu;

private:
    int width_, height_;
};

}  // namespace Engine::Render
