#pragma once
// Draws queued for the current frame: a mesh once with a matrix, or instanced with up to 1023
// matrices per call. Values are copied when the call is made (matrices and property block), so
// the caller may reuse its arrays at once. The queue empties after the frame renders.
#include <memory>
#include <optional>
#include <span>

#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"

namespace Engine::Render {

class Camera;

struct RenderParams {
    std::shared_ptr<Material> material;
    const Camera* camera = nullptr;  // only this camera; none: every camera of the frame
    int layer = 0;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    std::optional<Bounds> worldBounds;               // for culling; none: the mesh bounds under each matrix
    const MaterialPropertyBlock* properties = nullptr;
};

namespace Graphics {

inline constexpr int MaxInstances = 1023;

void DrawMesh(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh, const glm::mat4& objectToWorld);
// Needs a material with instancing enabled; more than MaxInstances matrices is an argument error.
void DrawMeshInstanced(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh,
                       std::span<const glm::mat4> instances);

}  // namespace Graphics
}  // namespace Engine::Render
