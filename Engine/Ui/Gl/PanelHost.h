#pragma once
// A panel on screen: the component owns a Panel and joins it to the frame. Before the game's
// Updates it hands the window's input to every enabled host's panel (PanelInput, topmost sort
// order first) and keeps the platform's text input on while a text field has focus; after them
// (LateUpdate) it runs the panel's Update, on the window's size unless it draws into a texture;
// in the frame's panel hook it draws the panels, lowest sort order first, over the 3D picture.
// Panels that draw into a texture get no window input, and update as they are drawn. Awake installs the system clipboard for
// text fields.
#include <memory>

#include "Engine/Scene/Component.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Render {
class RenderTexture;
}

namespace Engine::Ui::Gl {

class PanelHost : public Component {
public:
    static constexpr int ExecutionOrder = -1000;

    PanelHost();
    ~PanelHost() override;

    Ui::Panel& GetPanel() { return *panel_; }

    int SortOrder() const { return sortOrder_; }
    void SetSortOrder(int order) { sortOrder_ = order; }

    // Draws into the texture (its size is the panel's) instead of the window; null for the window.
    void SetTargetTexture(std::shared_ptr<Render::RenderTexture> texture) { texture_ = std::move(texture); }
    const std::shared_ptr<Render::RenderTexture>& TargetTexture() const { return texture_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;

private:
    std::unique_ptr<Ui::Panel> panel_;
    std::shared_ptr<Render::RenderTexture> texture_;
    int sortOrder_ = 0;
};

}  // namespace Engine::Ui::Gl
