/*
 * Builds draw lists from small scenes and checks which draws land among the opaque, transparent
 * and shadow-casting items, and in what order. Draws reach BuildDrawList by two ways: renderers
 * placed in the scene, and calls to Graphics that wait in the frame's queue. The tests inspect the
 * list itself, so the meshes and shaders matter just for their bounds, passes and queue.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Exceptions.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/DrawList.h"
#include "Engine/Render/RenderTexture.h"
#include "SceneFixture.h"
#include "TestShaders.h"

namespace {

using namespace Engine;
using namespace Engine::Render;

// A single triangle is enough: its corners reach from -0.5 to 0.5 on each axis, so the bounds are
// those of a full unit cube.
std::shared_ptr<Mesh> UnitCube() {
    auto mesh = Mesh::Create("Cube");
    mesh->SetVertices({{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}});
    mesh->SetTriangles({0, 1, 2});
    mesh->RecalculateBounds();
    return mesh;
}

class DrawListTest : public Testing::SceneFixture {
protected:
    DrawListTest() : camera(Add<Camera>("Camera", {0, 0, -10})), sun(Add<DirectionalLight>("Sun", {}, {90, 0, 0})) {
        camera.target = RenderTexture::Create(64, 64);
        sun.shadows = false;  // straight down, without shadows unless a test turns them on
    }
    // The frame queue outlives a test, so draws left in it would turn up in the next test's list.
    ~DrawListTest() override { DrawQueue::Frame().Clear(); }

    // The items point at matrices held elsewhere, such as a renderer's own, so the list must not
    // be used after its sources are gone.
    DrawList Build() {
        DrawList list;
        BuildDrawList(camera, settings, list);
        return list;
    }

    // Returns the renderer so a test can still change its layer, switches or shadow mode before
    // Build(). The material may be null; such a renderer yields no draws.
    MeshRenderer* Renderer(const glm::vec3& at, std::shared_ptr<Material> material) {
        auto& renderer = Add<MeshRenderer>("Renderer", at);
        renderer.mesh = mesh;
        renderer.materials = {std::move(material)};
        return &renderer;
    }

    // An item stores the index of its pass, so the light mode is looked up in the item's shader.
    // Each match adds 1.
    static int Count(const std::vector<DrawItem>& items, std::string_view lightMode) {
        int n = 0;
        for (const auto& item : items) n += item.shader->Passes()[static_cast<size_t>(item.pass)].LightMode() == lightMode;
        return n;
    }

    Camera& camera;
    DirectionalLight& sun;
    PipelineSettings settings;
    std::shared_ptr<Mesh> mesh = UnitCube();
    std::shared_ptr<Shader> shader = Testing::ThreePassShader();
    std::shared_ptr<Material> material = Material::Create(shader, "Body");
};

// One renderer passes. The others fail for one reason each: behind the camera, masked layer,
// rendering forced off, disabled, no material.
TEST_F(DrawListTest, RenderersAreCulledByViewLayerAndSwitches) {
    auto seen = Renderer({0, 0, 0}, material);
    Renderer({0, 0, -20}, material);
    auto otherLayer = Renderer({1, 0, 0}, material);
    otherLayer->layer = 5;
    // Clears bit 5 and leaves the rest set, so just layer 5 is hidden.
    camera.cullingMask = ~(1u << 5);
    auto off = Renderer({-1, 0, 0}, material);
    off->forceRenderingOff = true;
    auto disabled = Renderer({-1, 1, 0}, material);
    disabled->SetEnabled(false);
    Renderer({0, 1, 0}, nullptr);
    const DrawList list = Build();
    ASSERT_EQ(list.opaque.size(), 2u);  // forward and outline of the one seen renderer
    // Comparing addresses proves which renderer the item came from, and that its matrix was not
    // copied.
    EXPECT_EQ(list.opaque[0].matrices, &seen->LocalToWorld());
    EXPECT_TRUE(list.casters.empty());  // the sun casts no shadows here
}

// Of four renderers, the shadows-only one is missing from the view, which leaves 3 forward draws;
// the plain one has no outline, which leaves 2. Casters are all but the one with casting off, so
// 3.
TEST_F(DrawListTest, PassesSwitchPerMaterialAndShadowsOnlySkipsTheView) {
    sun.shadows = true;
    Renderer({0, 0, 0}, material);
    // A copy, because switching the pass off on the shared material would change the other
    // renderers too.
    auto plain = material->Copy("Plain");
    plain->SetShaderPassEnabled("Outline", false);
    Renderer({1, 0, 0}, plain);
    auto shadowOnly = Renderer({-1, 0, 0}, material);
    shadowOnly->shadowCasting = ShadowCasting::ShadowsOnly;
    auto noShadow = Renderer({0, 1, 0}, material);
    noShadow->shadowCasting = ShadowCasting::Off;
    const DrawList list = Build();
    EXPECT_EQ(Count(list.opaque, "Forward"), 3);
    EXPECT_EQ(Count(list.opaque, "Outline"), 2);
    EXPECT_EQ(list.casters.size(), 3u);
    EXPECT_TRUE(list.shadow.enabled);
    // Opaque draws come pass by pass, so one program serves each run.
    EXPECT_EQ(Count({list.opaque.begin(), list.opaque.begin() + 3}, "Forward"), 3);
}

// The view covers x and z from -2 to 2. The caster at height 30 is behind the camera, yet its
// shadow falls straight down into the view. The one at x 50 throws its shadow far outside, so it
// is left out.
TEST_F(DrawListTest, CastersOutsideTheViewStillShadowIt) {
    sun.shadows = true;
    camera.GetTransform().SetPosition({0, 10, 0});
    camera.GetTransform().SetEulerAngles({90, 0, 0});  // looking down, like the sun
    camera.orthographic = true;
    camera.orthographicSize = 2;
    auto high = Renderer({0, 30, 0}, material);  // behind the camera, above what it sees
    Renderer({50, 0, 0}, material);
    const DrawList list = Build();
    EXPECT_TRUE(list.opaque.empty());
    ASSERT_EQ(list.casters.size(), 1u);
    EXPECT_EQ(list.casters[0].matrices, &high->LocalToWorld());
    // The shadow volume reaches up to the high caster: its depth maps inside 0..1.
    const glm::vec4 p = list.shadow.worldToShadow * glm::vec4(0, 30, 0, 1);
    EXPECT_GT(p.z / p.w, 0.0f);
    EXPECT_LT(p.z / p.w, 1.0f);
    // The matrix maps straight to texture coordinates: the middle of the view lands at 0.5, 0.5,
    // not at 0, 0.
    const glm::vec4 ground = list.shadow.worldToShadow * glm::vec4(0, 0, 0, 1);
    EXPECT_NEAR(ground.x, 0.5f, 0.01f);
    EXPECT_NEAR(ground.y, 0.5f, 0.01f);
}

// A draw naming another camera is skipped in this camera's list; one with a null camera goes to
// all.
TEST_F(DrawListTest, QueuedDrawsKeepTheirCameraAndCopyTheirValues) {
    Camera& other = Add<Camera>("Other");
    MaterialPropertyBlock block;
    block.SetFloat("_FvFocused", 1.0f);
    RenderParams params;
    params.material = material;
    params.camera = &other;
    params.properties = &block;
    Graphics::DrawMesh(params, mesh, 0, glm::mat4(1.0f));
    params.camera = nullptr;
    Graphics::DrawMesh(params, mesh, 0, glm::mat4(1.0f));
    // Changed after queueing: the list must still show 1, the value at the time of the call.
    block.SetFloat("_FvFocused", 0.0f);
    const DrawList list = Build();
    ASSERT_EQ(list.opaque.size(), 2u);  // only the draw for every camera, in two passes
    EXPECT_EQ(std::get<float>(*list.opaque[0].properties->Find(PropertyToId("_FvFocused"))), 1.0f);
}

TEST_F(DrawListTest, InstancedDrawsNeedInstancingAndAtMost1023Matrices) {
    // One more than the limit, so the whole vector is refused and its first 1023 are accepted.
    std::vector<glm::mat4> matrices(1024, glm::mat4(1.0f));
    RenderParams params;
    params.material = material;
    EXPECT_THROW(Graphics::DrawMeshInstanced(params, mesh, 0, std::span(matrices).first(10)), InvalidOperationException);
    material->SetInstancingEnabled(true);
    EXPECT_THROW(Graphics::DrawMeshInstanced(params, mesh, 0, matrices), ArgumentOutOfRangeException);
    // The mesh has one submesh, so index 1 is out of range.
    EXPECT_THROW(Graphics::DrawMeshInstanced(params, mesh, 1, std::span(matrices).first(10)), ArgumentOutOfRangeException);
    EXPECT_THROW(Graphics::DrawMesh(RenderParams{}, mesh, 0, glm::mat4(1.0f)), ArgumentNullException);
    // Index 1022 is the last matrix sent. The cube reaches 0.5 around z -100, so a minimum of
    // -100.5 shows that the bounds take in the final instance.
    matrices[1022] = Trs({0, 0, -100}, glm::quat(1, 0, 0, 0), glm::vec3(1));  // widens the bounds
    Graphics::DrawMeshInstanced(params, mesh, 0, std::span(matrices).first(1023));
    // A count of 1 also shows that the refused calls above queued nothing.
    ASSERT_EQ(DrawQueue::Frame().draws.size(), 1u);
    EXPECT_NEAR(DrawQueue::Frame().draws[0].bounds.Min().z, -100.5f, 1e-4f);
    matrices[0] = glm::mat4(0.0f);  // the queue kept its own copy
    const DrawList list = Build();
    ASSERT_FALSE(list.opaque.empty());
    EXPECT_EQ(list.opaque[0].instanceCount, 1023);
    EXPECT_EQ(list.opaque[0].matrices[0], glm::mat4(1.0f));
}

// The camera stands at z -10, so the renderers are 5 and 15 units away. The near one is added
// first, so the expected order can't come from insertion.
TEST_F(DrawListTest, TransparentDrawsComeBackToFront) {
    const auto glass = Material::Create(Testing::ThreePassShader("Test/Glass", Shader::TransparentQueue), "Glass");
    // Leaves one draw per renderer, so the two items are the two renderers.
    glass->SetShaderPassEnabled("Outline", false);
    Renderer({0, 0, -5}, glass);
    auto far = Renderer({0, 0, 5}, glass);
    const DrawList list = Build();
    ASSERT_EQ(list.transparent.size(), 2u);
    EXPECT_EQ(list.transparent[0].matrices, &far->LocalToWorld());
    EXPECT_TRUE(list.opaque.empty());
}

}  // namespace
