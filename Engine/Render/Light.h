#pragma once
// The sun: a directional light component (its object's rotation aims it) with one shadow map, and
// the scene's three-colour ambient light.
#include <vector>

#include "Engine/Render/Math.h"
#include "Engine/Scene/Component.h"

namespace Engine::Render {

class DirectionalLight : public Component {
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    float shadowStrength = 1;  // 0 none, 1 black
    bool shadows = true;

    glm::quat Rotation() const;
    // The direction the light shines along.
    glm::vec3 Direction() const { return Rotation() * glm::vec3(0, 0, 1); }

    // The first enabled light on an active object, which the renderer lights and shadows with.
    static DirectionalLight* Sun();

protected:
    void OnEnable() override;
    void OnDisable() override;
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
