/*
 * Keeps the list of enabled mesh renderers, in which each one remembers its own position, and
 * places a renderer's bounds in the world.
 */
#include "Engine/Render/MeshRenderer.h"

#include "Engine/Scene/Transform.h"

namespace Engine::Render {
namespace {

std::vector<MeshRenderer*>& Renderers() {
    static std::vector<MeshRenderer*> renderers;
    return renderers;
}

}  // namespace

void MeshRenderer::OnEnable() {
    index_ = Renderers().size();
    Renderers().push_back(this);
}

void MeshRenderer::OnDisable() {
    auto& renderers = Renderers();
    // The last entry fills the gap, so removal needs no search but changes the order. For the last
    // renderer itself this is a harmless self-assignment.
    renderers[index_] = renderers.back();
    renderers[index_]->index_ = index_;
    renderers.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::All() { return Renderers(); }

const glm::mat4& MeshRenderer::LocalToWorld() const { return GetTransform().LocalToWorldMatrix(); }

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh) return {TransformPoint(LocalToWorld(), glm::vec3(0.0f)), glm::vec3(0.0f)};
    return mesh->GetBounds().Transformed(LocalToWorld());
}

}  // namespace Engine::Render
