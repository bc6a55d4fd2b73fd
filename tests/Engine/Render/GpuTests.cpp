/*
 * Draws small scenes of flat quads through the real renderer and judges the result by reading back
 * pixels and frame counters. A test fills the active scene, or queues draws through Graphics, then
 * calls Render(), which runs one frame and captures the fixture camera's target; Near compares a
 * probed pixel with the expected bytes. The camera shows 4 world units across 64 pixels, so one
 * unit is 16 pixels and the world origin falls at pixel 32. Counters from Renderer::Stats() are
 * read after Render(), because they describe the frame just drawn.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Core/Log.h"

#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshRenderer.h"
#include "Engine/Render/Texture.h"
#include "GpuFixture.h"

namespace {

using namespace Engine;
using namespace Engine::Render;

// A flat colour, darkened where the sun's shadow falls; casts shadows itself.
const char* UnlitText = R"(#shader Test/Unlit
#property _BaseColor Color 1 1 1 1
#property _Tex Texture white
#property _UseTexture Float 0
#pass Forward
#vertex
out vec3 worldPosition;
out vec2 uv;
void main() {
    vec4 world = fv_ObjectToWorldMatrix() * vec4(fv_Position, 1.0);
    worldPosition = world.xyz;
    uv = fv_Uv0.xy;
    gl_Position = fv_MatrixVP * world;
}
#fragment
in vec3 worldPosition;
in vec2 uv;
out vec4 color;
void main() {
    vec4 base = _UseTexture > 0.5 ? texture(_Tex, uv) : _BaseColor;
    color = vec4(base.rgb * mix(1.0, fv_Shadow(worldPosition), fv_ShadowParams.x), 1.0);
}
#pass ShadowCaster
#tags LightMode=ShadowCaster
#state Cull=Off
#vertex
void main() { gl_Position = fv_MatrixVP * (fv_ObjectToWorldMatrix() * vec4(fv_Position, 1.0)); }
#fragment
void main() {}
)";

// Paints the global vector array entry and integer the test names, to check the block's layout.
const char* GlobalsText = R"(#shader Test/Globals
#pass Forward
#vertex
void main() { gl_Position = fv_MatrixVP * (fv_ObjectToWorldMatrix() * vec4(fv_Position, 1.0)); }
#fragment
out vec4 color;
void main() {
    color = vec4(_FvFoliageCutawayCenters[_FvFoliageCutawayCount].xyz, 1.0) + vec4(_FvFocusDim, 0.0, 0.0, 0.0);
}
)";

// Includes resolve through the engine's own resources, so the texts can use the real prelude's fv_
// functions. A name that differs from the text's #shader line makes the parse throw.
std::shared_ptr<const Shader> Parse(const char* name, const char* text) {
    return Shader::Parse(name, text, Shader::ResourceInclude);
}

// A square of side `size` in the plane z = 0, facing -z (towards the test camera), uv 0..1.
std::shared_ptr<Mesh> Quad(float size = 1) {
    // The square is centred on its origin, so Quad(1) at x = 1 spans 0.5 to 1.5 and covers pixel
    // columns 40 to 55.
    const float h = size * 0.5f;
    auto mesh = Mesh::Create("Quad");
    mesh->SetVertices({{-h, -h, 0}, {-h, h, 0}, {h, h, 0}, {h, -h, 0}});
    mesh->SetUv(0, std::vector<glm::vec2>{{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    // Seen from -z, the first triangle runs lower left, upper left, upper right, which is
    // clockwise and therefore a front face. Reversing the order would get the quads culled.
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    mesh->RecalculateBounds();
    return mesh;
}

// Adds quad and material helpers to the fixture. GoogleTest builds a new object for each test, so
// the shader member is parsed afresh and no material is carried from one test to the next.
class GpuTest : public Testing::GpuFixture {
protected:
    // This method shares its name with the engine's Renderer class. Calls such as
    // Renderer::Stats() still reach the class, because name lookup before :: ignores functions.
    // The default argument runs at every call, so renderers get separate meshes unless one is
    // passed in. The returned component belongs to the scene, which the fixture unloads at the
    // end.
    MeshRenderer& Renderer(const glm::vec3& at, std::shared_ptr<Material> material, std::shared_ptr<Mesh> mesh = Quad()) {
        auto& renderer = Add<MeshRenderer>("Renderer", at);
        renderer.mesh = std::move(mesh);
        renderer.materials = {std::move(material)};
        return renderer;
    }
    // Each call makes a new material, so recolouring one quad leaves the others alone; tests that
    // want sharing pass the same pointer twice.
    std::shared_ptr<Material> Unlit(const Color& color) {
        auto material = Material::Create(unlit, "Unlit");
        material->SetColor("_BaseColor", color);
        return material;
    }
    std::shared_ptr<const Shader> unlit = Parse("Test/Unlit", UnlitText);
};

// Colours become linear for the shader and are encoded again on output, so the bytes that went in
// should come back within the tolerance of 2. Pixel (2, 2) lies outside the quad's columns 24 to
// 39 and shows the clear colour, which must make the same round trip.
TEST_F(GpuTest, ColoursShowAsSetThroughTheLinearPipeline) {
    camera->background = Color::FromBytes(40, 80, 120);
    Renderer({0, 0, 0}, Unlit(Color::FromBytes(128, 64, 191)));
    const RgbaImage image = Render();
    ASSERT_EQ(image.width, Size);
    EXPECT_TRUE(Near(At(image, 32, 32), {128, 64, 191}));
    EXPECT_TRUE(Near(At(image, 2, 2), {40, 80, 120}));
    EXPECT_EQ(At(image, 32, 32)[3], 255);
}

TEST_F(GpuTest, TheWorldIsLeftHandedWithClockwiseFrontFaces) {
    // The camera looks along +z: +x is right and +y up on screen.
    Renderer({1, 1, 0}, Unlit({1, 0, 0, 1}));
    // Its shader leaves Cull at the default for the Forward pass, so turning the quad half round
    // about y exposes its back face and nothing of it is drawn.
    auto& back = Renderer({-1, -1, 0}, Unlit({0, 1, 0, 1}));
    back.GetTransform().SetEulerAngles({0, 180, 0});  // turned away: culled
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 48, 48), {255, 0, 0}));  // upper right
    EXPECT_TRUE(Near(At(image, 16, 16), {0, 0, 0}));
    // The red quad would land here if +x ran to the left on screen.
    EXPECT_TRUE(Near(At(image, 16, 48), {0, 0, 0}));
}

// The camera stands at z = -10, so the smaller z is nearer. Pixel row 8 is world y = -1.47: inside
// the blue quad, which reaches 1.5, but outside the yellow one, which reaches 0.5.
TEST_F(GpuTest, NearerSurfacesHideFartherOnes) {
    Renderer({0, 0, 2}, Unlit({0, 0, 1, 1}), Quad(3));
    Renderer({0, 0, 1}, Unlit({1, 1, 0, 1}));
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 32, 32), {255, 255, 0}));
    EXPECT_TRUE(Near(At(image, 32, 8), {0, 0, 255}));
}

// Both renderers share one white material. The first one's property block must turn it red without
// touching the material, or the second quad would change colour as well.
TEST_F(GpuTest, BlocksOverrideMaterialsAndQueuedDrawsKeepToTheirCamera) {
    auto material = Unlit({1, 1, 1, 1});
    auto& renderer = Renderer({-1, 0, 0}, material);
    renderer.properties.SetColor("_BaseColor", {1, 0, 0, 1});
    Renderer({1, 0, 0}, material);

    Object& otherObject = SceneManager::ActiveScene().CreateObject("Other");
    auto& other = otherObject.AddComponent<Camera>();
    other.target = RenderTexture::Create(Size, Size);
    RenderParams params;
    params.material = material;
    params.camera = &other;
    MaterialPropertyBlock block;
    block.SetColor("_BaseColor", {0, 0, 1, 1});
    params.properties = &block;
    // At y = 1.5 the queued quad would be centred on pixel row 1.5 * 16 + 32 = 56, which is the
    // row probed for black below.
    Graphics::DrawMesh(params, Quad(), 0, Trs({0, 1.5f, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1)));

    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 16, 32), {255, 0, 0}));
    EXPECT_TRUE(Near(At(image, 48, 32), {255, 255, 255}));
    EXPECT_TRUE(Near(At(image, 32, 56), {0, 0, 0}));  // drawn for the other camera only
    EXPECT_EQ(Renderer::Stats().cameras, 2);
}

// The 2500 quads are queued in batches of at most MaxInstances, and three batches result when that
// limit lies between 834 and 1249. Changing the limit beyond that range changes the expected
// counts. Two triangles for each quad give the 5000.
TEST_F(GpuTest, TwentyFiveHundredInstancesTakeThreeInstancedCalls) {
    auto material = Unlit({0, 1, 0, 1});
    material->SetInstancingEnabled(true);
    const auto mesh = Quad(0.05f);
    std::vector<glm::mat4> matrices;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            matrices.push_back(Trs({-1.9f + 0.076f * x, -1.9f + 0.076f * y, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1)));
    RenderParams params;
    params.material = material;
    params.shadowCasting = ShadowCasting::Off;
    for (size_t start = 0; start < matrices.size(); start += Graphics::MaxInstances) {
        // The last batch takes what is left over, so the subspan never runs past the end of the
        // matrices.
        const size_t count = std::min<size_t>(Graphics::MaxInstances, matrices.size() - start);
        Graphics::DrawMeshInstanced(params, mesh, 0, std::span(matrices).subspan(start, count));
    }
    const RgbaImage image = Render();
    EXPECT_EQ(Renderer::Stats().instancedDrawCalls, 3);
    EXPECT_EQ(Renderer::Stats().drawCalls, 3);
    EXPECT_EQ(Renderer::Stats().triangles, 5000);
    // The first and the last instance, each over its own pixel.
    EXPECT_TRUE(Near(At(image, 1, 1), {0, 255, 0}, 40));
    // The centre is at -1.9 + 3.724 = 1.824, which is 61.18 pixels from the left edge. The quad is
    // 0.8 pixels wide and covers 60.78 to 61.58, so it contains the middle of pixel 61, the one
    // the cast to int picks.
    const glm::vec3 last = camera->WorldToScreenPoint({-1.9f + 0.076f * 49, -1.9f + 0.076f * 49, 0});
    EXPECT_TRUE(Near(At(image, static_cast<int>(last.x), static_cast<int>(last.y)), {0, 255, 0}, 40));
    // The queue is empty after the frame.
    Render();
    // Queued draws last for one frame, unlike MeshRenderer components, so a caller has to queue
    // them again for each frame.
    EXPECT_EQ(Renderer::Stats().drawCalls, 0);
}

TEST_F(GpuTest, TheSunCastsAShadowBehindACaster) {
    // With zero rotation the light and the camera look the same way, so a shadow falls straight
    // behind its caster, at the same pixel.
    auto& sun = Add<DirectionalLight>("Sun", {}, {0, 0, 0});  // shining along +z, like the camera looks
    sun.shadowStrength = 1;
    Renderer({0, 0, 2}, Unlit({1, 1, 1, 1}), Quad(3.8f));  // the wall behind
    auto& caster = Renderer({-1, 0, 0}, Unlit({1, 1, 1, 1}), Quad(0.5f));
    // The Forward pass culls the turned quad, while the ShadowCaster pass sets Cull=Off and still
    // writes it to the shadow map. Without the turn the caster itself would cover the pixel being
    // probed.
    caster.GetTransform().SetEulerAngles({0, 180, 0});  // faces away, so only its shadow shows
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 16, 32), {0, 0, 0}, 3));       // behind the caster
    EXPECT_TRUE(Near(At(image, 48, 32), {255, 255, 255}, 3));  // open wall
    EXPECT_GE(Renderer::Stats().shadowDrawCalls, 1);

    caster.shadowCasting = ShadowCasting::Off;
    // With casting off the wall must be fully lit again, which shows that the darkness came from
    // this quad.
    EXPECT_TRUE(Near(At(Render(), 16, 32), {255, 255, 255}, 3));
    caster.shadowCasting = ShadowCasting::On;
    sun.shadowStrength = 0.5f;
    const int half = At(Render(), 16, 32)[0];
    // The shader mixes 1 and 0 by the strength of 0.5 and gets 0.5 in linear light, which encodes
    // to about 0.735 in sRGB, or 188 of 255.
    EXPECT_NEAR(half, 188, 4);  // half the light, in linear terms
}

TEST_F(GpuTest, TexturesUploadInEveryFormatAndSubRegionsReplaceTexels) {
    struct Case {
        TextureFormat format;
        bool srgb;
        std::vector<uint8_t> texel;
        std::array<int, 3> shown;
    };
    // Texels of a format that isn't sRGB are taken as linear values and encoded on output, so a
    // stored 128 shows as 188. An sRGB texel is decoded when sampled and encoded again, so its 128
    // stays 128.
    const auto linear = [](float v) { return static_cast<int>(std::lround(LinearToSrgb(v) * 255)); };
    const Case cases[] = {
        {TextureFormat::R8, false, {128}, {linear(128 / 255.0f), 0, 0}},
        {TextureFormat::RG8, false, {64, 255}, {linear(64 / 255.0f), 255, 0}},
        {TextureFormat::R16, false, {0x00, 0x80}, {linear(0x8000 / 65535.0f), 0, 0}},
        {TextureFormat::RGBA8, false, {255, 128, 0, 255}, {255, linear(128 / 255.0f), 0}},
        {TextureFormat::RGBA8, true, {255, 128, 0, 255}, {255, 128, 0}},
    };
    // The null material is only a placeholder, replaced before the first Render(). A side of 4
    // fills the whole view, so each texel of a 2 by 2 texture covers 32 by 32 pixels.
    auto& renderer = Renderer({0, 0, 0}, nullptr, Quad(4));
    for (const auto& c : cases) {
        auto texture = Texture::Create(2, 2, c.format, true, c.srgb);
        std::vector<uint8_t> pixels;
        // All four texels get the same bytes, so the expected colour doesn't depend on which texel
        // is probed.
        for (int i = 0; i < 4; ++i) pixels.insert(pixels.end(), c.texel.begin(), c.texel.end());
        texture->SetPixelData(pixels);
        texture->SetFilter(FilterMode::Point);
        texture->Apply();
        auto material = Material::Create(unlit, "Textured");
        material->SetFloat("_UseTexture", 1.0f);
        material->SetTexture("_Tex", texture);
        renderer.materials = {material};
        EXPECT_TRUE(Near(At(Render(), 16, 16), c.shown, 3)) << static_cast<int>(c.format) << " srgb " << c.srgb;
    }
    // A later region replaces only its texels; a released texture still draws.
    auto texture = Texture::Create(2, 2, TextureFormat::R8);
    texture->SetPixelData(std::vector<uint8_t>{0, 0, 0, 0});
    texture->SetFilter(FilterMode::Point);
    texture->Apply();
    auto material = Material::Create(unlit, "Patched");
    material->SetFloat("_UseTexture", 1.0f);
    material->SetTexture("_Tex", texture);
    renderer.materials = {material};
    Render();
    // The arguments are x, y, width and height, so only texel (1, 1) changes. It covers the upper
    // right quarter, where pixel (48, 48) lies, while (16, 16) falls in texel (0, 0).
    texture->SetPixelData(1, 1, 1, 1, std::vector<uint8_t>{255});
    // Passing true gives up the readable pixel copy, so the frames that follow must draw from what
    // was uploaded.
    texture->Apply(true);
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 48, 48), {255, 0, 0}));
    EXPECT_TRUE(Near(At(image, 16, 16), {0, 0, 0}));
    EXPECT_TRUE(Near(At(Render(), 48, 48), {255, 0, 0}));
}

TEST_F(GpuTest, GlobalsReachShadersThroughOneBlockAndEachCameraSeesItsOwn) {
    const auto shader = Parse("Test/Globals", GlobalsText);
    Renderer({0, 0, 0}, Material::Create(shader, "Globals"), Quad(4));
    // Entries 5 and 31 hold different colours, so a wrong array stride or a wrong offset of the
    // count would show another colour. Entry 31 is the last of the 32.
    std::vector<glm::vec4> centers(32, glm::vec4(0.0f));
    centers[5] = {0, 1, 0, 0};
    centers[31] = {0, 0, 1, 0};
    Globals::SetVectorArray(PropertyToId("_FvFoliageCutawayCenters"), centers);
    Globals::SetInt("_FvFoliageCutawayCount", 5);
    // The shader adds this value to red, so it has to be zero for the pure green and blue expected
    // here.
    Globals::SetFloat("_FvFocusDim", 0.0f);
    EXPECT_TRUE(Near(At(Render(), 32, 32), {0, 255, 0}));

    // A hook before the camera renders changes what that camera sees.
    ScopedSubscription hook(Camera::BeforeRender(), [](Camera&) { Globals::SetInt("_FvFoliageCutawayCount", 31); });
    // The subscription below holds a reference to this counter, so the counter is declared first
    // and destroyed last.
    int after = 0;
    ScopedSubscription done(Camera::AfterRender(), [&after](Camera&) { ++after; });
    EXPECT_TRUE(Near(At(Render(), 32, 32), {0, 0, 255}));
    EXPECT_EQ(after, 1);
}

// The overlay camera shares the first camera's target and has the higher depth, so it draws
// second. Its mask leaves out the red quad, so the red at pixel 16 can only survive if DepthOnly
// keeps the colours already there. Pixel (32, 4) lies under neither quad and keeps the first
// camera's black background.
TEST_F(GpuTest, ADepthOnlyCameraDrawsOverTheCameraBeforeIt) {
    Renderer({-1, 0, 0}, Unlit({1, 0, 0, 1}));
    auto& overlay = Renderer({1, 0, 0}, Unlit({0, 0, 1, 1}));
    overlay.layer = 3;
    camera->cullingMask = ~(1u << 3);
    Camera& second = Add<Camera>("Overlay", {0, 0, -10});
    second.target = camera->target;
    second.orthographic = true;
    second.orthographicSize = 2;
    second.clearFlags = ClearFlags::DepthOnly;
    second.cullingMask = 1u << 3;
    second.depth = 1;
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(At(image, 16, 32), {255, 0, 0}));  // the first camera's, kept
    EXPECT_TRUE(Near(At(image, 48, 32), {0, 0, 255}));
    EXPECT_TRUE(Near(At(image, 32, 4), {0, 0, 0}));
}

TEST_F(GpuTest, MultisamplingAndRenderScaleKeepThePicture) {
    Renderer({0, 0, 0}, Unlit(Color::FromBytes(200, 100, 50)));
    for (const auto& [samples, scale] : {std::pair{4, 1.0f}, std::pair{1, 0.5f}, std::pair{4, 1.5f}}) {
        // Nothing needs to restore these settings, because the fixture's constructor resets them
        // before the next test.
        Pipeline::Settings().msaaSampleCount = samples;
        Pipeline::Settings().renderScale = scale;
        const RgbaImage image = Render();
        // The captured picture keeps the target's size whatever the render scale, so the probes
        // can use the same pixels for every pair.
        ASSERT_EQ(image.width, Size);
        EXPECT_TRUE(Near(At(image, 32, 32), {200, 100, 50}, 3)) << samples << " " << scale;
        EXPECT_TRUE(Near(At(image, 4, 4), {0, 0, 0}, 3)) << samples << " " << scale;
    }
    // A multisampled edge blends the two sides.
    Pipeline::Settings().msaaSampleCount = 4;
    Pipeline::Settings().renderScale = 1;
    Renderer({0, 0, -1}, Unlit({1, 1, 1, 1}))
        .GetTransform()
        .SetEulerAngles({0, 0, 30});
    const RgbaImage image = Render();
    // Row 40 is world y = 0.53, just above the first quad, whose top at 0.5 ends with row 39. The
    // row matters, because that quad's plain (200, 100, 50) would pass the check below and count
    // as an edge. Here the tilted white quad meets black, and a blended pixel is grey.
    int partial = 0;
    for (int x = 0; x < Size; ++x) {
        const int r = At(image, x, 40)[0];
        partial += r > 20 && r < 235 && At(image, x, 40)[2] > 20;
    }
    EXPECT_GT(partial, 0);
}

TEST_F(GpuTest, AShaderThatFailsToCompileIsReportedOnceAndDrawsNothing) {
    // Parsing only splits and assembles the text, so the undeclared name in the vertex code goes
    // unnoticed until the shader is compiled for drawing.
    const auto broken = Parse("Test/Broken", "#pass Forward\n#vertex\nvoid main() { gl_Position = nothing; }\n#fragment\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    Renderer({0, 0, 0}, Material::Create(broken, "Broken"));
    // The capture has to start before the first Render(), since the error is logged once and the
    // second frame adds nothing.
    ScopedLogCapture log;
    EXPECT_TRUE(Near(At(Render(), 32, 32), {0, 0, 0}));
    Render();
    EXPECT_EQ(log.Count(LogLevel::Error, "Shader 'Test/Broken', pass Forward, vertex stage"), 1u);
    EXPECT_EQ(Renderer::Stats().drawCalls, 0);
}

TEST_F(GpuTest, CapturesWriteAsPng) {
    Renderer({0, 0, 0}, Unlit({1, 0.5f, 0, 1}));
    const RgbaImage image = Render();
    const auto file = std::filesystem::temp_directory_path() / "fv-render-capture.png";
    // ASSERT stops the test here on failure, because file_size throws when the file does not
    // exist.
    ASSERT_TRUE(image.WritePng(file));
    EXPECT_GT(std::filesystem::file_size(file), 100u);
    std::filesystem::remove(file);
}

}  // namespace
