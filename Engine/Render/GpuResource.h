#pragma once
// What the GL back end keeps for a CPU-side object (buffers, textures, targets). The back end fills
// and reads the slot; the object only holds it, so both go away together.
#include <cstdint>
#include <memory>

namespace Engine::Render {

class GpuResource {
public:
    virtual ~GpuResource() = default;
};

struct GpuSlot {
    std::unique_ptr<GpuResource> resource;
    uint64_t version = 0;  // the object's data version the resource holds
};

// Process-unique ids for meshes, textures and materials; never reused, so caches keyed by them
// cannot mistake a new object for a destroyed one.
uint64_t NextInstanceId();

}  // namespace Engine::Render
