#pragma once
// The running application: frame rate, vertical sync and render interval as the loop applies
// them, focus, quitting, the clipboard, the system browser and frame capture. Main thread only.
#include <string>
#include <string_view>

#include "Engine/App/RgbaImage.h"
#include "Engine/Async/Task.h"

namespace Engine::Application {

// Frames per second the loop holds; 0 or less runs as fast as it can. 60 until set.
int TargetFrameRate();
void SetTargetFrameRate(int framesPerSecond);
// 0 presents at once, n waits for every n-th vertical blank; applied at the next frame. 1 until set.
int VSyncCount();
void SetVSyncCount(int count);
// Render every n-th frame (at least 1); the other frames update without drawing or presenting.
int RenderInterval();
void SetRenderInterval(int interval);
bool WillRenderThisFrame();

// Whether the window has the keyboard and pointer focus.
bool HasFocus();

// Ends the loop after the current frame.
void Quit();
bool QuitRequested();

// The clipboard's text, empty when it holds none or there is no window.
std::string ClipboardText();
bool SetClipboardText(std::string_view text);

// Opens an http or https address in the system browser. Any other address is refused (false,
// with a warning), so data from outside can never start another program or open a local file.
bool OpenUrl(std::string_view url);

// The next frame that renders, as drawn just before it is presented. Fails with OperationCanceled
// when the application ends first.
Task<RgbaImage> CaptureFrameAsync();

}  // namespace Engine::Application
