#pragma once
// What one camera draws, gathered on the CPU: the registered renderers and the frame's queued
// draws, culled by layer and view volume, split into passes and sorted (opaque by queue, pass,
// shader, variant and material; transparent back to front), plus the shadow casters and the
// light's view around the camera's shadowed slice.
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Pipeline.h"

namespace Engine::Render {

struct DrawItem {
    Mesh* mesh = nullptr;  // not const: the back end uploads it at its first draw
    int subMesh = 0;
    const Material* material = nullptr;
    const Shader* shader = nullptr;
    int pass = 0;
    const PropertySheet* properties = nullptr;
    const glm::mat4* matrices = nullptr;
    int instanceCount = 1;
    bool instanced = false;
    bool receiveShadows = true;
    float distance = 0;  // from the camera to the bounds' centre
};

struct ShadowView {
    bool enabled = false;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    glm::mat4 viewProjection{1.0f};
    // World to shadow-map texture coordinates and depth, all in 0..1.
    glm::mat4 worldToShadow{1.0f};
};

struct DrawList {
    std::vector<DrawItem> opaque;
    std::vector<DrawItem> transparent;
    std::vector<DrawItem> casters;
    ShadowView shadow;
    void Clear();
};

struct QueuedDraw {
    std::shared_ptr<Mesh> mesh;
    int subMesh = 0;
    std::shared_ptr<Material> material;
    const Camera* camera = nullptr;
    int layer = 0;
    ShadowCasting shadowCasting = ShadowCasting::On;
    bool receiveShadows = true;
    Bounds bounds;
    PropertySheet properties;
    size_t firstMatrix = 0;
    int instanceCount = 1;
    bool instanced = false;
};

// The frame's queued draws; matrices live in one arena so submitting allocates rarely.
class DrawQueue {
public:
    static DrawQueue& Frame();
    std::vector<QueuedDraw> draws;
    std::vector<glm::mat4> matrices;
    void Clear();
};

// Gathers what the camera draws this frame. Items point into the renderers, materials and the
// frame queue, which must stay unchanged until the list has been drawn.
void BuildDrawList(const Camera& camera, const PipelineSettings& settings, DrawList& out);

}  // namespace Engine::Render
