/*
 * Collects flat-shaded triangles in four parallel lists and turns them into an engine mesh. The
 * solid shapes break down into Face calls, Face looks up the palette coordinate, and AddFace
 * appends the vertices and indices; Triangle appends on its own with a colour-cube coordinate.
 * Callers give corners in order round the edge plus a rough outward direction, and the winding is
 * worked out from these. ToMesh reads the lists without changing them, so more can be added
 * afterwards.
 */
#include "Client/Rendering/LowPolyMesh.h"

#include <array>
#include <cmath>
#include <string>

#include "Client/Rendering/ModelColorCube.h"
#include "Client/Rendering/OutlineNormals.h"
#include "Client/Rendering/PlaceholderPalette.h"
#include "Engine/Core/Exceptions.h"

namespace Fernvale::Client::Rendering {
namespace {

using Engine::Render::NormalizeOrZero;

constexpr float Pi = 3.1415927f;

// The k-th corner of a regular ring at height y; angles in single precision as ((k x pi) x 2) / sides.
glm::vec3 RingPoint(const glm::vec3& center, float radius, int k, int sides, float y) {
    // The last side of a ring asks for k = sides, which comes back to the first corner up to
    // rounding. The two copies may differ in their last digits.
    const float theta = (static_cast<float>(k) * Pi * 2.0f) / static_cast<float>(sides);
    return {center.x + radius * std::cos(theta), y, center.z + radius * std::sin(theta)};
}

}  // namespace

void LowPolyMesh::Face(const glm::vec3& outward, int swatch, std::span<const glm::vec3> corners) {
    AddFace(outward, PlaceholderPalette::Uv(swatch), corners);
}

void LowPolyMesh::AddFace(const glm::vec3& outward, const glm::vec2& uv, std::span<const glm::vec3> corners) {
    if (corners.size() < 3)
        throw Engine::ArgumentOutOfRangeException("corners", std::to_string(corners.size()), "needs at least three corners");
    // Only the first three corners decide the normal, so they must not lie on one line, and the
    // remaining corners must lie in the same plane.
    const glm::vec3 n = NormalizeOrZero(glm::cross(corners[1] - corners[0], corners[2] - corners[0]));
    const bool flipped = glm::dot(outward, n) < 0.0f;
    // Taken before the corners are appended, so the indices below point at this face's own
    // vertices.
    const auto base = static_cast<int32_t>(vertices.size());
    for (const glm::vec3& corner : corners) {
        vertices.push_back(corner);
        normals.push_back(flipped ? -n : n);
        uvs.push_back(uv);
    }
    const auto count = static_cast<int32_t>(corners.size());
    // A fan around the first corner, which is why the polygon must be convex. Four corners with
    // base 0 give 0,1,2 and 0,2,3; flipped they give 0,2,1 and 0,3,2. The vertices keep the
    // caller's order, and only the indices turn round.
    for (int32_t j = 1; j <= count - 2; ++j) {
        triangles.push_back(base);
        triangles.push_back(flipped ? base + j + 1 : base + j);
        triangles.push_back(flipped ? base + j : base + j + 1);
    }
}

void LowPolyMesh::Triangle(const glm::vec3& outward, const Engine::Render::Color& color, const glm::vec3& a,
                           const glm::vec3& b, const glm::vec3& c) {
    glm::vec3 n = glm::cross(b - a, c - a);
    // The cross product is twice the triangle's area long, so anything below about 5e-7 square
    // units is dropped here, before the lists are touched.
    if (glm::dot(n, n) < 1e-12f) return;
    n = NormalizeOrZero(n);
    const bool flipped = glm::dot(outward, n) < 0.0f;
    if (flipped) n = -n;
    const auto base = static_cast<int32_t>(vertices.size());
    const glm::vec2 uv = ModelColorCube::UvSrgb(color);
    // Unlike AddFace, a flipped triangle swaps b and c among the vertices themselves, so its
    // indices can simply count up.
    for (const glm::vec3& corner : {a, flipped ? c : b, flipped ? b : c}) {
        vertices.push_back(corner);
        normals.push_back(n);
        uvs.push_back(uv);
    }
    triangles.insert(triangles.end(), {base, base + 1, base + 2});
}

void LowPolyMesh::Box(const glm::vec3& min, const glm::vec3& max, int swatch) {
    const float x0 = min.x, y0 = min.y, z0 = min.z, x1 = max.x, y1 = max.y, z1 = max.z;
    // The corners run round the edge in whichever direction is handy, since the outward vector
    // settles the winding. In this top face the first three corners give a normal pointing down,
    // so AddFace flips it to face up.
    Face({0, 1, 0}, swatch, std::array<glm::vec3, 4>{{{x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}}});
    Face({-1, 0, 0}, swatch, std::array<glm::vec3, 4>{{{x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}}});
    Face({1, 0, 0}, swatch, std::array<glm::vec3, 4>{{{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}});
    Face({0, 0, -1}, swatch, std::array<glm::vec3, 4>{{{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}}});
    Face({0, 0, 1}, swatch, std::array<glm::vec3, 4>{{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}});
}

void LowPolyMesh::GableX(float x0, float x1, float z0, float z1, float baseY, float ridgeY, int swatch) {
    const float zm = (z0 + z1) * 0.5f;
    // The outward vector need not match the slope. With z from -1 to 1 and a rise of 0.5, the true
    // normal runs along (0, 1, -0.5); its dot product with (0, 1, -1) is 1.5, and the positive
    // sign is all that counts.
    Face({0, 1, -1}, swatch, std::array<glm::vec3, 4>{{{x0, baseY, z0}, {x1, baseY, z0}, {x1, ridgeY, zm}, {x0, ridgeY, zm}}});
    Face({0, 1, 1}, swatch, std::array<glm::vec3, 4>{{{x0, baseY, z1}, {x1, baseY, z1}, {x1, ridgeY, zm}, {x0, ridgeY, zm}}});
    Face({-1, 0, 0}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z0}, {x0, baseY, z1}, {x0, ridgeY, zm}}});
    Face({1, 0, 0}, swatch, std::array<glm::vec3, 3>{{{x1, baseY, z0}, {x1, baseY, z1}, {x1, ridgeY, zm}}});
}

