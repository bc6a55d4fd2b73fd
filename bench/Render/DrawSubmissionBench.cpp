// Draw submission on the CPU for a city-sized frame: 5,000 instanced scenery props in runs of at
// most 1023 plus 600 mesh renderers, queued, culled, split into passes and sorted for one camera.
#include <benchmark/benchmark.h>

#include <vector>

#include "Engine/Render/Camera.h"
#include "Engine/Render/DrawList.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Scene/SceneManager.h"

namespace {

using namespace Engine;
using namespace Engine::Render;

// Measures the CPU work of turning a populated scene into a sorted draw list, without drawing it.
// The scene is built once with a camera, a light and 600 building renderers, which stay in place,
// while the instanced props are queued anew each iteration. The list is then built for the camera
// and the frame's queue emptied, in that order, because the list is made from what was queued.
std::shared_ptr<Mesh> Box() {
    auto mesh = Mesh::Create("Box");
    mesh->SetVertices({{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, {-0.5f, 1, 0.5f}});
    // Two triangles forming one sloping quad; its corners still span a box one unit wide, high and
    // deep.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateBounds();
    return mesh;
}

// Fills the active scene on construction and unloads all scenes on destruction, so two of these
// should not live at once. The camera pointer refers to a component of a scene object and is not
// owned here.
class City {
public:
    City() {
        Object& eye = SceneManager::ActiveScene().CreateObject("Camera");
        eye.GetTransform().SetEulerAngles({50, 45, 0});
        // The rotation must be set first, since Forward() depends on it. Stepping back 30 units
        // along the view direction leaves the camera looking at (20, 0, 20).
        eye.GetTransform().SetPosition(glm::vec3(20, 0, 20) - eye.GetTransform().Forward() * 30.0f);
        camera = &eye.AddComponent<Camera>();
        camera->target = RenderTexture::Create(1280, 720);
        camera->orthographic = true;
        camera->orthographicSize = 12;
        SceneManager::ActiveScene().CreateObject("Sun").AddComponent<DirectionalLight>().GetTransform().SetEulerAngles({50, -30, 0});

        const auto shader = Shader::Find("Fernvale/Toon");
        for (int m = 0; m < 8; ++m) buildings.push_back(Material::Create(shader, "Building"));
        props = Material::Create(shader, "Props");
        props->SetInstancingEnabled(true);
        mesh = Box();
        for (int i = 0; i < 600; ++i) {
            Object& object = SceneManager::ActiveScene().CreateObject("Building");
            object.GetTransform().SetPosition({static_cast<float>(i % 25) * 1.6f, 0, static_cast<float>(i / 25) * 1.6f});
            auto& renderer = object.AddComponent<MeshRenderer>();
            renderer.mesh = mesh;
            // The eight materials are dealt out in turn, so building 9 gets material 1 and
            // neighbours differ in material.
            renderer.materials = {buildings[static_cast<size_t>(i) % buildings.size()]};
            renderer.properties.SetFloat("_Saturation", 1.0f);
        }
        for (int i = 0; i < 5000; ++i)
            matrices.push_back(Trs({static_cast<float>(i % 70) * 0.6f, 0, static_cast<float>(i / 70) * 0.6f},
                                   glm::quat(1, 0, 0, 0), glm::vec3(0.4f)));
        block.SetFloat("_Sway", 1.0f);
        block.SetFloat("_FvFoliage", 1.0f);
    }
    ~City() { SceneManager::UnloadAll(); }

    void Submit() {
        RenderParams params;
        params.material = props;
        params.camera = camera;
        params.properties = &block;
        params.worldBounds = Bounds::FromMinMax({0, 0, 0}, {42, 4, 42});
        // With runs of 1023, the 5,000 matrices make four full runs and a last one of 908. The
        // minimum keeps that last span inside the vector.
        for (size_t start = 0; start < matrices.size(); start += Graphics::MaxInstances) {
            const size_t count = std::min<size_t>(Graphics::MaxInstances, matrices.size() - start);
            Graphics::DrawMeshInstanced(params, mesh, 0, std::span(matrices).subspan(start, count));
        }
    }

    Camera* camera = nullptr;
    std::vector<std::shared_ptr<Material>> buildings;
    std::shared_ptr<Material> props;
    std::shared_ptr<Mesh> mesh;
    std::vector<glm::mat4> matrices;
    MaterialPropertyBlock block;
};

void BM_DrawSubmission(benchmark::State& state) {
    City city;
    DrawList list;
    for (auto _ : state) {
        city.Submit();
        BuildDrawList(*city.camera, Pipeline::Settings(), list);
        benchmark::DoNotOptimize(list.opaque.data());
        // Without this the props of each iteration would pile up in the queue and later iterations
        // would measure ever larger frames.
        DrawQueue::Frame().Clear();
    }
    // The counters describe the list left by the last iteration.
    state.counters["opaque"] = static_cast<double>(list.opaque.size());
    state.counters["casters"] = static_cast<double>(list.casters.size());
}
BENCHMARK(BM_DrawSubmission)->Unit(benchmark::kMicrosecond);

}  // namespace
