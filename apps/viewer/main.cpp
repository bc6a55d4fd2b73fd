// Renders a test scene of placeholder meshes under the toon look, in a window or headless.
//   fernvale-viewer [--headless] [--size WxH] [--frames N] [--capture FILE.png]
// With --capture the third frame (or the last of --frames) is written to the PNG file and the
// program ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Client/Rendering/CityLensRendering.h"
#include "Client/Rendering/FocusDim.h"
#include "Client/Rendering/PlaceholderMeshes.h"
#include "Client/Rendering/PlaceholderPalette.h"
#include "Engine/App/App.h"
#include "Engine/App/Application.h"
#include "Engine/Async/Async.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Globals.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Renderer.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace {

using namespace Engine;
using namespace Engine::Render;
namespace Rendering = Fernvale::Client::Rendering;

// Shows a small fixed village of placeholder meshes, lit and shaded with the toon settings, and
// can save one frame of it. The scene callback runs BuildScene, which sets the global shader
// values, places the objects, adds sun and camera, and ends with a Finish component that watches
// the frame count. That component quits at the limit or captures first. The main function installs
// the renderer before running the scene and unloads the scene before releasing GPU resources.
struct Options {
    bool headless = false;
    int width = 1280, height = 720;
    long frames = 0;  // 0: until the window closes
    std::string capture;
};

// The toon look at its tuning defaults.
void ApplyToonLook() {
    // These values are set globally instead of on the material, so BuildScene only has to give its
    // material a texture.
    Globals::SetVector("_ToonSteps", {0.55f, 0.01f, 0.28f, 0.01f});
    Globals::SetColor("_ToonShade1", {0.66f, 0.68f, 0.84f, 1});
    Globals::SetColor("_ToonShade2", {0.5f, 0.52f, 0.7f, 1});
    Globals::SetVector("_ToonLight", {0.95f, 0.45f, 0.42f, 0});
    Globals::SetVector("_ToonSpec", {0.985f, 0.004f, 0.12f, 0});
    Globals::SetVector("_ToonRim", {0.75f, 0.02f, 0.18f, 1});
    Globals::SetColor("_ToonRimColor", {1, 0.96f, 0.86f, 1});
    Globals::SetFloat("_ToonSaturation", 1);
    Globals::SetVector("_FvFocusLook", {0.68f, 0.55f, 0, 0});
    Globals::SetFloat("_ToonOutlineWidth", 1.6f);
    Globals::SetFloat("_ToonOutlineZoomScale", 1);
    Globals::SetColor("_ToonOutlineColor", {0.2f, 0.14f, 0.1f, 1});
    Globals::SetFloat("_ToonOutlineTint", 0.55f);
    Rendering::CityLensRendering::Reset();
    Rendering::FocusDim::Reset();
    Lighting::SetAmbient({{0.62f, 0.68f, 0.78f, 1}, {0.52f, 0.54f, 0.52f, 1}, {0.32f, 0.3f, 0.26f, 1}});
}

// Writes the frame after `frames` frames, then quits.
class Finish : public Component {
public:
    explicit Finish(Options options) : options_(std::move(options)) {}

protected:
    void Update() override {
        const long frame = static_cast<long>(FrameTime::FrameCount());
        // Without a limit this returns on every update, and the program runs until the window
        // closes. With a limit of 3 the first update to pass is the one at count 2.
        if (options_.frames <= 0 || frame + 1 < options_.frames) return;
        if (options_.capture.empty()) {
            Application::Quit();
        } else if (frame + 1 == options_.frames) {
            // Later updates may run while the capture is pending; they fail the equality test, so
            // just one capture is started.
            Spawn(SaveThenQuit(options_.capture), "Capturing the frame failed: ");
        }
    }

private:
    // The coroutine keeps its own copy of the file name across the wait, and being static it does
    // not touch the component after resuming. It quits whether or not the file could be written.
    static Task<void> SaveThenQuit(std::string file) {
        const RgbaImage image = co_await Application::CaptureFrameAsync();
        if (image.WritePng(file)) std::printf("Wrote %s\n", file.c_str());
        Application::Quit();
    }

    Options options_;
};

