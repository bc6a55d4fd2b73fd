/*
 * Collects draw submissions into a frame-wide queue and turns them, with the registered renderers,
 * into sorted lists for one camera. The Graphics calls check their arguments, then append a draw
 * record and its matrices to DrawQueue::Frame. BuildDrawList feeds renderers and queued draws
 * through a Builder, which culls each one against the view volume and the light's box and files an
 * item per enabled shader pass. Finish then sorts the lists and fits the light's projection, so it
 * has to come after the last Add. The items hold raw pointers into the queue and the renderers.
 */
#include "Engine/Render/DrawList.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "Engine/Core/Exceptions.h"
#include "Engine/Render/Camera.h"

namespace Engine::Render {
namespace {

// Layers outside 0 to 31 match no mask, and testing the range first keeps the shift defined. Mask
// 5, for instance, admits layers 0 and 2.
bool InMask(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0; }

void CheckDraw(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh) {
    if (!mesh) throw ArgumentNullException("mesh");
    if (!params.material) throw ArgumentNullException("material");
    if (subMesh < 0 || subMesh >= mesh->SubMeshCount())
        throw ArgumentOutOfRangeException("subMesh", std::to_string(subMesh), "no such sub-mesh");
}

// Appends a record whose matrices start at the arena's present end, so the caller must append them
// before anything else is queued. The start is kept as an index because a growing arena may move
// its storage. The returned reference lasts only until the next draw is queued.
QueuedDraw& Queue(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh) {
    DrawQueue& queue = DrawQueue::Frame();
    QueuedDraw& draw = queue.draws.emplace_back();
    draw.mesh = mesh;
    draw.subMesh = subMesh;
    draw.material = params.material;
    draw.camera = params.camera;
    draw.layer = params.layer;
    draw.shadowCasting = params.shadowCasting;
    draw.receiveShadows = params.receiveShadows;
    if (params.properties) draw.properties = *params.properties;
    draw.firstMatrix = queue.matrices.size();
    return draw;
}

// The eight corners of the camera's view volume between the near plane and `distance`.
std::array<glm::vec3, 8> SliceCorners(const Camera& camera, float distance) {
    const glm::mat4 inverse = glm::inverse(camera.ViewProjectionMatrix());
    // View depth grows linearly along each edge from near to far plane, so one fraction places all
    // four far corners. With near 0.3, far 1000 and distance 50 it is 49.7 / 999.7, about 0.05.
    const float t = (distance - camera.nearClipPlane) / (camera.farClipPlane - camera.nearClipPlane);
    std::array<glm::vec3, 8> corners;
    int i = 0;
    for (float y : {-1.0f, 1.0f}) {
        for (float x : {-1.0f, 1.0f}) {
            const glm::vec4 n = inverse * glm::vec4(x, y, -1.0f, 1.0f);
            const glm::vec4 f = inverse * glm::vec4(x, y, 1.0f, 1.0f);
            const glm::vec3 nearPoint = glm::vec3(n) / n.w, farPoint = glm::vec3(f) / f.w;
            corners[i++] = nearPoint;
            corners[i++] = nearPoint + (farPoint - nearPoint) * t;
        }
    }
    return corners;
}

struct ShadowBox {
    glm::mat4 lightView{1.0f};
    glm::vec3 min{0.0f}, max{0.0f};
};

// The light-space box around the camera's shadowed slice, snapped to whole shadow texels so
// shadow edges keep still while the camera moves.
ShadowBox SliceBox(const Camera& camera, const DirectionalLight& light, const PipelineSettings& settings) {
    ShadowBox box;
    // The conjugate of a unit quaternion is its inverse, so this turns world axes into the light's
    // axes without moving the origin.
    box.lightView = glm::mat4_cast(glm::conjugate(light.Rotation()));
    const float distance = std::min(settings.shadowDistance, camera.farClipPlane);
    // Starting from an inverted box lets the first corner set both limits.
    box.min = glm::vec3(std::numeric_limits<float>::max());
    box.max = glm::vec3(std::numeric_limits<float>::lowest());
    for (const glm::vec3& corner : SliceCorners(camera, distance)) {
        const glm::vec3 p = TransformPoint(box.lightView, corner);
        box.min = glm::min(box.min, p);
        box.max = glm::max(box.max, p);
    }
    const float resolution = static_cast<float>(std::max(settings.shadowResolution, 1));
    const glm::vec2 texel = glm::vec2(box.max - box.min) / resolution;
    for (int axis = 0; axis < 2; ++axis) {
        // A flat axis has no texel size to divide by and is left unsnapped.
        if (texel[axis] <= 0.0f) continue;
        const float size = box.max[axis] - box.min[axis];
        // The lower edge drops to a multiple of the texel, and one texel is added at the top to
        // make up for the drop. With texel 0.5, an edge from 3.7 to 13.7 becomes 3.5 to 14.0,
        // which still covers the old range.
        box.min[axis] = std::floor(box.min[axis] / texel[axis]) * texel[axis];
        box.max[axis] = box.min[axis] + size + texel[axis];
    }
    return box;
}

// A caster counts when its light-space box overlaps the slice box across the light; anything
// between the light and the slice may throw a shadow into it.
bool CastsInto(const ShadowBox& box, const Bounds& world) {
    const Bounds b = world.Transformed(box.lightView);
    const glm::vec3 lo = b.Min(), hi = b.Max();
    return hi.x >= box.min.x && lo.x <= box.max.x && hi.y >= box.min.y && lo.y <= box.max.y && lo.z <= box.max.z;
}

ShadowView FinishShadow(const ShadowBox& box, float nearestCaster) {
    ShadowView view;
    view.enabled = true;
    // The near plane moves towards the light as far as the nearest caster, or a caster outside the
    // slice would be clipped away. With no casters the value is still the largest float, so the
    // slice's own edge wins.
    const float nearZ = std::min(box.min.z, nearestCaster) - 0.5f;
    const float farZ = box.max.z + 0.5f;
    // Light space looks along +z; GL's view space looks along -z.
    view.view = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * box.lightView;
    view.projection = glm::ortho(box.min.x, box.max.x, box.min.y, box.max.y, nearZ, farZ);
    view.viewProjection = view.projection * view.view;
    // Halving and then adding 0.5 takes clip coordinates from -1..1 to 0..1.
    const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    view.worldToShadow = toTexture * view.viewProjection;
    return view;
}

class Builder {
public:
    Builder(const Camera& camera, const PipelineSettings& settings, DrawList& out)
        : cameraPosition_(camera.Position()), planes_(camera.CalculateFrustumPlanes()), out_(out) {
        // The light's box is computed only when shadows are on; Add and Finish test the same flag
        // before they read it.
        const DirectionalLight* sun = DirectionalLight::Sun();
        shadows_ = sun && sun->shadows && sun->shadowStrength > 0 && settings.shadowDistance > 0;
        if (shadows_) box_ = SliceBox(camera, *sun, settings);
    }

