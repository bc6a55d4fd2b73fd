/*
 * Sends clipboard text through an installed pair of functions, or through a string in this process
 * when there is none.
 */
#include "Engine/Ui/Clipboard.h"

namespace Engine::Ui::Clipboard {
namespace {

struct State {
    std::function<std::string()> read;
    std::function<void(std::string_view)> write;
    std::string local;
};

State& Current() {
    static State state;
    return state;
}

}  // namespace

std::string Text() {
    State& s = Current();
    return s.read ? s.read() : s.local;
}

void SetText(std::string_view text) {
    State& s = Current();
    if (s.write) s.write(text);
    else s.local = std::string(text);
}

void Install(std::function<std::string()> read, std::function<void(std::string_view)> write) {
    State& s = Current();
    // Both or neither: with only one installed, copying and pasting would use different stores.
    if (read && write) {
        s.read = std::move(read);
        s.write = std::move(write);
    } else {
        s.read = nullptr;
        s.write = nullptr;
    }
}

}  // namespace Engine::Ui::Clipboard
