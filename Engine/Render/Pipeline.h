#pragma once
// Render-pipeline settings read at every frame, and what the last frame cost.
#include <cstdint>

namespace Engine::Render {

struct PipelineSettings {
    float shadowDistance = 50;  // world units from the camera that receive shadows; 0 turns them off
    int msaaSampleCount = 1;    // 1, 2, 4 or 8 (capped by the GPU)
    float renderScale = 1;      // 0.1 to 2: the size of the off-screen target against the camera's
    int shadowResolution = 2048;
};

struct FrameStats {
    int cameras = 0;
    int drawCalls = 0;           // every GL draw, shadow casters included
    int instancedDrawCalls = 0;  // of which instanced
    int shadowDrawCalls = 0;     // of which into the shadow map
    int shaderPassSwitches = 0;  // program changes between draws
    int64_t triangles = 0;
};

namespace Pipeline {
PipelineSettings& Settings();
}  // namespace Pipeline

}  // namespace Engine::Render
