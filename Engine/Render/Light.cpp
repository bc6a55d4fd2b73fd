/*
 * Tracks enabled directional lights in the order they were enabled, and holds one ambient setting
 * for the process.
 */
#include "Engine/Render/Light.h"

#include <algorithm>

#include "Engine/Scene/Transform.h"

namespace Engine::Render {
namespace {

AmbientLight ambient;

std::vector<DirectionalLight*>& Lights() {
    static std::vector<DirectionalLight*> lights;
    return lights;
}

}  // namespace

void DirectionalLight::OnEnable() { Lights().push_back(this); }

void DirectionalLight::OnDisable() { std::erase(Lights(), this); }

glm::quat DirectionalLight::Rotation() const { return GetTransform().Rotation(); }

// When the front light is disabled the next takes over; a light enabled again joins at the back.
DirectionalLight* DirectionalLight::Sun() { return Lights().empty() ? nullptr : Lights().front(); }

const AmbientLight& Lighting::Ambient() { return ambient; }

void Lighting::SetAmbient(const AmbientLight& value) { ambient = value; }

}  // namespace Engine::Render
