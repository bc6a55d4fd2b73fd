#include "Engine/Render/MeshRenderer.h"

namespace Engine::Render {
namespace {

std::vector<MeshRenderer*>& Renderers() {
    static std::vector<MeshRenderer*> renderers;
    return renderers;
}

}  // namespace

MeshRenderer::MeshRenderer() : index_(Renderers().size()) { Renderers().push_back(this); }

MeshRenderer::~MeshRenderer() {
    auto& renderers = Renderers();
    renderers[index_] = renderers.back();
    renderers[index_]->index_ = index_;
    renderers.pop_back();
}

const std::vector<MeshRenderer*>& MeshRenderer::All() { return Renderers(); }

Bounds MeshRenderer::WorldBounds() const {
    if (!mesh) return {TransformPoint(localToWorld, glm::vec3(0.0f)), glm::vec3(0.0f)};
    return mesh->GetBounds().Transformed(localToWorld);
}

}  // namespace Engine::Render
