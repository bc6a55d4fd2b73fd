/*
 * Checks the offscreen window against a real OpenGL ES context: its size and version, the pixels
 * it reads back, and the PNG made from them. The drawing tests build a small window, paint two
 * coloured halves through plain GL calls and compare single pixels, so a flipped or shifted read
 * changes the colours found. GL calls need a current context, so a Window is made before any of
 * them.
 */
#include <gtest/gtest.h>

#include <GLES3/gl3.h>
#include <stb_image.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Engine/App/Window.h"
#include "Engine/Core/Log.h"

namespace {

namespace fs = std::filesystem;
using Engine::RgbaImage;
using Engine::Window;
using Engine::WindowOptions;
using Pixel = std::array<uint8_t, 4>;

// The pixel coordinates and sizes written out in the tests below depend on this 64 by 48 size, so
// they must change together.
WindowOptions Small() {
    WindowOptions options;
    options.title = "Window test";
    options.width = 64;
    options.height = 48;
    options.headless = true;
    return options;
}

// Clears the upper half red and the lower half blue, so a flipped read shows at once.
void PaintHalves(int width, int height) {
    // glClear ignores the viewport but obeys the scissor box, which is what limits each clear to
    // its half.
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom, so the box starting at height / 2 is the upper half; it also
    // takes the extra row of an odd height.
    glScissor(0, height / 2, width, height - height / 2);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 0, width, height / 2);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

constexpr Pixel Red{255, 0, 0, 255};
constexpr Pixel Blue{0, 0, 255, 255};

TEST(WindowTest, HeadlessWindowHasAnEs3ContextOfTheRequestedSize) {
    Window window(Small());
    EXPECT_TRUE(window.IsHeadless());
    EXPECT_EQ(window.Width(), 64);
    EXPECT_EQ(window.Height(), 48);
    const std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(version.rfind("OpenGL ES 3", 0), 0u) << version;
    EXPECT_TRUE(window.SetSwapInterval(0));
}

TEST(WindowTest, ReadPixelsGivesTheBackBufferTopRowFirst) {
    Window window(Small());
    PaintHalves(window.Width(), window.Height());
    const RgbaImage image = window.ReadPixels();
    ASSERT_EQ(image.width, 64);
    ASSERT_EQ(image.height, 48);
    ASSERT_EQ(image.pixels.size(), 64u * 48u * 4u);
    EXPECT_EQ(image.Pixel(0, 0), Red);
    // With 48 rows the colours meet between rows 23 and 24, counted from the top; checking both
    // sides catches a read that is off by one row.
    EXPECT_EQ(image.Pixel(63, 23), Red);
    EXPECT_EQ(image.Pixel(0, 24), Blue);
    EXPECT_EQ(image.Pixel(63, 47), Blue);
    EXPECT_THROW(image.Pixel(64, 0), std::out_of_range);
    EXPECT_THROW(image.Pixel(0, -1), std::out_of_range);
}

TEST(WindowTest, ReadPixelsLeavesTheBoundRenderTargetBound) {
    Window window(Small());
    GLuint target = 0;
    glGenFramebuffers(1, &target);
    // GL_FRAMEBUFFER binds the draw and the read target together; the read binding is the one
    // checked after ReadPixels.
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    window.ReadPixels();
    GLint bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &target);
}

TEST(WindowTest, CapturedFrameRoundTripsThroughPng) {
    Window window(Small());
    PaintHalves(window.Width(), window.Height());
    const RgbaImage image = window.ReadPixels();
    const fs::path file = fs::temp_directory_path() / "fv-window-capture.png";
    ASSERT_TRUE(image.WritePng(file));

    int w = 0, h = 0, channels = 0;
    // Asking for 4 channels makes the decoded buffer RGBA whatever the file holds, so it can be
    // compared byte by byte.
    std::unique_ptr<stbi_uc, void (*)(void*)> loaded(stbi_load(file.string().c_str(), &w, &h, &channels, 4), stbi_image_free);
    fs::remove(file);
    ASSERT_NE(loaded, nullptr);
    // The sizes must match before the comparison, which reads as many bytes from the decoded
    // buffer as the captured image has.
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    EXPECT_TRUE(std::equal(image.pixels.begin(), image.pixels.end(), loaded.get()));
}

TEST(WindowTest, WritingAnEmptyImageFailsWithAWarning) {
    Engine::ScopedLogCapture log;
    EXPECT_FALSE(RgbaImage{}.WritePng(fs::temp_directory_path() / "fv-empty.png"));
    EXPECT_EQ(log.Count(Engine::LogLevel::Warning, "empty or malformed"), 1u);
}

TEST(WindowTest, WindowsCanBeMadeOneAfterAnother) {
    for (int i = 0; i < 3; ++i) {
        // Each window is destroyed at the end of its pass, before the next one is built.
        Window window(Small());
        PaintHalves(window.Width(), window.Height());
        EXPECT_EQ(window.ReadPixels().Pixel(10, 40), Blue);
        window.Present();
    }
}

}  // namespace