    void Add(Mesh* mesh, int subMesh, const Material* material, const PropertySheet* properties,
             const glm::mat4* matrices, int count, bool instanced, const Bounds& bounds, ShadowCasting casting,
             bool receiveShadows) {
        const Shader* shader = material ? material->GetShader().get() : nullptr;
        if (shader == nullptr || mesh->IndexCount(subMesh) == 0) return;
        // The two tests are independent: a mesh behind the camera can still cast into the slice,
        // and a ShadowsOnly mesh is filed as a caster alone.
        const bool visible = casting != ShadowCasting::ShadowsOnly && TestPlanesAabb(planes_, bounds);
        const bool casts = shadows_ && casting != ShadowCasting::Off && CastsInto(box_, bounds);
        if (!visible && !casts) return;
        DrawItem item;
        item.mesh = mesh;
        item.subMesh = subMesh;
        item.material = material;
        item.shader = shader;
        item.properties = properties;
        item.matrices = matrices;
        item.instanceCount = count;
        item.instanced = instanced;
        item.receiveShadows = receiveShadows;
        // An instanced draw gets a single distance, to the centre of its whole bounds, so its
        // instances are not sorted among themselves.
        item.distance = glm::distance(cameraPosition_, bounds.center);
        const auto& passes = shader->Passes();
        for (size_t p = 0; p < passes.size(); ++p) {
            const std::string_view mode = passes[p].LightMode();
            if (!material->GetShaderPassEnabled(mode)) continue;
            // One item is reused for all passes; only the pass index changes between the copies
            // that are pushed.
            item.pass = static_cast<int>(p);
            if (mode == Shader::ShadowCasterPass) {
                if (casts) {
                    out_.casters.push_back(item);
                    nearestCaster_ = std::min(nearestCaster_, bounds.Transformed(box_.lightView).Min().z);
                }
            } else if (visible) {
                (shader->Queue() >= Shader::TransparentQueue ? out_.transparent : out_.opaque).push_back(item);
            }
        }
    }

