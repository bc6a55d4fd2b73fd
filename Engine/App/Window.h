#pragma once
// The program's window and its OpenGL ES 3.0 context. With SDL's "offscreen" video driver
// (SDL_VIDEODRIVER=offscreen, or WindowOptions::headless) there is no visible window, only an EGL
// context with a back buffer, which is what tests and tools that write PNG files draw into.
// One window at a time; it lives on the thread that draws.
#include <string>

#include "Engine/App/RgbaImage.h"

struct SDL_Window;

namespace Engine {

struct WindowOptions {
    std::string title = "Fernvale";
    int width = 1280;  // in window units; the drawable may have more pixels on high-density screens
    int height = 720;
    bool resizable = true;  // desktop only: on phones the window always fills the screen
    bool fullScreen = false;
    bool headless = false;  // use the offscreen driver whatever SDL_VIDEODRIVER says
};

class Window {
public:
    // Throws std::runtime_error with SDL's reason when the window or the context cannot be made.
    explicit Window(const WindowOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Handle() const { return window_; }
    void* Context() const { return context_; }
    bool IsHeadless() const { return headless_; }

    // The drawable size in pixels.
    int Width() const;
    int Height() const;

    bool FullScreen() const;
    // Switches between a window and the desktop's full screen; false when the platform refuses.
    bool SetFullScreen(bool fullScreen);
    // 0 presents at once, 1 waits for each vertical blank; false when the driver refuses.
    bool SetSwapInterval(int interval);

    void MakeCurrent();
    // Shows the back buffer; its content is undefined afterwards.
    void Present();
    // The back buffer as drawn so far; call it before Present.
    RgbaImage ReadPixels() const;

private:
    [[noreturn]] void FailAndClose(const std::string& what);
    void Close();

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool headless_ = false;
    bool videoStarted_ = false;
    bool forcedDriver_ = false;
};

// Reads width x height pixels from the origin of the bound read framebuffer (the window's or a
// render target's), flipped so the top row comes first.
RgbaImage ReadFramebuffer(int width, int height);

}  // namespace Engine
