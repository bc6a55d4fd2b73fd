#pragma once
// The sun: one directional light with one shadow map, and the scene's three-colour ambient light.
#include <vector>

#include "Engine/Render/Math.h"

namespace Engine::Render {

class DirectionalLight {
public:
    DirectionalLight();
    ~DirectionalLight();
    DirectionalLight(const DirectionalLight&) = delete;
    DirectionalLight& operator=(const DirectionalLight&) = delete;

    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float shadowStrength = 1;  // 0 none, 1 black
    bool shadows = true;
    bool enabled = true;

    // The direction the light shines along.
    glm::vec3 Direction() const { return rotation * glm::vec3(0, 0, 1); }

    // The first enabled light, which the renderer lights and shadows with.
    static DirectionalLight* Sun();

private:
    static std::vector<DirectionalLight*>& Lights();
};

struct AmbientLight {
    Color sky{0.5f, 0.5f, 0.5f, 1};
    Color equator{0.5f, 0.5f, 0.5f, 1};
    Color ground{0.5f, 0.5f, 0.5f, 1};
};

namespace Lighting {
const AmbientLight& Ambient();
void SetAmbient(const AmbientLight& ambient);
}  // namespace Lighting

}  // namespace Engine::Render
