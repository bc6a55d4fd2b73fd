/*
 * Joins each panel to the frame through one set of state shared by all hosts: the enabled list,
 * the input router and the draw hook's subscription. Hosts enter and leave that state in OnEnable
 * and OnDisable; in between, Update routes input, LateUpdate updates window panels, and DrawAll
 * paints the list. Draw order and input order come from the same sort, read in opposite
 * directions.
 */
#include "Engine/Ui/Gl/PanelHost.h"

#include <algorithm>
#include <vector>

#include "Engine/App/Application.h"
#include "Engine/App/FrameHooks.h"
#include "Engine/App/Screen.h"
#include "Engine/Input/Input.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Ui/Clipboard.h"
#include "Engine/Ui/Gl/PanelInput.h"
#include "Engine/Ui/Gl/PanelRenderer.h"

namespace Engine::Ui::Gl {
namespace {

struct Hosts {
    std::vector<PanelHost*> enabled;
    PanelInput input;
    int64_t fedFrame = -1;
    SubscriptionId drawing = 0;
};

Hosts& Shared() {
    static Hosts hosts;
    return hosts;
}

// The enabled hosts by sort order, lowest first; equal orders keep the order they were enabled in.
std::vector<PanelHost*> Sorted() {
    std::vector<PanelHost*> list = Shared().enabled;
    std::stable_sort(list.begin(), list.end(), [](PanelHost* a, PanelHost* b) { return a->SortOrder() < b->SortOrder(); });
    return list;
}

void DrawAll() {
    for (PanelHost* host : Sorted()) {
        if (host->TargetTexture()) RenderToTexture(host->GetPanel(), *host->TargetTexture());
        else DrawPanel(host->GetPanel());
    }
}

}  // namespace

PanelHost::PanelHost() : panel_(std::make_unique<Ui::Panel>()) {}

// The shared list and the input router hold raw pointers, so both must drop this host before
// panel_ is destroyed, which happens after this body.
PanelHost::~PanelHost() {
    std::erase(Shared().enabled, this);
    Shared().input.Forget(*panel_);
}

void PanelHost::Awake() {
    Clipboard::Install([] { return Application::ClipboardText(); },
                       [](std::string_view text) { Application::SetClipboardText(text); });
}

void PanelHost::OnEnable() {
    Hosts& hosts = Shared();
    hosts.enabled.push_back(this);
    // One subscription serves all hosts; 0 means none is held, so a second host does not make the
    // panels draw twice.
    if (hosts.drawing == 0) hosts.drawing = FrameHooks::RenderPanels().Subscribe(DrawAll);
}

void PanelHost::OnDisable() {
    Hosts& hosts = Shared();
    std::erase(hosts.enabled, this);
    hosts.input.Forget(*panel_);
    if (hosts.enabled.empty() && hosts.drawing != 0) {
        FrameHooks::RenderPanels().Unsubscribe(hosts.drawing);
        hosts.drawing = 0;
        // No host is left whose Update would switch this off.
        Input::Current().SetTextInputActive(false);
    }
}

void PanelHost::Update() {
    // The first host to update in a frame feeds them all, so the stack is seen as a whole.
    Hosts& hosts = Shared();
    if (hosts.fedFrame == FrameTime::FrameCount()) return;
    hosts.fedFrame = FrameTime::FrameCount();
    std::vector<Ui::Panel*> panels;
    const std::vector<PanelHost*> sorted = Sorted();
    // Reversed, so the panel drawn last gets input first: orders 0, 5, 9 are fed as 9, 5, 0.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
        if (!(*it)->TargetTexture()) panels.push_back(&(*it)->GetPanel());
    hosts.input.Feed(panels, Input::Current());
    Input::Current().SetTextInputActive(PanelInput::WantsText(panels));
}

void PanelHost::LateUpdate() {
    if (texture_) return;  // RenderToTexture sizes and updates it as it draws
    panel_->SetPixelSize({float(Screen::Width()), float(Screen::Height())});
    panel_->Update();
}

}  // namespace Engine::Ui::Gl
