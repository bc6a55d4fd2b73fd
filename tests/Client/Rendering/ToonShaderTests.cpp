/*
 * Renders small scenes with the toon shader and compares single pixels with colours worked out on
 * the CPU. The fixture sets the global look, the camera, a sun and one shared material; a test
 * then places meshes, changes an influence such as the light angle, outline, lens, dim or shadow,
 * and renders. Shader inputs come from globals, from the material and from the property block of a
 * renderer, and several tests play these against each other.
 */
#include <gtest/gtest.h>

#include "../../Engine/Render/GpuFixture.h"
#include "Client/Rendering/CityLensRendering.h"
#include "Client/Rendering/FocusDim.h"
#include "Client/Rendering/PlaceholderMeshes.h"
#include "Client/Rendering/PlaceholderPalette.h"
#include "Engine/Render/Graphics.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/MeshRenderer.h"

namespace {

using namespace Engine;
using namespace Engine::Render;
using namespace Fernvale::Client::Rendering;

// The toon look's defaults, with ambient light, specular and rim off so a surface shows exactly
// its albedo times its band.
void PlainToonLook() {
    // The light values tested below keep clear of the limits 0.55 and 0.28, so rounding cannot tip
    // them into another band: 0.75 lies above both, 0.41 between them and 0.07 below.
    Globals::SetVector("_ToonSteps", {0.55f, 0.01f, 0.28f, 0.01f});
    Globals::SetColor("_ToonShade1", {0.66f, 0.68f, 0.84f, 1});
    Globals::SetColor("_ToonShade2", {0.5f, 0.52f, 0.7f, 1});
    Globals::SetVector("_ToonLight", {1, 0, 0.42f, 0});
    Globals::SetVector("_ToonSpec", {0.985f, 0.004f, 0, 0});
    Globals::SetVector("_ToonRim", {0.75f, 0.02f, 0, 1});
    Globals::SetFloat("_ToonSaturation", 1);
    Globals::SetVector("_FvFocusLook", {0.68f, 0.55f, 0, 0});
    Globals::SetColor("_ToonOutlineColor", {1, 0, 0, 1});
    Globals::SetFloat("_ToonOutlineTint", 0);
    Globals::SetFloat("_ToonOutlineWidth", 0);
    Globals::SetFloat("_ToonOutlineZoomScale", 1);
    // The dim and the lens are global too, so a test that left them on would change the pictures
    // of the next one.
    FocusDim::Set(0);
    CityLensRendering::SetActive(false);
}

// Gives the expected bytes of an albedo under a shade. Both are sRGB, so they are multiplied as
// linear light and turned back: a channel of 255 under 0.66 gives 168, and the default white shade
// gives the albedo itself.
std::array<int, 3> Shown(const Color32& albedo, const Color& shade = {1, 1, 1, 1}) {
    auto channel = [](uint8_t a, float s) {
        return static_cast<int>(std::lround(LinearToSrgb(SrgbToLinear(a / 255.0f) * SrgbToLinear(s)) * 255));
    };
    return {channel(albedo.r, shade.r), channel(albedo.g, shade.g), channel(albedo.b, shade.b)};
}

class ToonShaderTest : public Testing::GpuFixture {
protected:
    // GoogleTest builds a new fixture for each test, so changes to these globals last only until
    // the next construction. The members declared below are already initialised when this body
    // runs, which is why the material can take the palette here.
    ToonShaderTest() {
        PlainToonLook();
        // Looking straight down on the ground from above.
        camera->GetTransform().SetPosition({0, 10, 0});
        camera->GetTransform().SetEulerAngles({90, 0, 0});
        camera->orthographicSize = 1;
        sun.shadows = false;
        material->SetTexture("_BaseMap", palette);
    }

    // Without a material of its own the renderer uses the shared one, so later changes to that one
    // reach it. The returned reference lets a test set properties for this renderer alone.
    MeshRenderer& Place(std::shared_ptr<Mesh> mesh, const glm::vec3& at, std::shared_ptr<Material> with = nullptr) {
        auto& renderer = Add<MeshRenderer>("Placeholder", at);
        renderer.mesh = std::move(mesh);
        renderer.materials = {with ? with : material};
        return renderer;
    }

