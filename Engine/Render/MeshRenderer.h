#pragma once
// A mesh drawn every frame by every camera whose culling mask holds its layer: one material per
// sub-mesh, shadow casting and receiving, and a per-renderer property block. Renderers register
// themselves while they live; their owner keeps `localToWorld` in step with its transform.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Properties.h"

namespace Engine::Render {

enum class ShadowCasting { Off, On, ShadowsOnly };

class MeshRenderer {
public:
    MeshRenderer();
    ~MeshRenderer();
    MeshRenderer(const MeshRenderer&) = delete;
    MeshRenderer& operator=(const MeshRenderer&) = delete;

    std::string name;
    std::shared_ptr<Mesh> mesh;
    // Material i draws sub-mesh i; a missing material leaves its sub-mesh undrawn.
    std::vector<std::shared_ptr<Material>> materials;
    glm::mat4 localToWorld{1.0f};
    bool enabled = true;
    bool forceRenderingOff = false;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    int layer = 0;  // 0 to 31
    MaterialPropertyBlock properties;

    // The mesh's bounds carried into the world; empty at the origin without a mesh.
    Bounds WorldBounds() const;
    bool Drawn() const { return enabled && !forceRenderingOff && mesh != nullptr; }

    static const std::vector<MeshRenderer*>& All();

private:
    size_t index_;  // in All()
};

}  // namespace Engine::Render
