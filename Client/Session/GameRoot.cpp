/*
 * Ties a shared city session to the scene's callbacks: Start hands it the scene's parts, Update
 * ticks it and OnDestroy ends it. The component is also the session's host, through which the
 * session finds optional components and reaches the main menu. Until the session is ready, OnGui
 * draws its status text with ImGui.
 */
#include "Client/Session/GameRoot.h"

#include <imgui.h>

#include <algorithm>

#include "Engine/App/Screen.h"
#include "Engine/Async/Async.h"
#include "Engine/Scene/SceneManager.h"

namespace Fernvale::Client {

// On a 1920x1080 screen the scale is 1.5 and the width 1920 / 1.5 - 32 = 1248, which OnGui draws
// 1872 pixels wide with 24 left free on either side. Screens under 720 high keep scale 1.
LoadingStatusLayout LoadingStatusLayout::ForScreen(int screenWidth, int screenHeight) {
    LoadingStatusLayout layout;
    layout.scale = std::max(1.0f, static_cast<float>(screenHeight) / 720.0f);
    layout.width = static_cast<float>(screenWidth) / layout.scale - 32.0f;
    return layout;
}

GameRoot::GameRoot(CitySession::Options options)
    : session_(std::make_shared<CitySession>(std::move(options))), Draft(session_->Draft) {}

GameRoot::~GameRoot() = default;

void GameRoot::Start() {
    CitySession::SceneParts parts;
    parts.connection = connection;
    parts.host = this;
    parts.terrain = terrain;
    parts.city = city;
    parts.rig = rig;
    session_->Start(std::move(parts));
}

void GameRoot::Update() { session_->Tick(); }

void GameRoot::OnGui() {
    if (session_->Ready()) return;
    const LoadingStatusLayout layout = LoadingStatusLayout::ForScreen(Engine::Screen::Width(), Engine::Screen::Height());
    const float s = layout.scale;
    // One label in the scaled rectangle: no frame, no padding, wrapped to its width.
    ImGui::SetNextWindowPos(ImVec2(layout.x * s, layout.y * s));
    // The layout's width is negative on a screen narrower than 32 scaled units, hence the clamp.
    ImGui::SetNextWindowSize(ImVec2(std::max(0.0f, layout.width) * s, layout.height * s));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
    if (ImGui::Begin("##loading-status", nullptr, flags)) {
        ImGui::SetWindowFontScale(s);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(session_->Status().c_str());
        ImGui::PopTextWrapPos();
    }
    // ImGui wants End after Begin even when Begin returns false, so it stays outside the if; the
    // two style pushes are likewise undone on both paths.
    ImGui::End();
    ImGui::PopStyleVar(2);
}

void GameRoot::OnDestroy() { session_->Destroy(); }

bool GameRoot::CanLoadMainMenu() { return Engine::SceneManager::CanLoad(MainMenuScene); }

void GameRoot::LoadMainMenu() { Engine::Spawn(Engine::SceneManager::LoadAsync(MainMenuScene), "Main menu load"); }

IFoliageCutaway* GameRoot::FoliageCutaway() { return GetComponent<IFoliageCutaway>(); }

IBuildingSmoke* GameRoot::BuildingSmoke() { return GetComponent<IBuildingSmoke>(); }

ICityLife* GameRoot::CityLife() { return GetComponent<ICityLife>(); }

}  // namespace Fernvale::Client
