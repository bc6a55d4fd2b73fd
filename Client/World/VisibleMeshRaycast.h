#pragma once
// Exact picking: a world-space ray against the triangles a renderer shows, after its bounding box.
// A mesh's positions and indices are read once and served from the cache; a mesh that is not
// readable on the CPU counts as hit wherever its bounding box is.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Engine/Render/Math.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/MeshRenderer.h"

namespace Fernvale::Client::World {

class VisibleMeshRaycast {
public:
    struct Geometry {
        std::weak_ptr<const Engine::Render::Mesh> Mesh;
        // Local positions and three indices per triangle, absent for a mesh not readable on the CPU.
        std::optional<std::vector<glm::vec3>> Vertices;
        std::optional<std::vector<uint32_t>> Triangles;
    };

    // The distance is along the ray; the largest float when nothing is hit.
    static bool Hit(const Engine::Render::MeshRenderer* renderer, const Engine::Render::Ray& ray, float& distance);
    static bool Hit(const std::shared_ptr<const Engine::Render::Mesh>& mesh, const glm::mat4& localToWorld,
                    const Engine::Render::Ray& ray, float& distance);
    // Cached geometries (entries of destroyed meshes are dropped as the cache grows).
    static size_t CacheSize();

private:
    static const Geometry* GeometryFor(const std::shared_ptr<const Engine::Render::Mesh>& mesh);
    static float WorldDistance(const glm::mat4& localToWorld, const Engine::Render::Ray& ray, const glm::vec3& localHit);
    static bool Triangle(const Engine::Render::Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                         float& distance);
};

}  // namespace Fernvale::Client::World
