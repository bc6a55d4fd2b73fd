/*
 * Owns SDL's video system, a window and its OpenGL ES context, made in that order and released in
 * reverse by Close. A failure during construction goes through FailAndClose, because a constructor
 * that throws never gets its destructor run. Reading pixels and presenting work on the context, so
 * it has to be current on the calling thread.
 */
#include "Engine/App/Window.h"

#include <SDL.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "Engine/Core/Platform.h"

namespace Engine {
namespace {

bool IsPhone() { return Platform::Kind() != PlatformKind::Other; }

}  // namespace

Window::Window(const WindowOptions& options) {
    if (options.headless) {
        // Overrides the environment too; undone when the window goes.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
        forcedDriver_ = true;
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) FailAndClose("Couldn't start the video system");
    videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    // Asks for the driver that is really running, so one chosen through the environment counts as
    // headless too.
    headless_ = driver != nullptr && std::strcmp(driver, "offscreen") == 0;

    // The attributes must be set before the window is created, as SDL picks its pixel format from
    // them. The reset clears whatever an earlier window left behind.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (IsPhone()) {
        flags |= SDL_WINDOW_FULLSCREEN;
    } else {
        if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
        // This mode keeps the desktop's resolution and does not switch the display's video mode.
        if (options.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(1, options.width), std::max(1, options.height), flags);
    if (window_ == nullptr) FailAndClose("Couldn't create the window");
    context_ = SDL_GL_CreateContext(window_);
    if (context_ == nullptr) FailAndClose("Couldn't create the OpenGL ES 3.0 context");
}

Window::~Window() { Close(); }

void Window::FailAndClose(const std::string& what) {
    // Copied before Close, whose own SDL calls may replace the error text.
    const std::string reason = SDL_GetError();
    Close();
    throw std::runtime_error(what + ": " + reason);
}

// Copes with a half-built window: each step runs only if its part was made. Clearing the members
// afterwards makes a second call do nothing.
void Window::Close() {
    if (context_ != nullptr) {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (forcedDriver_) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    context_ = nullptr;
    window_ = nullptr;
    videoStarted_ = forcedDriver_ = false;
}

int Window::Width() const {
    int w = 0;
    SDL_GL_GetDrawableSize(window_, &w, nullptr);
    return w;
}

int Window::Height() const {
    int h = 0;
    SDL_GL_GetDrawableSize(window_, nullptr, &h);
    return h;
}

bool Window::FullScreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

bool Window::SetFullScreen(bool fullScreen) {
    // Nothing is switched on a phone: asking for full screen succeeds, asking to leave it fails.
    if (IsPhone()) return fullScreen;
    return SDL_SetWindowFullscreen(window_, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

bool Window::SetSwapInterval(int interval) { return SDL_GL_SetSwapInterval(interval) == 0; }

void Window::MakeCurrent() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        throw std::runtime_error(std::string("Couldn't make the OpenGL ES context current: ") + SDL_GetError());
}

void Window::Present() { SDL_GL_SwapWindow(window_); }

RgbaImage Window::ReadPixels() const {
    GLint previous = 0;
    // Reads from framebuffer 0, then puts the caller's read binding back, so a capture in the
    // middle of rendering doesn't redirect later reads.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    RgbaImage image = ReadFramebuffer(Width(), Height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    return image;
}

RgbaImage ReadFramebuffer(int width, int height) {
    RgbaImage image;
    image.width = std::max(0, width);
    image.height = std::max(0, height);
    const size_t row = static_cast<size_t>(image.width) * 4;
    image.pixels.resize(row * static_cast<size_t>(image.height));
    // An empty size returns before any GL call is made.
    if (image.pixels.empty()) return image;
    GLint packAlignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    // The buffer has no gaps between rows. With an alignment of 8, a row of 3 pixels (12 bytes)
    // would be padded to 16 and the read would run past the end.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, image.pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    // GL rows start at the bottom.
    for (int top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
        // Swaps rows from the outside in, without a second buffer. With 5 rows, 0 and 4 change
        // places, then 1 and 3, and row 2 stays.
        auto a = image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(top) * row);
        auto b = image.pixels.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(bottom) * row);
        std::swap_ranges(a, a + static_cast<std::ptrdiff_t>(row), b);
    }
    return image;
}

}  // namespace Engine
