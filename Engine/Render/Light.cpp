#include "Engine/Render/Light.h"

#include <algorithm>

namespace Engine::Render {
namespace {

AmbientLight ambient;

}  // namespace

std::vector<DirectionalLight*>& DirectionalLight::Lights() {
    static std::vector<DirectionalLight*> lights;
    return lights;
}

DirectionalLight::DirectionalLight() { Lights().push_back(this); }

DirectionalLight::~DirectionalLight() { std::erase(Lights(), this); }

DirectionalLight* DirectionalLight::Sun() {
    for (DirectionalLight* light : Lights())
        if (light->enabled) return light;
    return nullptr;
}

const AmbientLight& Lighting::Ambient() { return ambient; }

void Lighting::SetAmbient(const AmbientLight& value) { ambient = value; }

}  // namespace Engine::Render
