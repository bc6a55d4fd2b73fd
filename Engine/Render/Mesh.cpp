/*
 * Holds the CPU side of a mesh and keeps its vertex channels and triangle lists consistent with
 * one another. The data setters check readability and their arguments before they store anything,
 * so a rejected call leaves the mesh as it was; a successful one raises the version. Vertices come
 * first, because normals, colours, texture coordinates and indices are all checked against the
 * vertex array. UploadMeshData can close the mesh to further access, and ReleaseCpuData later
 * empties the arrays, while the separately stored counts still answer.
 */
#include "Engine/Render/Mesh.h"

#include <algorithm>
#include <string>

#include "Engine/Core/Exceptions.h"

namespace Engine::Render {
namespace {

// The channel is used as a plain array index afterwards, so this check has to come before each
// access to uvs_.
void CheckChannel(int channel) {
    if (channel < 0 || channel >= Mesh::UvChannels)
        throw ArgumentOutOfRangeException("channel", std::to_string(channel), "must be 0 to 3");
}

// Lays the vectors end to end, so two vec3 values become six floats in the order x, y, z, x, y, z.
// This lets one float array serve all three vector sizes.
template <typename Vec>
std::vector<float> Flatten(const std::vector<Vec>& values) {
    std::vector<float> flat;
    flat.reserve(values.size() * Vec::length());
    for (const Vec& v : values)
        for (int i = 0; i < Vec::length(); ++i) flat.push_back(v[i]);
    return flat;
}

}  // namespace

Mesh::Mesh(std::string name) : id_(NextInstanceId()), name_(std::move(name)) {}

std::shared_ptr<Mesh> Mesh::Create(std::string name) { return std::make_shared<Mesh>(std::move(name)); }

void Mesh::RequireReadable() const {
    if (!readable_) throw InvalidOperationException("Mesh '" + name_ + "' is not readable.");
}

void Mesh::CheckLength(size_t count, const char* parameter) const {
    if (count != vertices_.size()) throw ArgumentException("must match the vertex count", parameter);
}

void Mesh::SetVertices(std::vector<glm::vec3> vertices) {
    RequireReadable();
    // With an unchanged count the old channels and indices still fit, so they stay. With a new
    // count they could be the wrong length or point past the end, so they are dropped; the
    // sub-meshes remain, but empty.
    if (vertices.size() != vertices_.size()) {
        normals_.clear();
        colors_.clear();
        for (auto& uv : uvs_) uv = {};
        for (auto& indices : subMeshes_) indices.clear();
        std::fill(indexCounts_.begin(), indexCounts_.end(), 0);
    }
    // The comparison above needs the old size, so the move comes after it. The bounds are not
    // touched here: they change through SetBounds, RecalculateBounds or Clear.
    vertices_ = std::move(vertices);
    vertexCount_ = static_cast<int>(vertices_.size());
    Changed();
}

void Mesh::SetNormals(std::vector<glm::vec3> normals) {
    RequireReadable();
    // An empty array skips the length check and removes the channel.
    if (!normals.empty()) CheckLength(normals.size(), "normals");
    normals_ = std::move(normals);
    Changed();
}

void Mesh::SetColors(std::vector<Color> colors) {
    RequireReadable();
    if (!colors.empty()) CheckLength(colors.size(), "colors");
    colors_ = std::move(colors);
    Changed();
}

void Mesh::SetUvValues(int channel, int dimension, std::vector<float> values, size_t count) {
    CheckChannel(channel);
    RequireReadable();
    if (count != 0) CheckLength(count, "uv");
    // Clearing a channel also resets its dimension to 0, whichever overload was called. Otherwise
    // values holds count times dimension floats.
    uvs_[channel] = {count == 0 ? 0 : dimension, std::move(values)};
    Changed();
}

void Mesh::SetUv(int channel, const std::vector<glm::vec2>& uv) { SetUvValues(channel, 2, Flatten(uv), uv.size()); }
void Mesh::SetUv(int channel, const std::vector<glm::vec3>& uv) { SetUvValues(channel, 3, Flatten(uv), uv.size()); }
void Mesh::SetUv(int channel, const std::vector<glm::vec4>& uv) { SetUvValues(channel, 4, Flatten(uv), uv.size()); }

const std::vector<glm::vec3>& Mesh::Vertices() const {
    RequireReadable();
    return vertices_;
}

const std::vector<glm::vec3>& Mesh::Normals() const {
    RequireReadable();
    return normals_;
}

const std::vector<Color>& Mesh::Colors() const {
    RequireReadable();
    return colors_;
}

const std::vector<float>& Mesh::Uv(int channel) const {
    CheckChannel(channel);
    RequireReadable();
    return uvs_[channel].values;
}

int Mesh::UvDimension(int channel) const {
    CheckChannel(channel);
    return uvs_[channel].dimension;
}

void Mesh::SetIndexFormat(IndexFormat format) {
    RequireReadable();
    // Narrowing looks at the stored indices, not the vertex count: an index of 65,535 passes and
    // 65,536 throws. Widening needs no check.
    if (format == IndexFormat::UInt16) {
        for (const auto& indices : subMeshes_)
            if (std::any_of(indices.begin(), indices.end(), [](uint32_t i) { return i > 0xFFFF; }))
                throw ArgumentException("indices above 65,535 need 32-bit indices", "format");
    }
    indexFormat_ = format;
    Changed();
}

void Mesh::SetSubMeshCount(int count) {
    RequireReadable();
    if (count < 1) throw ArgumentOutOfRangeException("count", std::to_string(count), "must be positive");
    // Both arrays are resized together, because a sub-mesh number indexes the two alike. Shrinking
    // drops the last sub-meshes, and growing adds empty ones.
    subMeshes_.resize(static_cast<size_t>(count));
    indexCounts_.resize(static_cast<size_t>(count), 0);
    Changed();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int subMesh) {
    RequireReadable();
    if (subMesh < 0 || subMesh >= SubMeshCount())
        throw ArgumentOutOfRangeException("subMesh", std::to_string(subMesh), "no such sub-mesh");
    if (indices.size() % 3 != 0) throw ArgumentException("needs three indices per triangle", "indices");
    const uint32_t limit = indexFormat_ == IndexFormat::UInt16 ? 0xFFFFu : 0xFFFFFFFFu;
    // All indices are checked before anything is stored. With 70,000 vertices and 16-bit indices,
    // index 66,000 names a vertex but still fails the second test.
    for (uint32_t i : indices) {
        if (i >= vertices_.size()) throw ArgumentException("an index names no vertex", "indices");
        if (i > limit) throw ArgumentException("indices above 65,535 need 32-bit indices", "indices");
    }
    // The count is taken before the move on the next line, which gives the list away.
    indexCounts_[static_cast<size_t>(subMesh)] = static_cast<int>(indices.size());
    subMeshes_[static_cast<size_t>(subMesh)] = std::move(indices);
    Changed();
}

const std::vector<uint32_t>& Mesh::Triangles(int subMesh) const {
    RequireReadable();
    if (subMesh < 0 || subMesh >= SubMeshCount())
        throw ArgumentOutOfRangeException("subMesh", std::to_string(subMesh), "no such sub-mesh");
    return subMeshes_[static_cast<size_t>(subMesh)];
}

int Mesh::IndexCount(int subMesh) const {
    // An unknown sub-mesh counts as empty here, whereas Triangles throws. No readability is
    // needed, since the counts outlive the index lists.
    if (subMesh < 0 || subMesh >= SubMeshCount()) return 0;
    return indexCounts_[static_cast<size_t>(subMesh)];
}

int Mesh::TriangleCount() const {
    int indices = 0;
    for (int count : indexCounts_) indices += count;
    return indices / 3;
}

void Mesh::RecalculateBounds() {
    RequireReadable();
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starting from a real vertex rather than zero keeps the origin out of the box when the mesh
    // lies away from it.
    glm::vec3 lo = vertices_.front(), hi = vertices_.front();
    for (const auto& v : vertices_) {
        lo = glm::min(lo, v);
        hi = glm::max(hi, v);
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

void Mesh::RecalculateNormals() {
    RequireReadable();
    // Adds each triangle's normal to its three corners, then normalises the sums. The indices are
    // in range because SetTriangles checked them and SetVertices drops them when the count
    // changes.
    std::vector<glm::vec3> sums(vertices_.size(), glm::vec3(0.0f));
    for (const auto& indices : subMeshes_) {
        // Written as t + 2 < size because size - 2 would wrap around for an empty list.
        for (size_t t = 0; t + 2 < indices.size(); t += 3) {
            const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
            // The cross product's length is twice the area, which weights the sum.
            const glm::vec3 n = glm::cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
            sums[a] += n;
            sums[b] += n;
            sums[c] += n;
        }
    }
    // A vertex that no triangle uses still has a zero sum, which a plain normalise would divide by
    // its zero length.
    for (auto& n : sums) n = NormalizeOrZero(n);
    normals_ = std::move(sums);
    Changed();
}

void Mesh::Clear() {
    RequireReadable();
    vertices_.clear();
    normals_.clear();
    colors_.clear();
    for (auto& uv : uvs_) uv = {};
    // Goes back to one empty sub-mesh, the state of a new mesh. The name, index format and dynamic
    // flag are kept.
    subMeshes_.assign(1, {});
    indexCounts_.assign(1, 0);
    vertexCount_ = 0;
    bounds_ = {};
    Changed();
}

void Mesh::UploadMeshData(bool markNoLongerReadable) {
    RequireReadable();
    if (markNoLongerReadable) {
        // Access closes at once, but the arrays stay filled until ReleaseCpuData runs, so the
        // upload can still read them.
        readable_ = false;
        releaseAfterUpload_ = true;
    }
    Changed();
}

void Mesh::ReleaseCpuData() {
    // Does nothing unless UploadMeshData asked for the release, and the flag is cleared so that it
    // happens once.
    if (!releaseAfterUpload_) return;
    releaseAfterUpload_ = false;
    vertices_ = {};
    normals_ = {};
    colors_ = {};
    for (auto& uv : uvs_) uv = {};
    // Only the inner lists are emptied; the outer array keeps its size, so SubMeshCount and
    // IndexCount still give the old answers.
    for (auto& indices : subMeshes_) indices = {};
}

}  // namespace Engine::Render
