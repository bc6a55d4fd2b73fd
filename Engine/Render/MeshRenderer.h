#pragma once
// A mesh component drawn every frame by every camera whose culling mask holds its layer: one
// material per sub-mesh, shadow casting and receiving, and a per-renderer property block. Its
// object's transform places it.
#include <memory>
#include <vector>

#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Properties.h"
#include "Engine/Scene/Component.h"

namespace Engine::Render {

enum class ShadowCasting { Off, On, ShadowsOnly };

class MeshRenderer : public Component {
public:
    std::shared_ptr<Mesh> mesh;
    // Material i draws sub-mesh i; a missing material leaves its sub-mesh undrawn.
    std::vector<std::shared_ptr<Material>> materials;
    bool forceRenderingOff = false;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    int layer = 0;  // 0 to 31
    MaterialPropertyBlock properties;

    const glm::mat4& LocalToWorld() const;
    // The mesh's bounds carried into the world; an empty box at the object without a mesh.
    Bounds WorldBounds() const;

    // Enabled renderers on active objects.
    static const std::vector<MeshRenderer*>& All();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    size_t index_ = 0;  // in All()
};

}  // namespace Engine::Render
