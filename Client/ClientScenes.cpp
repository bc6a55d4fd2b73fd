#include "Client/ClientScenes.h"

#include "Client/FramePacer.h"
#include "Client/Session/GameRoot.h"
#include "Client/UI/Menu/MainMenuRoot.h"
#include "Engine/Scene/SceneManager.h"

namespace Fernvale::Client {
namespace {

void BuildMainMenu(Engine::Scene& scene) { scene.CreateObject("MainMenu").AddComponent<UI::MainMenuRoot>(); }

// The frame pacer first of every frame, then the city session; the world view and the city's
// interface join them as they come.
void BuildWorld(Engine::Scene& scene) {
    scene.CreateObject("FramePacer").AddComponent<FramePacer>();
    scene.CreateObject("GameRoot").AddComponent<GameRoot>();
}

}  // namespace

void RegisterClientScenes() {
    Engine::SceneManager::Register(MainMenuSceneName, &BuildMainMenu);
    Engine::SceneManager::Register(WorldSceneName, &BuildWorld);
}

}  // namespace Fernvale::Client
