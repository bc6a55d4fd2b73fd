/*
 * Holds the application-wide settings and the calls into the desktop. Setters mostly just record
 * values in one shared AppState, which the frame loop reads or applies later; clipboard and
 * browser calls go to SDL at once. The state has no lock, so it belongs to the main thread.
 */
#include "Engine/App/Application.h"

#include <SDL.h>

#include <algorithm>
#include <memory>

#include "Engine/App/AppState.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/Utf8.h"
#include "Engine/Scene/FrameTime.h"

namespace Engine {
namespace detail {

AppState& App() {
    // Built on first use, so it can be reached before an App exists.
    static AppState state;
    return state;
}

}  // namespace detail

namespace {

// http or https, "://", a host, and nothing a shell or the browser could read as more than one
// address (white space and control characters).
bool IsWebAddress(std::string_view url) {
    if (std::any_of(url.begin(), url.end(), [](char c) {
            // Without the cast, bytes of 0x80 and up could be negative and pass for control
            // characters.
            const auto byte = static_cast<unsigned char>(c);
            return byte <= 0x20 || byte == 0x7f;
        }))
        return false;
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos) return false;
    const std::string_view scheme = url.substr(0, colon);
    if (!Utf8::EqualsIgnoreCaseAscii(scheme, "http") && !Utf8::EqualsIgnoreCaseAscii(scheme, "https")) return false;
    const std::string_view rest = url.substr(colon + 3);
    // A slash right after "://" means the host is empty.
    return !rest.empty() && rest.front() != '/';
}

}  // namespace

namespace Application {

int TargetFrameRate() { return detail::App().targetFrameRate; }
void SetTargetFrameRate(int framesPerSecond) { detail::App().targetFrameRate = framesPerSecond; }

int VSyncCount() { return detail::App().vsyncCount; }
void SetVSyncCount(int count) {
    auto& app = detail::App();
    count = std::max(0, count);
    // An unchanged count leaves the flag alone, so the loop does not set the swap interval again.
    if (count == app.vsyncCount) return;
    app.vsyncCount = count;
    app.vsyncChanged = true;
}

int RenderInterval() { return detail::App().renderInterval; }
// At least 1, because WillRenderThisFrame divides by it; an interval of 3 renders frames 0, 3, 6
// and so on.
void SetRenderInterval(int interval) { detail::App().renderInterval = std::max(1, interval); }
bool WillRenderThisFrame() { return FrameTime::FrameCount() % RenderInterval() == 0; }

bool HasFocus() { return detail::App().hasFocus; }

void Quit() { detail::App().quitRequested = true; }
bool QuitRequested() { return detail::App().quitRequested; }

std::string ClipboardText() {
    // SDL's clipboard belongs to its video subsystem, so without that there is no text to return.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
    // SDL allocates the text and leaves freeing it to the caller.
    std::unique_ptr<char, void (*)(void*)> text(SDL_GetClipboardText(), SDL_free);
    return text ? std::string(text.get()) : std::string();
}

bool SetClipboardText(std::string_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
    // The view may lack a terminating zero, so it is copied into a string first.
    return SDL_SetClipboardText(std::string(text).c_str()) == 0;
}

bool OpenUrl(std::string_view url) {
    if (!IsWebAddress(url)) {
        Log::Warning("Refused to open an address that is not a plain http or https address.");
        return false;
    }
    if (SDL_OpenURL(std::string(url).c_str()) != 0) {
        Log::Warning(std::string("Couldn't open the address in the browser: ") + SDL_GetError());
        return false;
    }
    return true;
}

Task<RgbaImage> CaptureFrameAsync() {
    Promise<RgbaImage> capture;
    // The stored promise and the returned task share one result, which the loop fills after
    // drawing the next rendered frame, or fails when the App is destroyed first.
    detail::App().captures.push_back(capture);
    return capture.GetTask();
}

}  // namespace Application
}  // namespace Engine
