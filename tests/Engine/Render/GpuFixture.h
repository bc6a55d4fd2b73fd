#pragma once
// A hidden window with an OpenGL ES 3.0 context for the whole suite, and a camera rendering
// into a small off-screen target for each test, whose picture the test probes.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "Engine/App/Window.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Globals.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Render/RenderTexture.h"
#include "SceneFixture.h"

namespace Engine::Render::Testing {

class GpuFixture : public SceneFixture {
protected:
    static constexpr int Size = 64;

    static void SetUpTestSuite() {
        WindowOptions options;
        options.headless = true;
        options.width = Size;
        options.height = Size;
        window = std::make_unique<Window>(options);
        window->MakeCurrent();
    }
    static void TearDownTestSuite() {
        Renderer::ReleaseGpuResources();
        window.reset();
    }

    GpuFixture() {
        Pipeline::Settings() = PipelineSettings{};
        camera = &Add<Camera>("Camera", {0, 0, -10});
        camera->target = RenderTexture::Create(Size, Size);
        camera->orthographic = true;
        camera->orthographicSize = 2;
        camera->background = {0, 0, 0, 1};
    }

    RgbaImage Render() {
        Renderer::RenderFrame();
        return Renderer::Capture(*camera);
    }

    // The pixel at x from the left and y from the bottom, as screen points count.
    static std::array<int, 4> At(const RgbaImage& image, int x, int y) {
        const auto p = image.Pixel(x, image.height - 1 - y);
        return {p[0], p[1], p[2], p[3]};
    }

    static ::testing::AssertionResult Near(const std::array<int, 4>& actual, std::array<int, 3> expected, int tolerance = 2) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(actual[static_cast<size_t>(c)] - expected[static_cast<size_t>(c)]) > tolerance)
                return ::testing::AssertionFailure() << "pixel (" << actual[0] << ", " << actual[1] << ", " << actual[2]
                                                     << ") is not within " << tolerance << " of (" << expected[0] << ", "
                                                     << expected[1] << ", " << expected[2] << ")";
        return ::testing::AssertionSuccess();
    }

    static inline std::unique_ptr<Window> window;
    Camera* camera = nullptr;
};

}  // namespace Engine::Render::Testing