void BuildScene(Scene& scene, const Options& options) {
    ApplyToonLook();
    auto material = Material::Create(Shader::Find("Fernvale/Toon"), "Placeholder");
    material->SetTexture("_BaseMap", Rendering::PlaceholderPalette::CreateTexture());
    // Each call makes one object with its own transform, while the material is shared by all of
    // them. The default scale of 0.5 turns a mesh tile of one unit into half a unit in the scene.
    auto place = [&](const std::string& name, std::shared_ptr<Mesh> mesh, glm::vec3 at, float yaw = 0, float scale = 0.5f) {
        Object& object = scene.CreateObject(name);
        object.GetTransform().SetPosition(at);
        object.GetTransform().SetEulerAngles({0, yaw, 0});
        object.GetTransform().SetLocalScale(glm::vec3(scale));
        auto& renderer = object.AddComponent<MeshRenderer>();
        renderer.mesh = std::move(mesh);
        renderer.materials = {material};
    };
    // A ground slab of 16 x 16 tiles at half a unit each, houses, roads, trees and rocks on it.
    place("Ground", Rendering::PlaceholderMeshes::Road({16, 16}), {0, -0.035f, 0});
    const struct {
        const char* id;
        int w, h;
        glm::vec3 at;
    } houses[] = {{"house_01", 1, 1, {-1.5f, 0, -1.0f}}, {"bakery", 2, 1, {0.5f, 0, -1.5f}}, {"farm", 2, 2, {1.5f, 0, 1.0f}},
                  {"barn", 1, 2, {-1.0f, 0, 1.5f}},      {"well", 1, 1, {0.0f, 0, 0.5f}},      {"mill", 3, 2, {-2.5f, 0, 2.5f}}};
    for (const auto& house : houses) place(house.id, Rendering::PlaceholderMeshes::Building(house.id, {house.w, house.h}), house.at);
    // Five tiles half a unit apart, at x from -1.25 to 0.75, join into one strip.
    for (int i = 0; i < 5; ++i) place("Road", Rendering::PlaceholderMeshes::Road({1, 1}), {-0.25f + 0.5f * static_cast<float>(i) - 1.0f, 0, -0.25f});
    const auto tree = Rendering::PlaceholderMeshes::Tree();
    const auto rock = Rendering::PlaceholderMeshes::Rock();
    for (int i = 0; i < 12; ++i) {
        // Twelve steps of 0.52 radians come to 6.24, just short of a full turn, so the trees form
        // a ring. Turning each by another 37 degrees and cycling the scale through 0.8, 0.85, 0.9
        // and 0.95 hides that they share one mesh.
        const float a = static_cast<float>(i) * 0.52f;
        place("Tree", tree, {3.0f * std::cos(a), 0, 3.0f * std::sin(a) - 0.3f}, static_cast<float>(i * 37), 0.8f + 0.05f * static_cast<float>(i % 4));
    }
    place("Rock", rock, {2.4f, 0, -2.2f}, 20, 1.2f);
    place("Rock", rock, {-2.8f, 0, -2.0f}, 70, 0.9f);

    Object& sun = scene.CreateObject("Sun");
    sun.GetTransform().SetEulerAngles({50, -30, 0});
    auto& light = sun.AddComponent<DirectionalLight>();
    light.intensity = 1.2f;
    light.shadowStrength = 0.6f;

    // The city camera's angle: 50 degrees down, turned 45 degrees.
    Object& eye = scene.CreateObject("Camera");
    eye.GetTransform().SetEulerAngles({50, 45, 0});
    // The rotation must be set first, because the position is worked out from it: 20 units back
    // along the view direction, which leaves the origin in the centre of the picture.
    eye.GetTransform().SetPosition(-(eye.GetTransform().Forward() * 20.0f));
    auto& camera = eye.AddComponent<Camera>();
    camera.orthographic = true;
    camera.orthographicSize = 3.5f;
    camera.background = Color::FromBytes(164, 196, 220);
    camera.isMain = true;
    // The camera stands 20 units from the origin, so a shadow distance of 40 reaches past the
    // whole ground slab.
    Pipeline::Settings().shadowDistance = 40;
    Pipeline::Settings().msaaSampleCount = 4;

    scene.CreateObject("Finish").AddComponent<Finish>(options);
}

Options Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--headless") {
            // The size is read before the index moves on. "800x600" yields two numbers and is
            // consumed; "800" yields one, so the argument falls through to the usage message and
            // the half-read size is never used.
            options.headless = true;
        } else if (arg == "--size" && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &options.width, &options.height) == 2) {
            ++i;
        } else if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::strtol(argv[++i], nullptr, 10);
        } else if (arg == "--capture" && i + 1 < argc) {
            options.capture = argv[++i];
            // Order matters only for the default: a positive --frames given before is kept, and
            // one given after replaces the 3.
            if (options.frames <= 0) options.frames = 3;
        } else {
            std::fprintf(stderr, "usage: fernvale-viewer [--headless] [--size WxH] [--frames N] [--capture FILE.png]\n");
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = Parse(argc, argv);
    AppOptions app;
    app.window.title = "Fernvale viewer";
    app.window.width = options.width;
    app.window.height = options.height;
    app.window.headless = options.headless;
    app.audio = false;
    App application(app);
    // The renderer is installed once the App exists and before Run starts the scene that needs it.
    Renderer::Install();
    SceneManager::Register("Viewer", [options](Scene& scene) { BuildScene(scene, options); });
    application.Run("Viewer");
    // Scene objects hold the meshes, the material and its texture, so they go first, then the
    // renderer's own resources, all while the App is still alive.
    SceneManager::UnloadAll();
    Renderer::ReleaseGpuResources();
    return 0;
}
