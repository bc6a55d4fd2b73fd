#pragma once
// The clipboard text fields copy to and paste from: the system's once the screen glue installs
// it (PanelHost::Install), a process-local one until then, which is what headless tests use.
// Main thread only.
#include <functional>
#include <string>
#include <string_view>

namespace Engine::Ui::Clipboard {

std::string Text();
void SetText(std::string_view text);

// Replaces where the text goes; empty functions restore the process-local clipboard.
void Install(std::function<std::string()> read, std::function<void(std::string_view)> write);

}  // namespace Engine::Ui::Clipboard