    void Finish() {
        // Items sharing a pass, shader, variant and material end up side by side, which lets the
        // device skip repeated state changes. Ties keep their submission order because the sort is
        // stable.
        auto opaqueOrder = [](const DrawItem& a, const DrawItem& b) {
            const int qa = a.shader->Queue(), qb = b.shader->Queue();
            if (qa != qb) return qa < qb;
            if (a.pass != b.pass) return a.pass < b.pass;
            if (a.shader != b.shader) return a.shader->InstanceId() < b.shader->InstanceId();
            if (a.instanced != b.instanced) return a.instanced < b.instanced;
            const uint32_t ka = a.material->KeywordMask(), kb = b.material->KeywordMask();
            if (ka != kb) return ka < kb;
            if (a.material != b.material) return a.material->InstanceId() < b.material->InstanceId();
            return a.mesh->InstanceId() < b.mesh->InstanceId();
        };
        std::stable_sort(out_.opaque.begin(), out_.opaque.end(), opaqueOrder);
        std::stable_sort(out_.casters.begin(), out_.casters.end(), opaqueOrder);
        std::stable_sort(out_.transparent.begin(), out_.transparent.end(), [](const DrawItem& a, const DrawItem& b) {
            const int qa = a.shader->Queue(), qb = b.shader->Queue();
            if (qa != qb) return qa < qb;
            // Farther items come first so that nearer ones blend over them; the pass index only
            // decides between equal distances.
            if (a.distance != b.distance) return a.distance > b.distance;
            return a.pass < b.pass;
        });
        if (shadows_) out_.shadow = FinishShadow(box_, nearestCaster_);
    }

private:
    glm::vec3 cameraPosition_;
    FrustumPlanes planes_;
    DrawList& out_;
    bool shadows_ = false;
    ShadowBox box_;
    float nearestCaster_ = std::numeric_limits<float>::max();
};

}  // namespace

void DrawList::Clear() {
    opaque.clear();
    transparent.clear();
    casters.clear();
    shadow = {};
}

DrawQueue& DrawQueue::Frame() {
    static DrawQueue queue;
    return queue;
}

void DrawQueue::Clear() {
    draws.clear();
    matrices.clear();
}

void Graphics::DrawMesh(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh,
                        const glm::mat4& objectToWorld) {
    // Checking comes before queuing, so a call that throws leaves the queue as it was.
    CheckDraw(params, mesh, subMesh);
    QueuedDraw& draw = Queue(params, mesh, subMesh);
    DrawQueue::Frame().matrices.push_back(objectToWorld);
    draw.bounds = params.worldBounds.value_or(mesh->GetBounds().Transformed(objectToWorld));
}

void Graphics::DrawMeshInstanced(const RenderParams& params, const std::shared_ptr<Mesh>& mesh, int subMesh,
                                 std::span<const glm::mat4> instances) {
    CheckDraw(params, mesh, subMesh);
    if (instances.size() > static_cast<size_t>(MaxInstances))
        throw ArgumentOutOfRangeException("instances", std::to_string(instances.size()), "at most 1023 instances per call");
    if (!params.material->InstancingEnabled())
        throw InvalidOperationException("Material '" + params.material->Name() + "' has instancing off.");
    // An empty span queues nothing, but only after the argument checks, so a bad call throws even
    // with no instances. Past this point a first instance exists to start the bounds from.
    if (instances.empty()) return;
    QueuedDraw& draw = Queue(params, mesh, subMesh);
    auto& matrices = DrawQueue::Frame().matrices;
    matrices.insert(matrices.end(), instances.begin(), instances.end());
    draw.instanceCount = static_cast<int>(instances.size());
    draw.instanced = true;
    if (params.worldBounds) {
        draw.bounds = *params.worldBounds;
    } else {
        draw.bounds = mesh->GetBounds().Transformed(instances.front());
        for (const glm::mat4& m : instances.subspan(1)) draw.bounds.Encapsulate(mesh->GetBounds().Transformed(m));
    }
}

void BuildDrawList(const Camera& camera, const PipelineSettings& settings, DrawList& out) {
    out.Clear();
    Builder builder(camera, settings, out);
    for (const MeshRenderer* renderer : MeshRenderer::All()) {
        if (renderer->forceRenderingOff || !renderer->mesh || !InMask(camera.cullingMask, renderer->layer)) continue;
        const Bounds bounds = renderer->WorldBounds();
        const PropertySheet* properties = renderer->properties.Empty() ? nullptr : &renderer->properties;
        // Sub-meshes and materials pair up by index and the surplus of either is ignored: three
        // sub-meshes with two materials draw two.
        const int subMeshes = std::min(renderer->mesh->SubMeshCount(), static_cast<int>(renderer->materials.size()));
        for (int s = 0; s < subMeshes; ++s)
            builder.Add(renderer->mesh.get(), s, renderer->materials[static_cast<size_t>(s)].get(), properties,
                        &renderer->LocalToWorld(), 1, false, bounds, renderer->shadowCasting, renderer->receiveShadows);
    }
    const DrawQueue& queue = DrawQueue::Frame();
    for (const QueuedDraw& draw : queue.draws) {
        // A queued draw without a camera goes to every camera whose mask admits its layer.
        if ((draw.camera != nullptr && draw.camera != &camera) || !InMask(camera.cullingMask, draw.layer)) continue;
        builder.Add(draw.mesh.get(), draw.subMesh, draw.material.get(), draw.properties.Empty() ? nullptr : &draw.properties,
                    queue.matrices.data() + draw.firstMatrix, draw.instanceCount, draw.instanced, draw.bounds,
                    draw.shadowCasting, draw.receiveShadows);
    }
    builder.Finish();
}

}  // namespace Engine::Render
