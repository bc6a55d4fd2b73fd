#pragma once
// Builds flat-shaded low-poly meshes whose colours come from a palette texture: every face owns
// its vertices, which carry the face's normal and the texture coordinate of one palette cell.
// Faces in the placeholder palette come from Face and the shapes; single triangles in any colour
// go through the model colour cube. The finished mesh also carries smoothed outline normals.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Engine/Render/Math.h"
#include "Engine/Render/Mesh.h"

namespace Fernvale::Client::Rendering {

class LowPolyMesh {
public:
    std::vector<glm::vec3> vertices;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    // Three per triangle, wound so that (second - first) x (third - first) points outward.
    std::vector<int32_t> triangles;

    // A flat convex polygon in palette swatch `swatch`; only the sign of outward . normal matters.
    void Face(const glm::vec3& outward, int swatch, std::span<const glm::vec3> corners);
    void AddFace(const glm::vec3& outward, const glm::vec2& uv, std::span<const glm::vec3> corners);
    // A flat triangle in any sRGB colour (through the colour cube); a degenerate one is dropped.
    void Triangle(const glm::vec3& outward, const Engine::Render::Color& color, const glm::vec3& a,
                  const glm::vec3& b, const glm::vec3& c);

    // An axis-aligned box without its bottom face.
    void Box(const glm::vec3& min, const glm::vec3& max, int swatch);
    // Gable roofs over the rectangle, ridge along x or z.
    void GableX(float x0, float x1, float z0, float z1, float baseY, float ridgeY, int swatch);
    void GableZ(float x0, float x1, float z0, float z1, float baseY, float ridgeY, int swatch);
    // A four-sided pyramid over the rectangle with its apex above the centre, no base.
    void Pyramid(float x0, float x1, float z0, float z1, float baseY, float apexY, int swatch);
    // An upright regular prism with a top cap and no bottom; needs at least three sides.
    void Prism(const glm::vec3& center, float radius, float y0, float y1, int sides, int swatch);
    // A cone from a regular ring at y0 to an apex at y1, no base; no sides add nothing.
    void Cone(const glm::vec3& center, float radius, float y0, float y1, int sides, int swatch);
    // The i-th of `sides` points on the horizontal circle about the centre, at height 0.
    static glm::vec3 Ring(const glm::vec3& center, float radius, int i, int sides);

    // The finished mesh, uploaded and kept readable for exact picking; the builder is unchanged.
    std::shared_ptr<Engine::Render::Mesh> ToMesh(const std::string& name) const;
};

}  // namespace Fernvale::Client::Rendering
