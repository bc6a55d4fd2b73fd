#pragma once
// CPU mesh data: positions, normals, colours, texture channels 0 to 3, sub-meshes of triangle
// indices (16- or 32-bit on the GPU) and bounds. Uploaded at its first draw after UploadMeshData;
// a mesh made non-readable drops its CPU copy once uploaded and refuses reads from then on.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Math.h"

namespace Engine::Render {

namespace Gl {
class Uploads;
}

enum class IndexFormat { UInt16, UInt32 };

class Mesh {
public:
    static constexpr int UvChannels = 4;

    explicit Mesh(std::string name = {});
    static std::shared_ptr<Mesh> Create(std::string name = {});
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    uint64_t InstanceId() const { return id_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    bool Readable() const { return readable_; }
    // Marks the data as changing often (streamed rather than static buffers).
    void MarkDynamic() { dynamic_ = true; }
    bool Dynamic() const { return dynamic_; }

    // Set the vertices first: a new vertex count drops the other channels and the indices.
    void SetVertices(std::vector<glm::vec3> vertices);
    // The other channels must match the vertex count.
    void SetNormals(std::vector<glm::vec3> normals);
    void SetColors(std::vector<Color> colors);
    void SetUv(int channel, const std::vector<glm::vec2>& uv);
    void SetUv(int channel, const std::vector<glm::vec3>& uv);
    void SetUv(int channel, const std::vector<glm::vec4>& uv);

    // Counts stay known after the CPU copy is gone.
    int VertexCount() const { return vertexCount_; }
    const std::vector<glm::vec3>& Vertices() const;
    const std::vector<glm::vec3>& Normals() const;
    const std::vector<Color>& Colors() const;
    // The channel's values, `UvDimension` floats per vertex (0 when unset).
    const std::vector<float>& Uv(int channel) const;
    int UvDimension(int channel) const;

    IndexFormat GetIndexFormat() const { return indexFormat_; }
    // 16-bit indices refuse a vertex count above 65,536.
    void SetIndexFormat(IndexFormat format);
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    void SetSubMeshCount(int count);
    // Triangle list of one sub-mesh; every index must name a vertex.
    void SetTriangles(std::vector<uint32_t> indices, int subMesh = 0);
    const std::vector<uint32_t>& Triangles(int subMesh = 0) const;
    int IndexCount(int subMesh) const;
    int TriangleCount() const;

    const Bounds& GetBounds() const { return bounds_; }
    void SetBounds(const Bounds& bounds) { bounds_ = bounds; }
    void RecalculateBounds();
    // Smooth normals over shared vertices, weighted by triangle area.
    void RecalculateNormals();
    void Clear();

    // Sends the data to the GPU at the next draw; without readability the CPU copy goes after that.
    void UploadMeshData(bool markNoLongerReadable);
    uint64_t Version() const { return version_; }

    GpuSlot gpu;

private:
    friend class Gl::Uploads;
    struct UvChannel {
        int dimension = 0;
        std::vector<float> values;
    };

    void RequireReadable() const;
    void CheckLength(size_t count, const char* parameter) const;
    void SetUvValues(int channel, int dimension, std::vector<float> values, size_t count);
    void Changed() { ++version_; }
    void ReleaseCpuData();  // by the back end once uploaded

    uint64_t id_;
    std::string name_;
    bool readable_ = true;
    bool releaseAfterUpload_ = false;
    bool dynamic_ = false;
    IndexFormat indexFormat_ = IndexFormat::UInt16;
    std::vector<glm::vec3> vertices_;
    std::vector<glm::vec3> normals_;
    std::vector<Color> colors_;
    std::array<UvChannel, UvChannels> uvs_;
    std::vector<std::vector<uint32_t>> subMeshes_{1};
    std::vector<int> indexCounts_{0};
    int vertexCount_ = 0;
    Bounds bounds_;
    uint64_t version_ = 1;
};

}  // namespace Engine::Render
