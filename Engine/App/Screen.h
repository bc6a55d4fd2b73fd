#pragma once
// The screen as the game sees it: the window's drawable size in pixels, dots per inch, the safe
// area and the display's refresh rate. The window reports it at the start of every frame; tests
// report their own.
#include <cstdint>
#include <optional>

#include "Engine/Input/PixelRect.h"

namespace Engine {

// A refresh rate as a ratio; 0 when the display does not tell.
struct RefreshRate {
    uint32_t numerator = 0;
    uint32_t denominator = 1;
    friend bool operator==(const RefreshRate&, const RefreshRate&) = default;
};

struct ScreenState {
    int width = 0;
    int height = 0;
    float dpi = 0;        // 0 when the platform does not tell
    PixelRect safeArea;   // the part no notch or rounded corner covers; the whole screen on desktops
    RefreshRate refreshRate;
    bool fullScreen = false;
};

namespace Screen {

int Width();
int Height();
float Dpi();
PixelRect SafeArea();
RefreshRate CurrentRefreshRate();
bool FullScreen();
// Switches at the next frame (desktop only; phones are always full screen).
void SetFullScreen(bool fullScreen);

void Report(const ScreenState& state);
// The switch asked for since the last call, if any (the application's loop applies it).
std::optional<bool> TakeFullScreenRequest();

}  // namespace Screen

}  // namespace Engine