void LowPolyMesh::GableZ(float x0, float x1, float z0, float z1, float baseY, float ridgeY, int swatch) {
    const float xm = (x0 + x1) * 0.5f;
    Face({-1, 1, 0}, swatch, std::array<glm::vec3, 4>{{{x0, baseY, z0}, {x0, baseY, z1}, {xm, ridgeY, z1}, {xm, ridgeY, z0}}});
    Face({1, 1, 0}, swatch, std::array<glm::vec3, 4>{{{x1, baseY, z0}, {x1, baseY, z1}, {xm, ridgeY, z1}, {xm, ridgeY, z0}}});
    Face({0, 0, -1}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z0}, {x1, baseY, z0}, {xm, ridgeY, z0}}});
    Face({0, 0, 1}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z1}, {x1, baseY, z1}, {xm, ridgeY, z1}}});
}

void LowPolyMesh::Pyramid(float x0, float x1, float z0, float z1, float baseY, float apexY, int swatch) {
    // Each of the four sides gets its own copy of the apex, because each copy carries a different
    // flat normal.
    const glm::vec3 apex((x0 + x1) * 0.5f, apexY, (z0 + z1) * 0.5f);
    Face({0, 1, -1}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z0}, {x1, baseY, z0}, apex}});
    Face({0, 1, 1}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z1}, {x1, baseY, z1}, apex}});
    Face({-1, 1, 0}, swatch, std::array<glm::vec3, 3>{{{x0, baseY, z0}, {x0, baseY, z1}, apex}});
    Face({1, 1, 0}, swatch, std::array<glm::vec3, 3>{{{x1, baseY, z0}, {x1, baseY, z1}, apex}});
}

void LowPolyMesh::Prism(const glm::vec3& center, float radius, float y0, float y1, int sides, int swatch) {
    // Checked before anything is added, so a refused prism leaves the builder as it was.
    if (sides < 3) throw Engine::ArgumentOutOfRangeException("sides", std::to_string(sides), "needs at least three sides");
    for (int k = 0; k < sides; ++k) {
        const glm::vec3 a = RingPoint(center, radius, k, sides, y0), b = RingPoint(center, radius, k + 1, sides, y0);
        // Points from the axis to the middle of this side's edge. With four sides, radius 1 and
        // the centre at the origin, side 0 runs from (1, 0) to (0, 1) in x and z, which gives
        // (0.5, 0, 0.5).
        const glm::vec3 outward((a.x + b.x) * 0.5f - center.x, 0.0f, (a.z + b.z) * 0.5f - center.z);
        Face(outward, swatch,
             std::array<glm::vec3, 4>{a, b, RingPoint(center, radius, k + 1, sides, y1), RingPoint(center, radius, k, sides, y1)});
    }
    std::vector<glm::vec3> cap;
    cap.reserve(static_cast<size_t>(sides));
    // The cap is a single polygon with its own vertices, apart from those of the walls, so it can
    // keep an upward normal. Five sides make a fan of three triangles.
    for (int k = 0; k < sides; ++k) cap.push_back(RingPoint(center, radius, k, sides, y1));
    Face({0, 1, 0}, swatch, cap);
}

void LowPolyMesh::Cone(const glm::vec3& center, float radius, float y0, float y1, int sides, int swatch) {
    // Tilts the outward vector up for an apex above the ring and down for one below. When y1
    // equals y0 the faces lie flat and this term alone decides their direction, which is up.
    const float h = y1 - y0 >= 0.0f ? radius * 0.5f : -radius * 0.5f;
    const glm::vec3 apex(center.x, y1, center.z);
    for (int k = 0; k < sides; ++k) {
        const glm::vec3 a = RingPoint(center, radius, k, sides, y0), b = RingPoint(center, radius, k + 1, sides, y0);
        const glm::vec3 outward((a.x + b.x) * 0.5f - center.x, h, (a.z + b.z) * 0.5f - center.z);
        Face(outward, swatch, std::array<glm::vec3, 3>{a, b, apex});
    }
}

glm::vec3 LowPolyMesh::Ring(const glm::vec3& center, float radius, int i, int sides) {
    return RingPoint(center, radius, i, sides, 0.0f);
}

std::shared_ptr<Engine::Render::Mesh> LowPolyMesh::ToMesh(const std::string& name) const {
    auto mesh = Engine::Render::Mesh::Create(name);
    // A 16-bit index ends at 65,535, so larger meshes switch to 32 bits before the triangles are
    // set.
    if (vertices.size() > 65535) mesh->SetIndexFormat(Engine::Render::IndexFormat::UInt32);
    mesh->SetVertices(vertices);
    mesh->SetNormals(normals);
    mesh->SetUv(0, uvs);
    // The smoothed normals travel in a texture channel so that the flat ones stay in place for
    // shading.
    mesh->SetUv(OutlineNormals::Channel, OutlineNormals::Smooth(vertices, normals));
    mesh->SetTriangles(std::vector<uint32_t>(triangles.begin(), triangles.end()));
    mesh->RecalculateBounds();
    mesh->UploadMeshData(false);
    return mesh;
}

}  // namespace Fernvale::Client::Rendering
