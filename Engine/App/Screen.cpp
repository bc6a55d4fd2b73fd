/*
 * Keeps the last reported screen state and, apart from it, a pending full-screen request.
 */
#include "Engine/App/Screen.h"

#include <utility>

namespace Engine::Screen {
namespace {

// Main thread only.
ScreenState state;
// Empty means that no switch is pending; false is a real request to leave full screen.
std::optional<bool> fullScreenRequest;

}  // namespace

int Width() { return state.width; }
int Height() { return state.height; }
float Dpi() { return state.dpi; }
PixelRect SafeArea() { return state.safeArea; }
RefreshRate CurrentRefreshRate() { return state.refreshRate; }
// A pending request counts as the answer until it is taken.
bool FullScreen() { return fullScreenRequest.value_or(state.fullScreen); }
void SetFullScreen(bool fullScreen) { fullScreenRequest = fullScreen; }
void Report(const ScreenState& reported) { state = reported; }
std::optional<bool> TakeFullScreenRequest() { return std::exchange(fullScreenRequest, std::nullopt); }

}  // namespace Engine::Screen
