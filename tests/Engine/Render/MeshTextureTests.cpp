/*
 * Checks the rules that Mesh, Texture and the half float conversion apply to data on the CPU side,
 * with no window or GL context. Each mesh or texture is filled, given input that breaks a rule,
 * and read back. Releasing the data comes last in a test or is followed only by checks that hold
 * without it, since reads throw from then on.
 */
#include <gtest/gtest.h>

#include "Engine/Core/Exceptions.h"
#include "Engine/Render/Gl/HalfFloat.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/Texture.h"

namespace {

using namespace Engine;
using namespace Engine::Render;

// A unit square in the plane y = 0 whose winding faces +y. Bounds and normals are left for the
// test to compute.
std::shared_ptr<Mesh> Quad() {
    auto mesh = Mesh::Create("Quad");
    mesh->SetVertices({{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3});
    return mesh;
}

TEST(Mesh, ChannelsMustMatchTheVertexCountAndIndicesMustNameVertices) {
    auto mesh = Quad();
    EXPECT_THROW(mesh->SetNormals({{0, 1, 0}}), ArgumentException);
    EXPECT_THROW(mesh->SetUv(3, std::vector<glm::vec3>(3)), ArgumentException);
    // The highest UV channel is 3, as the accepted call below shows.
    EXPECT_THROW(mesh->SetUv(4, std::vector<glm::vec2>(4)), ArgumentOutOfRangeException);
    EXPECT_THROW(mesh->SetTriangles({0, 1, 4}), ArgumentException);
    EXPECT_THROW(mesh->SetTriangles({0, 1}), ArgumentException);
    mesh->SetUv(3, std::vector<glm::vec3>(4, glm::vec3(0, 1, 0)));
    EXPECT_EQ(mesh->UvDimension(3), 3);
    // UVs come back as a flat run of floats: 4 vertices times 3 components.
    EXPECT_EQ(mesh->Uv(3).size(), 12u);
    // A new vertex count drops what no longer fits.
    mesh->SetVertices(std::vector<glm::vec3>(5));
    EXPECT_EQ(mesh->UvDimension(3), 0);
    // The triangles go as well, although their indices 0 to 3 would still fit five vertices, so
    // they must be set again after the vertex count changes.
    EXPECT_EQ(mesh->IndexCount(0), 0);
}

TEST(Mesh, SixteenBitIndicesRefuseVerticesPast65535) {
    auto mesh = Mesh::Create();
    mesh->SetVertices(std::vector<glm::vec3>(70000));
    // Vertex 65536 exists, but its index doesn't fit in 16 bits. The vertex count alone is no
    // obstacle; what counts is the largest index used.
    EXPECT_THROW(mesh->SetTriangles({0, 1, 65536}), ArgumentException);
    mesh->SetTriangles({0, 1, 65535});
    mesh->SetIndexFormat(IndexFormat::UInt32);
    mesh->SetTriangles({0, 1, 69999});
    // Going back to 16 bits is refused while index 69999 is stored.
    EXPECT_THROW(mesh->SetIndexFormat(IndexFormat::UInt16), ArgumentException);
}

TEST(Mesh, ReleasedMeshRefusesReadsButKeepsItsCountsAndBounds) {
    auto mesh = Quad();
    // The bounds have to be computed before the release, since the vertices can't be read
    // afterwards.
    mesh->RecalculateBounds();
    const uint64_t version = mesh->Version();
    mesh->UploadMeshData(true);
    EXPECT_GT(mesh->Version(), version);
    EXPECT_FALSE(mesh->Readable());
    EXPECT_THROW((void)mesh->Vertices(), InvalidOperationException);
    EXPECT_THROW(mesh->SetVertices({}), InvalidOperationException);
    EXPECT_EQ(mesh->VertexCount(), 4);
    EXPECT_EQ(mesh->TriangleCount(), 2);
    EXPECT_EQ(mesh->GetBounds(), Bounds::FromMinMax({0, 0, 0}, {1, 0, 1}));
}

TEST(Mesh, RecalculatedNormalsFollowTheWindingAndAreShared) {
    auto mesh = Quad();
    mesh->RecalculateNormals();
    for (const glm::vec3& n : mesh->Normals()) {
        EXPECT_NEAR(n.y, 1.0f, 1e-6f);  // (b - a) x (c - a) of this winding points up
    }
    // Ids belong to the object, so two meshes with the same name and content still differ.
    EXPECT_NE(Quad()->InstanceId(), Quad()->InstanceId());
}

TEST(Texture, PixelDataMatchesTheFormatAndRegionsStayInside) {
    auto texture = Texture::Create(4, 2, TextureFormat::R16);
    // Eight texels of two bytes need 16 bytes, so 8 are refused.
    EXPECT_THROW(texture->SetPixelData(std::vector<uint8_t>(8)), ArgumentException);
    texture->SetPixelData(std::vector<uint8_t>(16, 7));
    const std::vector<uint8_t> patch = {1, 2, 3, 4};
    // Row 1 starts at byte 4 * 2 = 8 and column 1 at byte 10, so the two patched texels fill bytes
    // 10 to 13 and byte 14 keeps its 7.
    texture->SetPixelData(1, 1, 2, 1, patch);
    const auto pixels = texture->PixelData();
    EXPECT_EQ(pixels[10], 1);  // row 1, column 1, low byte
    EXPECT_EQ(pixels[13], 4);
    EXPECT_EQ(pixels[14], 7);
    // Columns 3 and 4 are asked for, but the last column is 3.
    EXPECT_THROW(texture->SetPixelData(3, 1, 2, 1, patch), ArgumentException);
    EXPECT_THROW(Texture::Create(2, 2, TextureFormat::R8, false, true), ArgumentException);
    EXPECT_THROW(Texture::Create(0, 2, TextureFormat::R8), ArgumentOutOfRangeException);
    texture->Apply(true);
    EXPECT_THROW((void)texture->PixelData(), InvalidOperationException);
}

TEST(HalfFloat, SixteenBitTexelsKeepTheirValueWhereNormalisedTexelsAreMissing) {
    struct Case {
        float value;
        uint16_t half;
    };
    // One third is 1.333 * 2^-2: the biased exponent 13 gives 0x3400 and the fraction 341 of 1024
    // adds 0x155, making 0x3555. Values too large stop at 0x7BFF, which is 65504, instead of
    // becoming infinity, and tiny ones become zero.
    const Case cases[] = {
        {0.0f, 0x0000}, {1.0f, 0x3C00}, {0.5f, 0x3800}, {0.25f, 0x3400},
        {1.0f / 3.0f, 0x3555},  // rounded to nearest
        {1e-6f, 0x0000},        // below the normal halves
        {1e9f, 0x7BFF},         // the largest half
        {-2.0f, 0xC000},
    };
    for (const auto& c : cases) EXPECT_EQ(Gl::ToHalf(c.value), c.half) << c.value;
}

}  // namespace
