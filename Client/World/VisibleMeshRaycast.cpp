/*
 * Finds how far along a world ray a mesh is hit. The ray is moved into the mesh's local space,
 * tested against the bounding box and then against the cached triangles, and the nearest local hit
 * is carried back to world space for measuring. The cache is one static map without a lock, so
 * calls must not overlap across threads.
 */
#include "Client/World/VisibleMeshRaycast.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace Fernvale::Client::World {
namespace {

using namespace Engine::Render;

constexpr float NoHit = std::numeric_limits<float>::max();

// Keyed by the mesh's never-reused instance id.
struct Cache {
    std::unordered_map<uint64_t, VisibleMeshRaycast::Geometry> entries;
    // The entry count at which the next insertion first sweeps out expired meshes.
    size_t pruneAt = 64;
};

Cache& Geometries() {
    static Cache cache;
    return cache;
}

}  // namespace

size_t VisibleMeshRaycast::CacheSize() { return Geometries().entries.size(); }

bool VisibleMeshRaycast::Hit(const MeshRenderer* renderer, const Ray& ray, float& distance) {
    distance = NoHit;
    if (renderer == nullptr) return false;
    if (renderer->mesh) return Hit(renderer->mesh, renderer->LocalToWorld(), ray, distance);
    // Without a mesh the world bounds stand in for the shape.
    return renderer->WorldBounds().IntersectRay(ray, distance);
}

bool VisibleMeshRaycast::Hit(const std::shared_ptr<const Mesh>& mesh, const glm::mat4& localToWorld, const Ray& ray,
                             float& distance) {
    distance = NoHit;
    if (!mesh) return false;
    const glm::mat4 worldToLocal = glm::inverse(localToWorld);
    const glm::vec3 direction = TransformVector(worldToLocal, ray.direction);
    // A matrix that squashes the ray to almost nothing leaves no direction to test.
    if (glm::length(direction) < 1e-6f) return false;
    const Ray local(TransformPoint(worldToLocal, ray.origin), direction);

    float entry = 0;
    if (!mesh->GetBounds().IntersectRay(local, entry)) return false;
    const Geometry* geometry = GeometryFor(mesh);
    glm::vec3 localHit;
    if (geometry == nullptr) {
        // No triangles to read, so the point where the ray enters the box serves as the hit.
        localHit = local.GetPoint(entry);
    } else {
        const auto& vertices = *geometry->Vertices;
        const auto& triangles = *geometry->Triangles;
        float nearest = NoHit;
        bool any = false;
        // Stopping at k + 2 skips an incomplete triangle at the end of the indices.
        for (size_t k = 0; k + 2 < triangles.size(); k += 3) {
            float t = 0;
            if (Triangle(local, vertices[triangles[k]], vertices[triangles[k + 1]], vertices[triangles[k + 2]], t) &&
                t < nearest) {
                nearest = t;
                any = true;
            }
        }
        if (!any) return false;
        localHit = local.GetPoint(nearest);
    }
    // Local lengths differ from world lengths under scale: 3 local units at a uniform scale of 2
    // are 6 world units.
    distance = WorldDistance(localToWorld, ray, localHit);
    return true;
}

const VisibleMeshRaycast::Geometry* VisibleMeshRaycast::GeometryFor(const std::shared_ptr<const Mesh>& mesh) {
    Cache& cache = Geometries();
    auto found = cache.entries.find(mesh->InstanceId());
    if (found == cache.entries.end()) {
        if (cache.entries.size() >= cache.pruneAt) {
            std::erase_if(cache.entries, [](const auto& entry) { return entry.second.Mesh.expired(); });
            // Doubling the survivors keeps sweeps rare: 50 left gives 100, while 20 left stays at
            // 64.
            cache.pruneAt = std::max<size_t>(64, cache.entries.size() * 2);
        }
        Geometry geometry;
        // Held weakly, so the cache does not keep a mesh alive.
        geometry.Mesh = mesh;
        // An unreadable mesh is cached as well, with no vertices, which the return below turns
        // into null.
        if (mesh->Readable()) {
            geometry.Vertices = mesh->Vertices();
            std::vector<uint32_t> triangles;
            // Submeshes are joined into one index list, since picking does not ask which one was
            // hit.
            for (int s = 0; s < mesh->SubMeshCount(); ++s) {
                const auto& indices = mesh->Triangles(s);
                triangles.insert(triangles.end(), indices.begin(), indices.end());
            }
            geometry.Triangles = std::move(triangles);
        }
        // Map elements keep their address when the table grows, so the returned pointer holds
        // until the entry is erased, which needs the mesh to have expired.
        found = cache.entries.emplace(mesh->InstanceId(), std::move(geometry)).first;
    }
    return found->second.Vertices ? &found->second : nullptr;
}

float VisibleMeshRaycast::WorldDistance(const glm::mat4& localToWorld, const Ray& ray, const glm::vec3& localHit) {
    const glm::vec3 world = TransformPoint(localToWorld, localHit);
    // Projects onto the unit direction; the clamp absorbs rounding that would put a hit just
    // behind the origin.
    return std::max(glm::dot(world - ray.origin, NormalizeOrZero(ray.direction)), 0.0f);
}

// The Möller–Trumbore test: u and v are the hit's weights for b and c, and t is its ray parameter.
// The sign of det is not checked, so triangles are hit from both sides.
bool VisibleMeshRaycast::Triangle(const Ray& ray, const glm::vec3& a, const glm::vec3& b, const glm::vec3& c,
                                  float& distance) {
    distance = 0;
    const glm::vec3 e1 = b - a, e2 = c - a;
    const glm::vec3 p = glm::cross(ray.direction, e2);
    const float det = glm::dot(e1, p);
    // Near zero, the ray runs along the triangle's plane or the triangle has no area, and the
    // divisions below would blow up.
    if (std::abs(det) < 1e-7f) return false;
    const glm::vec3 s = ray.origin - a;
    const float u = glm::dot(s, p) / det;
    if (u < 0.0f || u > 1.0f) return false;
    const glm::vec3 q = glm::cross(s, e1);
    const float v = glm::dot(ray.direction, q) / det;
    if (v < 0.0f || u + v > 1.0f) return false;
    const float t = glm::dot(e2, q) / det;
    if (t < 0.0f) return false;
    distance = t;
    return true;
}

}  // namespace Fernvale::Client::World
