#include <gtest/gtest.h>

#include <limits>

#include "../../Engine/Render/SceneFixture.h"
#include "Client/World/VisibleMeshRaycast.h"

namespace {

using namespace Fernvale::Client::World;
using namespace Engine::Render;

constexpr float Largest = std::numeric_limits<float>::max();

// One triangle in the plane z = 0 with corners (0,0), (1,0) and (0,1); a second, optional one at z = 1.
std::shared_ptr<Mesh> Triangles(bool second, bool trailingPair = false) {
    auto mesh = Mesh::Create("Triangles");
    mesh->SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}});
    std::vector<uint32_t> indices = {0, 1, 2};
    if (second) indices.insert(indices.end(), {3, 4, 5});
    mesh->SetTriangles(indices);
    mesh->RecalculateBounds();
    if (trailingPair) mesh->SetBounds(Bounds::FromMinMax({0, 0, 0}, {1, 1, 1}));
    return mesh;
}

TEST(VisibleMeshRaycast, TrianglesAreHitOnBothFacesAndTheNearestWins) {
    const auto mesh = Triangles(true);
    struct Case {
        glm::vec3 origin, direction;
        bool hit;
        float distance;
    };
    const Case cases[] = {
        {{0.2f, 0.2f, -2}, {0, 0, 1}, true, 2},    // front of the first
        {{0.2f, 0.2f, 3}, {0, 0, -1}, true, 2},    // from behind: the second is nearer
        {{0.5f, 0.5f, -1}, {0, 0, 1}, true, 1},    // on the edge, u + v exactly 1
        {{0.6f, 0.6f, -1}, {0, 0, 1}, false, 0},   // past the edge, inside the box
        {{-1, 0.2f, 0}, {1, 0, 0}, false, 0},      // in the plane of the first, and of neither box face
    };
    for (const auto& c : cases) {
        float distance = 0;
        EXPECT_EQ(VisibleMeshRaycast::Hit(mesh, glm::mat4(1.0f), Ray(c.origin, c.direction), distance), c.hit)
            << c.origin.x << "," << c.origin.z;
        EXPECT_NEAR(distance, c.hit ? c.distance : Largest, 1e-5f);
    }
}

TEST(VisibleMeshRaycast, DistancesAreInTheWorldAfterTheMatrix) {
    const auto mesh = Triangles(false);
    const glm::mat4 placed = Trs({10, 0, 0}, glm::quat(1, 0, 0, 0), glm::vec3(4));
    float distance = 0;
    ASSERT_TRUE(VisibleMeshRaycast::Hit(mesh, placed, Ray({11, 1, -5}, {0, 0, 1}), distance));
    EXPECT_NEAR(distance, 5.0f, 1e-5f);
    EXPECT_FALSE(VisibleMeshRaycast::Hit(mesh, placed, Ray({13.5f, 3.5f, -5}, {0, 0, 1}), distance));
    EXPECT_FALSE(VisibleMeshRaycast::Hit(std::shared_ptr<const Mesh>(), placed, Ray({11, 1, -5}, {0, 0, 1}), distance));
    EXPECT_EQ(distance, Largest);
}

using VisibleMeshRaycastScene = Testing::SceneFixture;

TEST_F(VisibleMeshRaycastScene, UnreadableMeshesAndRenderersWithoutMeshAnswerWithTheirBox) {
    auto mesh = Triangles(false);
    mesh->UploadMeshData(true);
    float distance = 0;
    // Where the triangle is missing but the box is not.
    ASSERT_TRUE(VisibleMeshRaycast::Hit(mesh, glm::mat4(1.0f), Ray({0.9f, 0.9f, -3}, {0, 0, 1}), distance));
    EXPECT_NEAR(distance, 3.0f, 1e-5f);

    const MeshRenderer& empty = Add<MeshRenderer>("Empty", {0, 0, 5});
    EXPECT_TRUE(VisibleMeshRaycast::Hit(&empty, Ray({0, 0, 0}, {0, 0, 1}), distance));
    EXPECT_NEAR(distance, 5.0f, 1e-5f);
    EXPECT_FALSE(VisibleMeshRaycast::Hit(static_cast<const MeshRenderer*>(nullptr), Ray(), distance));
    EXPECT_EQ(distance, Largest);
}

TEST(VisibleMeshRaycast, GeometryIsReadOnceAndDroppedWithItsMesh) {
    auto mesh = Triangles(false);
    float distance = 0;
    ASSERT_TRUE(VisibleMeshRaycast::Hit(mesh, glm::mat4(1.0f), Ray({0.2f, 0.2f, -1}, {0, 0, 1}), distance));
    // The cached shape is kept: a later edit does not move what is picked.
    mesh->SetVertices({{5, 5, 0}, {6, 5, 0}, {5, 6, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    EXPECT_TRUE(VisibleMeshRaycast::Hit(mesh, glm::mat4(1.0f), Ray({0.2f, 0.2f, -1}, {0, 0, 1}), distance));
    mesh.reset();
    // Many short-lived meshes do not pile up in the cache.
    for (int i = 0; i < 1000; ++i)
        VisibleMeshRaycast::Hit(Triangles(false), glm::mat4(1.0f), Ray({0.2f, 0.2f, -1}, {0, 0, 1}), distance);
    EXPECT_LT(VisibleMeshRaycast::CacheSize(), 200u);
}

}  // namespace
