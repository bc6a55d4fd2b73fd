#pragma once
// Internal to Engine/App: what the public calls record and the loop applies.
#include <vector>

#include "Engine/App/RgbaImage.h"
#include "Engine/Async/Task.h"

namespace Engine::detail {

struct AppState {
    int targetFrameRate = 60;
    int vsyncCount = 1;
    bool vsyncChanged = true;
    int renderInterval = 1;
    bool hasFocus = true;
    bool quitRequested = false;
    std::vector<Promise<RgbaImage>> captures;
};

AppState& App();

}  // namespace Engine::detail
