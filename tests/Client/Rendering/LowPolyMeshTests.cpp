/*
 * Checks the low-poly geometry from single faces up to finished placeholder models. LowPolyMesh
 * gathers vertices, normals and palette coordinates in lists of equal length, plus triangle
 * indices, and turns each face towards an outward hint. OutlineNormals then averages normals that
 * meet at one position, and ToMesh packs everything into an engine mesh. The last test covers
 * PlaceholderMeshes, whose buildings depend on their id and footprint. Triangle counts serve as a
 * fingerprint of which parts a model was built from.
 */
#include <gtest/gtest.h>

#include <array>

#include "Client/Rendering/LowPolyMesh.h"
#include "Client/Rendering/ModelColorCube.h"
#include "Client/Rendering/OutlineNormals.h"
#include "Client/Rendering/PlaceholderMeshes.h"
#include "Engine/Core/Exceptions.h"

namespace {

using namespace Fernvale::Client::Rendering;
namespace Palette = PlaceholderPalette;

// The cross product of two edges, which shows the side a triangle faces by its corner order,
// whatever normals are stored. Its length is twice the area, so callers use the sign alone. Each
// triangle takes three indices, so triangle 1 starts at index 3.
glm::vec3 Winding(const LowPolyMesh& mesh, size_t triangle) {
    const glm::vec3 a = mesh.vertices[static_cast<size_t>(mesh.triangles[triangle * 3])];
    const glm::vec3 b = mesh.vertices[static_cast<size_t>(mesh.triangles[triangle * 3 + 1])];
    const glm::vec3 c = mesh.vertices[static_cast<size_t>(mesh.triangles[triangle * 3 + 2])];
    return glm::cross(b - a, c - a);
}

TEST(LowPolyMesh, FacesTurnToTheOutwardHintKeepingTheirCornerOrder) {
    const std::array<glm::vec3, 4> square = {{{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}};  // normal -y as given
    LowPolyMesh up;
    up.Face({0, 1, 0}, Palette::Wall, square);
    LowPolyMesh down;
    down.Face({0, -1, 0}, Palette::Wall, square);
    EXPECT_EQ(up.vertices, down.vertices);  // the corners stay in order
    // The square becomes two triangles that share corner 0. Facing the other way swaps the last
    // two indices of each, 0 1 2 into 0 2 1, and leaves the vertices alone.
    EXPECT_EQ(up.triangles, (std::vector<int32_t>{0, 2, 1, 0, 3, 2}));
    EXPECT_EQ(down.triangles, (std::vector<int32_t>{0, 1, 2, 0, 2, 3}));
    for (size_t t = 0; t < 2; ++t) EXPECT_GT(Winding(up, t).y, 0.0f);
    EXPECT_EQ(up.normals[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(down.normals[0], glm::vec3(0, -1, 0));
    EXPECT_EQ(up.uvs[3], Palette::Uv(Palette::Wall));

    // The dot product of (1, 0, 0) with the normal (0, -1, 0) is 0, and only a negative one turns
    // the face.
    LowPolyMesh sideways;  // a hint at right angles does not flip
    sideways.Face({1, 0, 0}, Palette::Wall, square);
    EXPECT_EQ(sideways.triangles, down.triangles);
    // Corners on one line have a cross product of zero, which cannot be normalised. The normal
    // must then be zero, not NaN, and Face still keeps the triangle.
    LowPolyMesh collinear;
    collinear.Face({0, 1, 0}, Palette::Wall, std::array<glm::vec3, 3>{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}});
    EXPECT_EQ(collinear.normals[0], glm::vec3(0.0f));
    EXPECT_EQ(collinear.triangles, (std::vector<int32_t>{0, 1, 2}));
}

TEST(LowPolyMesh, RefusedShapesLeaveTheBuilderUnchanged) {
    LowPolyMesh mesh;
    mesh.Box({0, 0, 0}, {1, 1, 1}, Palette::Stone);
    const size_t before = mesh.vertices.size();
    // Two corners make no face and two sides make no prism, so both throw. A cone with 0 sides
    // just adds nothing.
    EXPECT_THROW(mesh.Face({0, 1, 0}, 0, std::array<glm::vec3, 2>{}), Engine::ArgumentOutOfRangeException);
    EXPECT_THROW(mesh.Prism({0, 0, 0}, 1, 0, 1, 2, 0), Engine::ArgumentOutOfRangeException);
    mesh.Cone({0, 0, 0}, 1, 0, 1, 0, 0);
    // Unlike Face, the colour overload drops a triangle without area.
    mesh.Triangle({0, 1, 0}, {1, 0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0});  // degenerate
    EXPECT_EQ(mesh.vertices.size(), before);
    EXPECT_EQ(mesh.normals.size(), before);
    EXPECT_EQ(mesh.uvs.size(), before);
}

TEST(LowPolyMesh, ColourTrianglesSwapToFaceOutwardAndUseTheCube) {
    LowPolyMesh mesh;
    const Engine::Render::Color red{1, 0, 0, 1};
    // The corners as given have normal (0, 1, 0), against the hint. This overload swaps the
    // vertices themselves, where Face reorders the indices.
    mesh.Triangle({0, -1, 0}, red, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});  // wound up, hinted down
    EXPECT_EQ(mesh.vertices[1], glm::vec3(1, 0, 0));                    // b and c swapped
    EXPECT_EQ(mesh.normals[0], glm::vec3(0, -1, 0));
    EXPECT_LT(Winding(mesh, 0).y, 0.0f);
    EXPECT_EQ(mesh.uvs[2], ModelColorCube::UvSrgb(red));
}

TEST(LowPolyMesh, ShapesAreClosedOutwardFacingHulls) {
    struct Case {
        const char* name;
        void (*build)(LowPolyMesh&);
        size_t triangles;
    };
    // A box counts 10 triangles, five faces of two. A five-sided prism has 5 * 2 for its sides and
    // 3 for one five-cornered cap, and a six-sided cone has one per side.
    const Case cases[] = {
        {"box", [](LowPolyMesh& m) { m.Box({-1, 0, -1}, {1, 2, 1}, 0); }, 10},
        {"gable x", [](LowPolyMesh& m) { m.GableX(-1, 1, -1, 1, 0, 1, 0); }, 6},
        {"gable z", [](LowPolyMesh& m) { m.GableZ(-1, 1, -1, 1, 0, 1, 0); }, 6},
        {"pyramid", [](LowPolyMesh& m) { m.Pyramid(-1, 1, -1, 1, 0, 1, 0); }, 4},
        {"prism", [](LowPolyMesh& m) { m.Prism({0, 0, 0}, 1, 0, 1, 5, 0); }, 13},
        {"cone", [](LowPolyMesh& m) { m.Cone({0, 0, 0}, 1, 0, 1, 6, 0); }, 6},
    };
    for (const auto& c : cases) {
        LowPolyMesh mesh;
        c.build(mesh);
        ASSERT_EQ(mesh.triangles.size(), c.triangles * 3) << c.name;
        // A point within each of the shapes. They are convex, so a triangle faces outward exactly
        // when its winding points away from this point.
        const glm::vec3 inside(0, 0.4f, 0);
        for (size_t t = 0; t < c.triangles; ++t) {
            const glm::vec3 a = mesh.vertices[static_cast<size_t>(mesh.triangles[t * 3])];
            EXPECT_GT(glm::dot(Winding(mesh, t), a - inside), 0.0f) << c.name << " triangle " << t;
        }
    }
    // Step 4 of 4 is a full turn, so the point is the centre plus the radius along x: 3 + 2 = 5.
    // The centre's height of 7 is not used. The comparison is loose because sine and cosine of a
    // full turn are not exact.
    const glm::vec3 last = LowPolyMesh::Ring({3, 7, 4}, 2, 4, 4);  // back at the start, height 0
    EXPECT_NEAR(last.x, 5.0f, 1e-5f);
    EXPECT_NEAR(last.z, 4.0f, 1e-5f);
    EXPECT_EQ(last.y, 0.0f);
}

TEST(OutlineNormals, SharedPositionsShareOneNormal) {
    LowPolyMesh cube;
    cube.Box({0, 0, 0}, {1, 1, 1}, 0);
    const auto smooth = OutlineNormals::Smooth(cube.vertices, cube.normals);
    ASSERT_EQ(smooth.size(), cube.vertices.size());
    // The top corner (1, 1, 1) belongs to the up, +x and +z faces: one diagonal normal for all.
    const glm::vec3 diagonal = glm::normalize(glm::vec3(1, 1, 1));
    int seen = 0;
    for (size_t i = 0; i < cube.vertices.size(); ++i) {
        // Each face has its own copy of a corner, so one position appears several times in the
        // list.
        if (cube.vertices[i] != glm::vec3(1, 1, 1)) continue;
        ++seen;
        EXPECT_NEAR(glm::distance(smooth[i], diagonal), 0.0f, 1e-6f);
        EXPECT_NE(cube.normals[i], smooth[i]);
    }
    // Guards against a loop that matched nothing and so checked nothing.
    EXPECT_EQ(seen, 3);
    // Opposite normals at one point cancel: each vertex keeps its own.
    const auto cancelled = OutlineNormals::Smooth({{0, 0, 0}, {0.0004f, 0, 0}}, {{0, 1, 0}, {0, -1, 0}});
    EXPECT_EQ(cancelled[0], glm::vec3(0, 1, 0));
    EXPECT_EQ(cancelled[1], glm::vec3(0, -1, 0));
}

TEST(LowPolyMesh, ToMeshCarriesPaletteAndOutlineChannelsAndSwitchesTo32BitPast65535) {
    LowPolyMesh mesh;
    mesh.Box({0, 0, 0}, {1, 1, 1}, Palette::Marker);
    const auto built = mesh.ToMesh("Box");
    EXPECT_EQ(built->Name(), "Box");
    EXPECT_EQ(built->UvDimension(0), 2);
    EXPECT_EQ(built->UvDimension(OutlineNormals::Channel), 3);
    EXPECT_TRUE(built->Readable());
    EXPECT_EQ(built->GetBounds(), Engine::Render::Bounds::FromMinMax({0, 0, 0}, {1, 1, 1}));
    EXPECT_EQ(built->GetIndexFormat(), Engine::Render::IndexFormat::UInt16);

    for (int vertices : {65535, 65536}) {
        LowPolyMesh big;
        // Filled by hand to reach the limit exactly; the three lists need the same length.
        big.vertices.assign(static_cast<size_t>(vertices), glm::vec3(0.0f));
        big.normals.assign(big.vertices.size(), glm::vec3(0, 1, 0));
        big.uvs.assign(big.vertices.size(), glm::vec2(0.0f));
        // Uses the highest index. The format follows the vertex count: with 65536 vertices that
        // index is 65535, which would still fit in 16 bits, yet 32 are expected.
        big.triangles = {0, 1, vertices - 1};
        EXPECT_EQ(big.ToMesh("Big")->GetIndexFormat(),
                  vertices > 65535 ? Engine::Render::IndexFormat::UInt32 : Engine::Render::IndexFormat::UInt16);
    }
}

TEST(PlaceholderMeshes, BuildingColoursAndRoofsFollowTheIdAndFootprint) {
    // Fixed numbers, so that a change to the hash or to how text is split into units is noticed.
    // The last two cases reach beyond ASCII, where counting bytes would give other results.
    EXPECT_EQ(PlaceholderMeshes::Fnv("abc"), 440920331u);
    EXPECT_EQ(PlaceholderMeshes::Fnv(""), 2166136261u);
    EXPECT_EQ(PlaceholderMeshes::Fnv("caf\u00e9"), 856211068u);      // one UTF-16 unit
    EXPECT_EQ(PlaceholderMeshes::Fnv("\U0001F332tree"), 4037819015u);  // a surrogate pair

    // "abc" as 1 x 1: Wood walls 0.93 high, a RoofBlue pyramid 0.5 high, no chimney.
    const auto abc = PlaceholderMeshes::Building("abc", {1, 1});
    EXPECT_EQ(abc->Name(), "Placeholder abc");
    EXPECT_EQ(abc->TriangleCount(), 10 + 4);
    const auto bounds = abc->GetBounds();
    EXPECT_NEAR(bounds.Max().y, 0.93f + 0.5f, 1e-5f);
    EXPECT_NEAR(bounds.Max().x, 0.38f + 0.08f, 1e-5f);
    const auto& uvs = abc->Uv(0);
    // The list holds two numbers per vertex. Walls are added first and the roof last, so the first
    // pair shows the wall colour and the last pair the roof's.
    EXPECT_EQ(glm::vec2(uvs[0], uvs[1]), Palette::Uv(Palette::Wood));
    EXPECT_EQ(glm::vec2(uvs.end()[-2], uvs.end()[-1]), Palette::Uv(Palette::RoofBlue));

    struct Case {
        int32_t w, h;
        int triangles;  // walls 10, pyramid 4, gable 6, chimney 10
    };
    // Square footprints get the pyramid and the others a gable; the chimney appears here where
    // both sides are at least 2. So 2 x 2 gives 10 + 4 + 10 = 24 and 3 x 2 gives 10 + 6 + 10 = 26.
    const Case cases[] = {{2, 1, 16}, {1, 2, 16}, {2, 2, 24}, {1, 3, 16}, {3, 2, 26}};
    for (const auto& c : cases)
        EXPECT_EQ(PlaceholderMeshes::Building("x", {c.w, c.h})->TriangleCount(), c.triangles) << c.w << "x" << c.h;
    const auto empty = PlaceholderMeshes::Building("", {1, 1});
    EXPECT_EQ(empty->Name(), "Placeholder ");
    EXPECT_NEAR(empty->GetBounds().Max().y, 0.63f + 0.5f, 1e-5f);  // WallWhite, no extra height

    EXPECT_EQ(PlaceholderMeshes::Tree()->Name(), "Tree");
    // Written in the same terms as the shape counts above: 5 * 2 + 3 matches a five-sided prism
    // with its cap, and each 6 a six-sided cone.
    EXPECT_EQ(PlaceholderMeshes::Tree()->TriangleCount(), 5 * 2 + 3 + 6 + 6);
    EXPECT_EQ(PlaceholderMeshes::Rock()->TriangleCount(), 5 * 2 + 3 + 5);
    // A road of width 2 is centred on the origin, so it reaches x = 1.
    EXPECT_NEAR(PlaceholderMeshes::Road({2, 1})->GetBounds().Max().x, 1.0f, 1e-6f);
}

}  // namespace
