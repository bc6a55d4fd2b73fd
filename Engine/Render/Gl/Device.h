#pragma once
// The OpenGL ES 3.0 back end: uploads meshes and textures at their first draw, compiles shader
// variants on demand, packs the global block, and draws a camera's list. GPU objects belong to
// the context that made them: they are deleted only while it is current, and made again when
// another context turns up.
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "Engine/App/RgbaImage.h"
#include "Engine/Render/DrawList.h"
#include "Engine/Render/GpuResource.h"
#include "Engine/Render/Pipeline.h"

namespace Engine::Render {
class Camera;
class RenderTexture;
class Shader;
}  // namespace Engine::Render

namespace Engine::Render::Gl {

class Device;

// A GPU object: registered with the device while it lives, so all can be let go at once.
class Resource : public GpuResource {
public:
    Resource();
    ~Resource() override;
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    // Deletes the GL names (when their context is current) and forgets them.
    virtual void Free() = 0;
    bool Current() const;

protected:
    // True when the names may be deleted now.
    bool Deletable() const;

private:
    uint64_t epoch_;
};

struct Program;

class Device {
public:
    static Device& Get();

    // Adopts the current context (a new one starts a new epoch); throws without one.
    void BeginFrame();
    void EndFrame();
    void ReleaseAll();
    uint64_t Epoch() const { return epoch_; }
    bool ContextCurrent() const;

    void RenderCamera(Camera& camera, const DrawList& list, FrameStats& stats);
    RgbaImage Read(const Camera& camera);
    RgbaImage Read(const RenderTexture& target);

    // For drawing of its own outside the cameras (the UI's back end). Each adopts the current
    // context as BeginFrame does and makes the device forget the state it set last, since the
    // caller sets its own. The program of a shader pass without keywords (0 when it does not
    // build); a texture's name after its pending upload; a render texture's framebuffer.
    unsigned ProgramName(const Shader& shader, int pass);
    unsigned TextureName(Texture& texture);
    unsigned TargetFramebuffer(RenderTexture& target);

private:
    friend class Resource;
    struct Shared;
    struct State;

    Device();
    ~Device();

    void Adopt();
    void AdoptAndForget();
    void Init();
    void UploadGlobals();
    void ReflectGlobals(unsigned program);
    void DrawShadows(const DrawList& list, FrameStats& stats);
    void DrawItems(const std::vector<DrawItem>& items, bool shadowPass, FrameStats& stats);
    void Draw(const DrawItem& item, bool shadowPass, FrameStats& stats);
    void Present(Camera& camera, unsigned sourceTexture, bool composite);
    const Program* ProgramFor(const Shader& shader, int pass, uint32_t keywords, bool instanced);
    void BindTexture(int unit, Texture* texture);
    void Apply(const RenderState& state);

    void* context_ = nullptr;
    uint64_t epoch_ = 0;
    std::unordered_set<Resource*> live_;
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<State> state_;
};

}  // namespace Engine::Render::Gl