    // A point on the ground (y = 0) as the camera sees it.
    std::array<int, 4> Ground(const RgbaImage& image, float x, float z) const {
        // The height of 0.07 is the one at which the shadow test sets its house on the road. Seen
        // from straight above, the height does not move the pixel.
        const glm::vec3 s = camera->WorldToScreenPoint({x, 0.07f, z});
        return At(image, static_cast<int>(s.x), static_cast<int>(s.y));
    }

    DirectionalLight& sun = Add<DirectionalLight>("Sun", {}, {90, 0, 0});
    std::shared_ptr<const Shader> toon = Shader::Find("Fernvale/Toon");
    std::shared_ptr<Texture> palette = PlaceholderPalette::CreateTexture();
    std::shared_ptr<Material> material = Material::Create(toon, "Placeholder");
};

TEST_F(ToonShaderTest, ASurfaceLitAtAKnownAngleLandsInItsBand) {
    ASSERT_NE(toon, nullptr);
    Place(PlaceholderMeshes::Road({4, 4}), {0, 0, 0});
    const Color32 stone = PlaceholderPalette::Named[PlaceholderPalette::Stone];
    struct Case {
        float pitch;  // the top face's facing is sin(pitch): l = 0.5 + 0.5 sin(pitch)
        Color shade;
    };
    const Case cases[] = {
        {90, {1, 1, 1, 1}},              // l = 1: lit
        {30, {1, 1, 1, 1}},              // l = 0.75
        {-10, {0.66f, 0.68f, 0.84f, 1}},  // l = 0.41: the first shade
        {-60, {0.5f, 0.52f, 0.7f, 1}},    // l = 0.07: the second shade
    };
    for (const auto& c : cases) {
        sun.GetTransform().SetEulerAngles({c.pitch, 0, 0});
        EXPECT_TRUE(Near(At(Render(), 32, 32), Shown(stone, c.shade), 3)) << "pitch " << c.pitch;
    }
    // Light colour and the key light scale the lit band.
    sun.GetTransform().SetEulerAngles({90, 0, 0});
    sun.intensity = 0.5f;
    // Shown undoes LinearToSrgb on the shade, so this expects exactly half the linear light,
    // matching the intensity of 0.5.
    EXPECT_TRUE(Near(At(Render(), 32, 32), Shown(stone, {LinearToSrgb(0.5f), LinearToSrgb(0.5f), LinearToSrgb(0.5f), 1}), 3));
}

TEST_F(ToonShaderTest, TheOutlineRingShowsWithScaleOneAndNotWithZero) {
    // Seen from the city camera's angle, where the hull's far side shows round the silhouette.
    camera->GetTransform().SetPosition({-4.545f, 7.66f, -4.545f});  // 10 units back from the origin
    camera->GetTransform().SetEulerAngles({50, 45, 0});
    // The factor 1080 / Size turns a width meant for a picture 1080 pixels high into one for this
    // small picture.
    Globals::SetFloat("_ToonOutlineWidth", 3.0f * 1080.0f / Size);  // about 3 pixels here
    auto& house = Place(PlaceholderMeshes::Building("abc", {1, 1}), {0, 0, 0});
    // Outline pixels (pure red, nothing else is) in each quarter around the house's centre.
    const glm::vec3 centre = camera->WorldToScreenPoint({0, 0.7f, 0});
    // Each red pixel raises one of four counters: the index gains 1 to the right of the centre and
    // 2 for the larger y. Asking for pixels in all four shows that the outline goes round the
    // house instead of showing on one side.
    auto ring = [&](const RgbaImage& image) {
        std::array<int, 4> quarters{};
        for (int y = 0; y < Size; ++y)
            for (int x = 0; x < Size; ++x)
                if (Near(At(image, x, y), {255, 0, 0}, 40)) ++quarters[(x > centre.x ? 1 : 0) + (y > centre.y ? 2 : 0)];
        return quarters;
    };
    for (int count : ring(Render())) EXPECT_GT(count, 3);

    // Three ways to switch off the outline follow. The first two are undone before the next is
    // tried, so each count of 0 belongs to one switch alone.
    material->SetFloat("_OutlineScale", 0.0f);
    for (int count : ring(Render())) EXPECT_EQ(count, 0);
    material->SetFloat("_OutlineScale", 1.0f);
    material->SetShaderPassEnabled("Outline", false);
    for (int count : ring(Render())) EXPECT_EQ(count, 0);
    material->SetShaderPassEnabled("Outline", true);
    house.properties.SetFloat("_OutlineScale", 0.0f);  // a per-renderer block turns it off too
    for (int count : ring(Render())) EXPECT_EQ(count, 0);
}

TEST_F(ToonShaderTest, ALensColourWithAlphaOneReplacesTheAlbedo) {
    auto& left = Place(PlaceholderMeshes::Road({1, 2}), {-0.5f, 0, 0});
    auto tinted = material->Copy("Tinted");
    tinted->SetColor("_BaseColor", {0.2f, 0.4f, 1, 1});
    auto& right = Place(PlaceholderMeshes::Road({1, 2}), {0.5f, 0, 0}, tinted);
    const Color lens = CityLensRendering::Neutral;
    for (MeshRenderer* r : {&left, &right}) r->properties.SetColor("_FvLensColor", lens);

    RgbaImage image = Render();  // the lens is off: each shows its own colour
    const auto own = Ground(image, 0.5f, 0);
    // The two roads must differ here, or their equality under the lens would prove nothing.
    EXPECT_FALSE(Near(Ground(image, -0.5f, 0), {own[0], own[1], own[2]}, 10));
    CityLensRendering::SetActive(true);
    image = Render();
    const std::array<int, 3> shown = {static_cast<int>(std::lround(lens.r * 255)), static_cast<int>(std::lround(lens.g * 255)),
                                      static_cast<int>(std::lround(lens.b * 255))};
    EXPECT_TRUE(Near(Ground(image, -0.5f, 0), shown, 3));
    EXPECT_TRUE(Near(Ground(image, 0.5f, 0), shown, 3));
    // Without a lens value (alpha 0) a building keeps its colour under an active lens.
    right.properties.SetColor("_FvLensColor", {0, 0, 0, 0});
    EXPECT_TRUE(Near(Ground(Render(), 0.5f, 0), {own[0], own[1], own[2]}, 3));
}

TEST_F(ToonShaderTest, FocusDimDarkensTheUnfocusedAndSparesTheFocused) {
    auto& focused = Place(PlaceholderMeshes::Road({1, 2}), {-0.5f, 0, 0});
    Place(PlaceholderMeshes::Road({1, 2}), {0.5f, 0, 0});
    // Only this renderer's property block carries the mark; the other road takes the full dim.
    focused.properties.SetFloat("_FvFocused", 1.0f);
    const Color32 stone = PlaceholderPalette::Named[PlaceholderPalette::Stone];
    FocusDim::Set(1.0f);
    const RgbaImage image = Render();
    EXPECT_TRUE(Near(Ground(image, -0.5f, 0), Shown(stone), 3));
    // Fully dimmed: 55 % of the colour over its grey, at 68 % brightness (in linear terms).
    const glm::vec3 c(SrgbToLinear(stone.r / 255.0f), SrgbToLinear(stone.g / 255.0f), SrgbToLinear(stone.b / 255.0f));
    const float luma = glm::dot(c, glm::vec3(0.2126f, 0.7152f, 0.0722f));
    // Pure red shows the effect: its luma is 0.2126, so red becomes (0.2126 + 0.7874 * 0.55) *
    // 0.68 = 0.439, while green and blue rise from 0 to 0.065. The two factors match _FvFocusLook
    // in PlainToonLook.
    const glm::vec3 dimmed = (glm::vec3(luma) + (c - glm::vec3(luma)) * 0.55f) * 0.68f;
    const std::array<int, 3> expected = {static_cast<int>(std::lround(LinearToSrgb(dimmed.x) * 255)),
                                         static_cast<int>(std::lround(LinearToSrgb(dimmed.y) * 255)),
                                         static_cast<int>(std::lround(LinearToSrgb(dimmed.z) * 255))};
    EXPECT_TRUE(Near(Ground(image, 0.5f, 0), expected, 3));
    FocusDim::Set(0.0f);
    EXPECT_TRUE(Near(Ground(Render(), 0.5f, 0), Shown(stone), 3));
}

TEST_F(ToonShaderTest, AShadowFallsOnTheGroundAwayFromTheSun) {
    sun.shadows = true;
    sun.shadowStrength = 0.6f;
    // At this pitch l = 0.5 + 0.5 sin(50) = 0.88, so the angle alone would leave all the ground
    // lit. The first shade expected behind the house can come only from its shadow.
    sun.GetTransform().SetEulerAngles({50, -30, 0});  // shining along (-0.32, -0.77, 0.56)
    camera->orthographicSize = 1.5f;
    Place(PlaceholderMeshes::Road({6, 6}), {0, 0, 0});
    Place(PlaceholderMeshes::Building("abc", {1, 1}), {0, 0.07f, 0});
    const RgbaImage image = Render();
    const Color32 stone = PlaceholderPalette::Named[PlaceholderPalette::Stone];
    // Ground that sees the sun only through the house, and ground on the sunny side of it.
    EXPECT_TRUE(Near(Ground(image, -0.33f, 0.6f), Shown(stone, {0.66f, 0.68f, 0.84f, 1}), 4));
    EXPECT_TRUE(Near(Ground(image, 0.33f, -0.6f), Shown(stone), 4));
    EXPECT_TRUE(Near(Ground(image, 1.2f, 1.2f), Shown(stone), 4));
}

TEST_F(ToonShaderTest, TheVertexColourVariantTintsByTheMeshColours) {
    auto road = PlaceholderMeshes::Road({4, 4});
    // The mesh gets one red entry for each vertex, but the plain material ignores them until a
    // copy with the keyword is used.
    road->SetColors(std::vector<Color>(static_cast<size_t>(road->VertexCount()), Color{1, 0, 0, 1}));
    auto& renderer = Place(road, {0, 0, 0});
    const Color32 stone = PlaceholderPalette::Named[PlaceholderPalette::Stone];
    EXPECT_TRUE(Near(At(Render(), 32, 32), Shown(stone), 3));  // the keyword is off
    auto tinted = material->Copy("Citizens");
    tinted->EnableKeyword("_VERTEXCOLOR");
    tinted->SetFloat("_VertexColor", 1.0f);
    renderer.materials = {tinted};
    // The red vertices multiply the albedo, so green and blue drop to 0 and red stays as it was.
    EXPECT_TRUE(Near(At(Render(), 32, 32), {stone.r, 0, 0}, 3));
}

TEST_F(ToonShaderTest, TheInstancedVariantDrawsLikeSingleDraws) {
    material->SetInstancingEnabled(true);
    const auto tree = PlaceholderMeshes::Tree();
    const std::vector<glm::mat4> trees = {Trs({-0.5f, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1)),
                                          Trs({0.5f, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(1))};
    RenderParams params;
    params.material = material;
    Graphics::DrawMeshInstanced(params, tree, 0, trees);
    const RgbaImage instanced = Render();
    // Proves that the first picture went through instancing; otherwise two single paths might be
    // compared.
    EXPECT_GT(Renderer::Stats().instancedDrawCalls, 0);
    for (const glm::mat4& m : trees) Graphics::DrawMesh(params, tree, 0, m);
    const RgbaImage single = Render();
    for (int x : {16, 48}) {
        const auto a = At(instanced, x, 32), b = At(single, x, 32);
        EXPECT_TRUE(Near(a, {b[0], b[1], b[2]}, 1)) << x;
        // Two black pixels would agree as well, so black is ruled out.
        EXPECT_FALSE(Near(a, {0, 0, 0}, 10)) << x;
    }
}

}  // namespace
