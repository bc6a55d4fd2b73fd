/*
 * Gives vertices at the same place a common normal in two passes: the first sums the normals under
 * a rounded position key, the second looks each sum up again and normalises it. The results follow
 * the order of the vertices, and both input lists must run in parallel.
 */
#include "Client/Rendering/OutlineNormals.h"

#include <cmath>
#include <unordered_map>

namespace Fernvale::Client::Rendering::OutlineNormals {
namespace {

struct Key {
    int64_t x, y, z;
    bool operator==(const Key&) const = default;
};

struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<uint64_t>(k.y) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= static_cast<uint64_t>(k.z) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return static_cast<size_t>(h);
    }
};

int64_t Thousandths(float v) {
    // Rounding absorbs small differences between copies of a corner: 0.0006 and 0.0014 both become
    // 1.
    const float r = std::nearbyint(v * 1000.0f);
    return std::abs(r) < 9e18f ? static_cast<int64_t>(r) : 0;  // NaN and absurd positions share key 0
}

Key KeyOf(const glm::vec3& p) { return {Thousandths(p.x), Thousandths(p.y), Thousandths(p.z)}; }

}  // namespace

std::vector<glm::vec3> Smooth(const std::vector<glm::vec3>& vertices, const std::vector<glm::vec3>& normals) {
    std::unordered_map<Key, glm::vec3, KeyHash> sums;
    sums.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        // An existing sum is left as it is; only a new key starts from zero.
        auto [it, added] = sums.try_emplace(KeyOf(vertices[i]), 0.0f, 0.0f, 0.0f);
        it->second += normals[i];
    }
    std::vector<glm::vec3> smoothed;
    smoothed.reserve(vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        const glm::vec3 s = sums.at(KeyOf(vertices[i]));
        const float lengthSquared = glm::dot(s, s);
        // Three box faces meeting at a corner sum to a squared length of 3, so each component
        // becomes about 0.577 in size.
        smoothed.push_back(lengthSquared > 1e-8f ? s / std::sqrt(lengthSquared) : normals[i]);
    }
    return smoothed;
}

}  // namespace Fernvale::Client::Rendering::OutlineNormals
