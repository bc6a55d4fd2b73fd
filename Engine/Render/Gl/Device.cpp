/*
 * Draws the lists built for each camera through OpenGL ES, creating GPU objects on first use and
 * keeping them in the gpu slots of meshes, textures, shaders, cameras and render textures.
 * BeginFrame adopts the current context and has to precede RenderCamera, which fills the globals,
 * draws the shadow map, then the scene into an off-screen picture, and presents that to the window
 * or a render texture. Each GPU object remembers the epoch it was made in; a new context or
 * ReleaseAll raises the epoch, which makes older objects stale and has them rebuilt when next
 * needed. Device::State caches what was last set so that repeated settings are skipped.
 */
#include "Engine/Render/Gl/Device.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "Engine/App/Screen.h"
#include "Engine/App/Window.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/Gl/HalfFloat.h"
#include "Engine/Render/Globals.h"
#include "Engine/Render/Light.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Mesh.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Texture.h"
#include "Engine/Scene/FrameTime.h"

namespace Engine::Render::Gl {
namespace {

// Unit 0 is kept for the shadow map and material textures start at 1, so binding a material leaves
// the shadow map in place.
constexpr GLuint ShadowUnit = 0;
constexpr GLuint FirstMaterialUnit = 1;
// A matrix takes four attributes, so instancing uses locations 8 to 11, clear of the mesh inputs
// at 0 to 6.
constexpr GLuint InstanceAttribute = 8;
constexpr GLuint GlobalsBinding = 0;

// Every pass of every variant is keyed by these three.
uint64_t VariantKey(int pass, uint32_t keywords, bool instanced) {
    // The keywords fill bits 0 to 31, instancing is bit 32 and the pass sits above it, so no two
    // combinations collide. Pass 1, instanced, with keywords 5 gives 0x300000005.
    return (static_cast<uint64_t>(pass) << 33) | (static_cast<uint64_t>(instanced) << 32) | keywords;
}

GLenum CompareOf(CompareFunction f) {
    switch (f) {
        case CompareFunction::Never: return GL_NEVER;
        case CompareFunction::Less: return GL_LESS;
        case CompareFunction::Equal: return GL_EQUAL;
        case CompareFunction::LessEqual: return GL_LEQUAL;
        case CompareFunction::Greater: return GL_GREATER;
        case CompareFunction::NotEqual: return GL_NOTEQUAL;
        case CompareFunction::GreaterEqual: return GL_GEQUAL;
        case CompareFunction::Always: return GL_ALWAYS;
    }
    // Reached only by a value outside the enumeration.
    return GL_LEQUAL;
}

// Where one member of the globals block lives: the offset and strides are in bytes, and the count
// is its array length, 1 for a plain member.
struct GlobalMember {
    PropertyId id;
    GLenum type;
    GLint count;
    GLint offset;
    GLint arrayStride;
    GLint matrixStride;
};

}  // namespace

// ---- GPU objects ------------------------------------------------------------------------------

struct MeshBuffers final : Resource {
    GLuint vao = 0, vbo = 0, ibo = 0;
    // Must agree with the width UploadIndices wrote, since each draw passes it to GL.
    GLenum indexType = GL_UNSIGNED_SHORT;
    std::vector<std::pair<size_t, GLsizei>> subMeshes;  // byte offset and index count
    // Whether the vertex array currently has its per-instance attributes switched on; Draw uses it
    // to turn them off again.
    bool instanceAttributes = false;
    ~MeshBuffers() override { Free(); }
    // Names are deleted only while their own context is current and otherwise just forgotten.
    // Zeroing them makes a second call harmless, because GL ignores deletion of name 0; that
    // second call happens when ReleaseAll is followed by the destructor.
    void Free() override {
        if (Deletable()) {
            glDeleteVertexArrays(1, &vao);
            glDeleteBuffers(1, &vbo);
            glDeleteBuffers(1, &ibo);
        }
        vao = vbo = ibo = 0;
    }
};

struct TextureObject final : Resource {
    GLuint name = 0;
    ~TextureObject() override { Free(); }
    void Free() override {
        if (Deletable()) glDeleteTextures(1, &name);
        name = 0;
    }
};

struct Program {
    GLuint id = 0;
    struct Uniform {
        PropertyId id;
        PropertyType type;
        GLint location;
        // The texture unit given at link time, or -1 for a property that is not a texture.
        GLint unit;
    };
    std::vector<Uniform> properties;
    // A location of -1 means the program does not use the input, and Draw then skips setting it.
    GLint objectToWorld = -1;
    GLint receiveShadows = -1;
};

struct ProgramSet final : Resource {
    std::unordered_map<uint64_t, Program> programs;  // a failed variant keeps id 0
    ~ProgramSet() override { Free(); }
    void Free() override {
        if (Deletable())
            for (auto& [key, program] : programs) glDeleteProgram(program.id);
        // Clearing the map also forgets failed variants, so they are compiled again after a
        // release.
        programs.clear();
    }
};

// A camera's off-screen picture: drawn into `fbo` (multisampled when asked), resolved into `color`.
struct CameraTargets final : Resource {
    glm::ivec2 size{0};
    int samples = 0;
    // With a single sample, the first two stay 0: the scene is drawn straight into resolveFbo,
    // which then carries the depth buffer too.
    GLuint fbo = 0, colorBuffer = 0, depthBuffer = 0;  // what is drawn into
    GLuint resolveFbo = 0, color = 0;                  // the single-sample picture
    ~CameraTargets() override { Free(); }
    void Free() override {
        if (Deletable()) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteFramebuffers(1, &resolveFbo);
            glDeleteRenderbuffers(1, &colorBuffer);
            glDeleteRenderbuffers(1, &depthBuffer);
            glDeleteTextures(1, &color);
        }
        fbo = colorBuffer = depthBuffer = resolveFbo = color = 0;
        // RenderCamera asks for at least one pixel each way, so a zero size forces the storage to
        // be made again.
        size = glm::ivec2(0);
    }
};

struct TargetBuffers final : Resource {
    GLuint fbo = 0, color = 0;
    ~TargetBuffers() override { Free(); }
    void Free() override {
        if (Deletable()) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &color);
        }
        fbo = color = 0;
    }
};

// The device's own objects.
struct Device::Shared final : Resource {
    GLuint globals = 0, instances = 0, emptyVao = 0;
    GLuint shadowFbo = 0, shadowMap = 0, noShadow = 0;
    int shadowResolution = 0;
    std::vector<GlobalMember> members;
    GLint blockSize = 0;
    bool reflected = false;
    // A CPU copy of the uniform block, refilled and sent whole by UploadGlobals.
    std::vector<uint8_t> block;
    bool norm16 = false;
    float maxAniso = 1;
    int maxSamples = 1;
    ~Shared() override { Free(); }
    void Free() override {
        if (Deletable()) {
            glDeleteBuffers(1, &globals);
            glDeleteBuffers(1, &instances);
            glDeleteVertexArrays(1, &emptyVao);
            glDeleteFramebuffers(1, &shadowFbo);
            glDeleteTextures(1, &shadowMap);
            glDeleteTextures(1, &noShadow);
        }
        globals = instances = emptyVao = shadowFbo = shadowMap = noShadow = 0;
        shadowResolution = 0;
    }
};

// What the device last set, so draws change only what differs; forgotten at each frame because
// other drawing (the interface, the overlay) shares the context.
struct Device::State {
    // A value no real program is expected to have, so the first draw binds its own.
    GLuint program = ~0u;
    // While this is empty, the next Apply sets every state regardless of what came before.
    std::optional<RenderState> render;
    const Material* material = nullptr;
    const PropertySheet* properties = nullptr;
    std::shared_ptr<const Shader> present;
};

// Registers the object so that ReleaseAll can reach it, and stamps it with the epoch it belongs
// to.
Resource::Resource() : epoch_(Device::Get().Epoch()) { Device::Get().live_.insert(this); }

Resource::~Resource() { Device::Get().live_.erase(this); }

bool Resource::Current() const { return epoch_ == Device::Get().Epoch(); }

// Context objects are plain numbers, so deleting a stale name in a newer context could destroy an
// unrelated object that happens to have the same number.
bool Resource::Deletable() const { return Current() && Device::Get().ContextCurrent(); }

// ---- the device --------------------------------------------------------------------------------

Device::Device() : state_(std::make_unique<State>()) {}

Device::~Device() = default;

Device& Device::Get() {
    static Device* device = new Device();  // outlives every resource, whatever the exit order
    return *device;
}

bool Device::ContextCurrent() const { return context_ != nullptr && eglGetCurrentContext() == context_; }

// Makes the calling thread's context the one in use. It does nothing when that context is already
// adopted and the shared objects exist; after ReleaseAll they do not, so they are rebuilt even in
// the same context.
void Device::Adopt() {
    void* context = eglGetCurrentContext();
    if (context == EGL_NO_CONTEXT) throw InvalidOperationException("Rendering needs a current OpenGL ES context.");
    if (context != context_ || !shared_) {
        // Objects of another context cannot be used here, nor deleted: they are made anew.
        context_ = context;
        // The epoch rises before Init for two reasons: the new shared objects must be stamped with
        // the new value, and the old ones, destroyed by the assignment in Init, must count as
        // stale so that their names are not deleted here.
        ++epoch_;
        Init();
    }
}

void Device::BeginFrame() {
    // Adoption comes first because everything drawn later in the frame relies on the shared
    // objects it creates.
    Adopt();
    *state_ = State{};
    state_->present = Shader::Find("Engine/Present");
}

void Device::EndFrame() {
    // Returns the context to plain settings for whoever draws next, including the
    // counter-clockwise front faces that RenderCamera reverses.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glFrontFace(GL_CCW);
    const glm::ivec2 window(Screen::Width(), Screen::Height());
    glViewport(0, 0, window.x, window.y);
}

void Device::ReleaseAll() {
    // Freeing has to happen while the context and epoch still match, or Deletable would refuse and
    // the GL objects would leak. The loop walks a copy of the set, so it does not depend on the
    // set staying unchanged.
    for (Resource* resource : std::vector<Resource*>(live_.begin(), live_.end())) resource->Free();
    shared_.reset();
    context_ = nullptr;
    // Objects still held by meshes, textures or cameras are now empty shells; the new epoch makes
    // their owners replace them.
    ++epoch_;
}

void Device::Init() {
    shared_ = std::make_unique<Shared>();
    Shared& s = *shared_;
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    const std::string list = extensions ? extensions : "";
    // Decides how UploadPixels stores 16-bit textures: normalised integers with the extension,
    // half floats without it.
    s.norm16 = list.find("GL_EXT_texture_norm16") != std::string::npos;
    if (list.find("GL_EXT_texture_filter_anisotropic") != std::string::npos)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &s.maxAniso);
    glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);

    glGenBuffers(1, &s.globals);
    glGenBuffers(1, &s.instances);
    glGenVertexArrays(1, &s.emptyVao);

    // Sampled when nothing casts: every point lit.
    glGenTextures(1, &s.noShadow);
    // A single texel at depth 1 with a less-or-equal comparison: any reference depth from 0 to 1
    // passes, so shaders can sample shadows without a special case. The filters are set because
    // GL's default minifying filter expects mipmaps, which this texture lacks.
    glBindTexture(GL_TEXTURE_2D, s.noShadow);
    const float farthest = 1.0f;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT32F, 1, 1, 0, GL_DEPTH_COMPONENT, GL_FLOAT, &farthest);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    // Inputs a mesh lacks read these.
    glVertexAttrib4f(1, 0, 1, 0, 0);
    glVertexAttrib4f(2, 1, 1, 1, 1);
    for (GLuint uv = 3; uv <= 6; ++uv) glVertexAttrib4f(uv, 0, 0, 0, 1);
}

// ---- uploads -------------------------------------------------------------------------------------

// Friend of Mesh and Texture: the upload paths read their CPU data and drop it afterwards.
class Uploads {
public:
    // Answers the mesh's buffers, uploading first if they are missing, stale or older than the
    // mesh's version. A null answer means there is nothing to upload from, and Draw skips the
    // item.
    static MeshBuffers* Prepare(Mesh& mesh) {
        auto* buffers = dynamic_cast<MeshBuffers*>(mesh.gpu.resource.get());
        if (buffers != nullptr && buffers->Current() && mesh.gpu.version == mesh.Version()) return buffers;
        if (mesh.vertices_.empty() && mesh.vertexCount_ > 0) return nullptr;  // its CPU copy went with another context
        if (buffers == nullptr || !buffers->Current()) {
            // Replacing the resource destroys a stale one, which only drops its names because its
            // epoch has passed.
            mesh.gpu.resource = std::make_unique<MeshBuffers>();
            buffers = static_cast<MeshBuffers*>(mesh.gpu.resource.get());
            glGenVertexArrays(1, &buffers->vao);
            glGenBuffers(1, &buffers->vbo);
            glGenBuffers(1, &buffers->ibo);
        }
        // Vertices go first because they leave this mesh's vertex array bound, and UploadIndices
        // relies on that.
        UploadVertices(mesh, *buffers);
        UploadIndices(mesh, *buffers);
        // The version is recorded and the CPU arrays released only after both uploads have read
        // them.
        mesh.gpu.version = mesh.Version();
        mesh.ReleaseCpuData();
        return buffers;
    }

    // Answers the texture's GL name, creating or refreshing it as needed. It binds to whichever
    // unit is active, but an up-to-date texture returns early without being bound, so callers must
    // bind the name themselves.
    static GLuint Prepare(Texture& texture, bool norm16, float maxAniso) {
        auto* object = dynamic_cast<TextureObject*>(texture.gpu.resource.get());
        const bool fresh = object == nullptr || !object->Current();
        if (!fresh && texture.gpu.version == texture.Version()) return object->name;
        if (fresh) {
            // Answering 0 lets BindTexture fall back to white.
            if (texture.pixels_.empty()) return 0;  // its CPU copy went with another context
            texture.gpu.resource = std::make_unique<TextureObject>();
            object = static_cast<TextureObject*>(texture.gpu.resource.get());
            glGenTextures(1, &object->name);
            // A new GL object holds neither pixels nor sampler settings, so both are marked
            // outstanding even if only a small region had changed.
            texture.fullUpload_ = true;
            texture.samplerChanged_ = true;
        }
        glBindTexture(GL_TEXTURE_2D, object->name);
        if (texture.fullUpload_ || !texture.dirty_.Empty()) UploadPixels(texture, norm16);
        // Sampler settings are stored in the texture object, so they are sent only after a change.
        // The mipmapped filters are chosen only when mipmaps exist; without them GL would treat
        // the texture as incomplete.
        if (texture.samplerChanged_) {
            const bool mips = texture.mipmaps_;
            GLint minFilter = GL_LINEAR, magFilter = GL_LINEAR;
            switch (texture.filter_) {
                case FilterMode::Point:
                    minFilter = mips ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST;
                    magFilter = GL_NEAREST;
                    break;
                case FilterMode::Bilinear: minFilter = mips ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR; break;
                case FilterMode::Trilinear: minFilter = mips ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR; break;
            }
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
            const GLint wrap = texture.wrap_ == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            // The limit stays at 1 when the extension is absent, so the extra parameter is then
            // not sent; otherwise the texture's level is capped at what the device allows.
            if (maxAniso > 1)
                glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                std::min(static_cast<float>(texture.anisoLevel_), maxAniso));
            texture.samplerChanged_ = false;
        }
        texture.gpu.version = texture.Version();
        texture.ReleaseCpuData();
        return object->name;
    }

private:
    // One buffer with each channel in its own block.
    static void UploadVertices(const Mesh& mesh, MeshBuffers& buffers) {
        // The size is summed up front so one allocation holds every channel. Four vertices with
        // normals and nothing else need (4 + 4) * 12 = 96 bytes, positions at 0 and normals at 48.
        size_t bytes = (mesh.vertices_.size() + mesh.normals_.size()) * sizeof(glm::vec3) + mesh.colors_.size() * sizeof(Color);
        for (const auto& uv : mesh.uvs_) bytes += uv.values.size() * sizeof(float);
        // The vertex array is bound before any pointer is set, because it is what records the
        // attribute layout.
        glBindVertexArray(buffers.vao);
        glBindBuffer(GL_ARRAY_BUFFER, buffers.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, mesh.dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        size_t offset = 0;
        // Writes one channel at the running offset and points its input there; stride 0 means the
        // values are tightly packed. A missing channel takes no space.
        auto attribute = [&offset](GLuint location, GLint components, const void* data, size_t size) {
            if (size == 0) {
                glDisableVertexAttribArray(location);  // the input reads its constant value
                return;
            }
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
            glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<const void*>(offset));
            glEnableVertexAttribArray(location);
            offset += size;
        };
        attribute(0, 3, mesh.vertices_.data(), mesh.vertices_.size() * sizeof(glm::vec3));
        attribute(1, 3, mesh.normals_.data(), mesh.normals_.size() * sizeof(glm::vec3));
        attribute(2, 4, mesh.colors_.data(), mesh.colors_.size() * sizeof(Color));
        for (GLuint channel = 0; channel < Mesh::UvChannels; ++channel) {
            const auto& uv = mesh.uvs_[channel];
            attribute(3 + channel, uv.dimension, uv.values.data(), uv.values.size() * sizeof(float));
        }
        // A fresh layout starts without per-instance inputs, and the flag has to say the same.
        for (GLuint column = 0; column < 4; ++column) glDisableVertexAttribArray(InstanceAttribute + column);
        buffers.instanceAttributes = false;
    }

    // Every sub-mesh in one index buffer, in the mesh's index width.
    static void UploadIndices(const Mesh& mesh, MeshBuffers& buffers) {
        // The argument's value is unused; its type alone picks 16-bit or 32-bit indices.
        auto upload = [&](auto width) {
            using Index = decltype(width);
            std::vector<Index> all;
            buffers.subMeshes.clear();
            for (const auto& indices : mesh.subMeshes_) {
                // Offsets are in bytes, as glDrawElements expects. With 16-bit indices, sub-meshes
                // of 6 and 3 indices give (0, 6) and (12, 3).
                buffers.subMeshes.emplace_back(all.size() * sizeof(Index), static_cast<GLsizei>(indices.size()));
                all.insert(all.end(), indices.begin(), indices.end());
            }
            // The index buffer binding is part of the bound vertex array, so this also attaches
            // the indices to the mesh. Run with another mesh's array bound, it would redirect that
            // mesh's indices instead.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers.ibo);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(all.size() * sizeof(Index)), all.data(),
                         mesh.dynamic_ ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        };
        if (mesh.indexFormat_ == IndexFormat::UInt32) {
            buffers.indexType = GL_UNSIGNED_INT;
            upload(uint32_t{});
        } else {
            buffers.indexType = GL_UNSIGNED_SHORT;
            upload(uint16_t{});
        }
    }

    static void UploadPixels(Texture& texture, bool norm16) {
        GLint internal = GL_RGBA8;
        GLenum format = GL_RGBA, type = GL_UNSIGNED_BYTE;
        switch (texture.format_) {
            case TextureFormat::R8: internal = GL_R8, format = GL_RED; break;
            case TextureFormat::RG8: internal = GL_RG8, format = GL_RG; break;
            case TextureFormat::R16:
                // Both forms sample as 0..1 in the red channel, so a shader need not know which
                // one is in use.
                internal = norm16 ? GL_R16_EXT : GL_R16F, format = GL_RED;
                type = norm16 ? GL_UNSIGNED_SHORT : GL_HALF_FLOAT;
                break;
            case TextureFormat::RGBA8: internal = texture.srgb_ ? GL_SRGB8_ALPHA8 : GL_RGBA8; break;
        }
        const int bpp = BytesPerPixel(texture.format_);
        // A full upload covers the whole image; otherwise only the changed rectangle is sent.
        Texture::Region region = texture.fullUpload_ ? Texture::Region{0, 0, texture.width_, texture.height_} : texture.dirty_;
        // Half floats where 16-bit normalised texels are missing: converted region by region.
        std::vector<uint16_t> halves;
        const uint8_t* source = texture.pixels_.data();
        GLint rowLength = texture.width_;
        if (texture.format_ == TextureFormat::R16 && !norm16) {
            halves.reserve(static_cast<size_t>(region.width) * static_cast<size_t>(region.height));
            for (int y = region.y; y < region.y + region.height; ++y) {
                for (int x = region.x; x < region.x + region.width; ++x) {
                    // Each texel is two bytes, low byte first: bytes 0x34 and 0x12 make 4660,
                    // which becomes about 0.071 after division by 65535.
                    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(texture.width_) + static_cast<size_t>(x)) * 2;
                    const auto value = static_cast<uint16_t>(source[at] | (source[at + 1] << 8));
                    halves.push_back(ToHalf(static_cast<float>(value) / 65535.0f));
                }
            }
            source = reinterpret_cast<const uint8_t*>(halves.data());
            // The converted texels are packed to the region's width, so rows no longer step by the
            // full texture width.
            rowLength = region.width;
        } else {
            // Moves to the region's first texel. With a width of 8, a region at (2, 3) and 4 bytes
            // per texel, that is (3 * 8 + 2) * 4 = 104 bytes in.
            source += (static_cast<size_t>(region.y) * static_cast<size_t>(texture.width_) + static_cast<size_t>(region.x)) *
                      static_cast<size_t>(bpp);
        }
        // Rows of one-byte or two-byte texels need not end on a multiple of four, which GL's
        // default alignment would assume. The row length lets GL step over the texels beside the
        // region.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
        // The full path also defines the storage and its size; the partial path writes into
        // storage that already exists.
        if (texture.fullUpload_) {
            glTexImage2D(GL_TEXTURE_2D, 0, internal, texture.width_, texture.height_, 0, format, type, source);
        } else {
            glTexSubImage2D(GL_TEXTURE_2D, 0, region.x, region.y, region.width, region.height, format, type, source);
        }
        // Both settings belong to the context, so they go back to their defaults for other code
        // that uploads.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        // The smaller levels derive from the base level, so even a partial change rebuilds them.
        if (texture.mipmaps_) glGenerateMipmap(GL_TEXTURE_2D);
        texture.fullUpload_ = false;
        texture.dirty_ = {};
    }
};

// ---- programs ------------------------------------------------------------------------------------

namespace {

// Compiles one stage and answers its name, or 0 after logging the driver's message with the shader
// and pass it came from.
GLuint Compile(GLenum stage, const std::string& source, const std::string& what) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // Keeps at least one byte in the buffer even when the driver reports an empty log.
    std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    Log::Error(what + (stage == GL_VERTEX_SHADER ? ", vertex stage" : ", fragment stage") + ": " + log);
    glDeleteShader(shader);
    return 0;
}

std::string Header(const char* stage, const Shader& shader, uint32_t keywords, bool instanced) {
    // GLSL requires the version directive to come first, so this text goes ahead of the pass
    // source, which must not carry a directive of its own.
    std::string header = "#version 300 es\n#define ";
    header += stage;
    header += " 1\n";
    if (instanced) header += "#define INSTANCING_ON 1\n";
    // Bit i of the mask stands for keyword i, so mask 5 defines the first and third keywords.
    for (size_t i = 0; i < shader.Keywords().size(); ++i)
        if (keywords & (1u << i)) header += "#define " + shader.Keywords()[i] + " 1\n";
    return header;
}

}  // namespace

// Answers the program for one variant, compiling it at its first use, or null if it failed. The
// pointer stays good until the shader's set is freed or replaced, because an unordered_map does
// not move its elements when it grows.
const Program* Device::ProgramFor(const Shader& shader, int pass, uint32_t keywords, bool instanced) {
    auto* set = dynamic_cast<ProgramSet*>(shader.gpu.resource.get());
    if (set == nullptr || !set->Current()) {
        shader.gpu.resource = std::make_unique<ProgramSet>();
        set = static_cast<ProgramSet*>(shader.gpu.resource.get());
    }
    const uint64_t key = VariantKey(pass, keywords, instanced);
    // An entry with id 0 records an earlier failure, so a broken variant is logged once and not
    // compiled again on every draw.
    if (const auto found = set->programs.find(key); found != set->programs.end())
        return found->second.id != 0 ? &found->second : nullptr;

    // The entry is added before compiling, so each early return below leaves the failure on
    // record.
    Program& program = set->programs[key];
    const ShaderPass& source = shader.Passes()[static_cast<size_t>(pass)];
    const std::string what = "Shader '" + shader.Name() + "', pass " + source.name;
    const GLuint vs = Compile(GL_VERTEX_SHADER, Header("FV_VERTEX", shader, keywords, instanced) + source.vertexSource, what);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, Header("FV_FRAGMENT", shader, keywords, instanced) + source.fragmentSource, what);
    // One stage may have compiled while the other failed; deleting name 0 has no effect, so both
    // are deleted unconditionally.
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return nullptr;
    }
    const GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glLinkProgram(id);
    // Once attached, a deleted shader lives on until its program is gone, so nothing needs to keep
    // these names.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        GLint length = 0;
        glGetProgramiv(id, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(id, length, nullptr, log.data());
        Log::Error(what + ": " + log);
        glDeleteProgram(id);
        return nullptr;
    }
    program.id = id;
    glUseProgram(id);  // for the sampler units; the next draw binds its program again
    // The cache has to forget the program it thought was bound, or a later draw with that program
    // would skip the bind and set its values on this one.
    state_->program = ~0u;
    if (const GLuint block = glGetUniformBlockIndex(id, "FvGlobals"); block != GL_INVALID_INDEX) {
        glUniformBlockBinding(id, block, GlobalsBinding);
        // The layout is read from the first program that has the block and then used for all of
        // them, so every shader must declare FvGlobals with the same layout.
        if (!shared_->reflected) ReflectGlobals(id);
    }
    // Sampler units are stored in the program, so assigning them once after linking is enough.
    if (const GLint shadow = glGetUniformLocation(id, "fv_ShadowMap"); shadow >= 0) glUniform1i(shadow, ShadowUnit);
    program.objectToWorld = glGetUniformLocation(id, "fv_ObjectToWorld");
    program.receiveShadows = glGetUniformLocation(id, "fv_ReceiveShadows");
    GLint unit = FirstMaterialUnit;
    for (const ShaderProperty& property : shader.Properties()) {
        const GLint location = glGetUniformLocation(id, property.name.c_str());
        // A property the linked program does not use has no location and takes no unit. If the
        // second of three textures is unused, the others get units 1 and 2.
        if (location < 0) continue;
        Program::Uniform uniform{property.id, property.type, location, -1};
        if (property.type == PropertyType::Texture) {
            uniform.unit = unit++;
            glUniform1i(location, uniform.unit);
        }
        program.properties.push_back(uniform);
    }
    return &program;
}

// ---- globals -------------------------------------------------------------------------------------

void Device::ReflectGlobals(GLuint program) {
    // Learns the block's size and each member's place by asking GL, so the C++ side needs no
    // matching struct.
    Shared& s = *shared_;
    const GLuint block = glGetUniformBlockIndex(program, "FvGlobals");
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_DATA_SIZE, &s.blockSize);
    GLint count = 0;
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS, &count);
    std::vector<GLint> indices(static_cast<size_t>(count));
    glGetActiveUniformBlockiv(program, block, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, indices.data());
    // GL reports the indices as signed values but expects unsigned ones in the queries that
    // follow.
    std::vector<GLuint> unsignedIndices(indices.begin(), indices.end());
    std::vector<GLint> offsets(indices.size()), arrayStrides(indices.size()), matrixStrides(indices.size());
    glGetActiveUniformsiv(program, count, unsignedIndices.data(), GL_UNIFORM_OFFSET, offsets.data());
    glGetActiveUniformsiv(program, count, unsignedIndices.data(), GL_UNIFORM_ARRAY_STRIDE, arrayStrides.data());
    glGetActiveUniformsiv(program, count, unsignedIndices.data(), GL_UNIFORM_MATRIX_STRIDE, matrixStrides.data());
    s.members.clear();
    for (size_t i = 0; i < indices.size(); ++i) {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, unsignedIndices[i], sizeof name, &length, &size, &type, name);
        std::string member(name, static_cast<size_t>(length));
        // GL reports an array under the name of its first element, so the bracket is cut off to
        // match the name under which the global was set.
        if (const auto bracket = member.find('['); bracket != std::string::npos) member.resize(bracket);
        s.members.push_back({PropertyToId(member), type, size, offsets[i], arrayStrides[i], matrixStrides[i]});
    }
    s.block.assign(static_cast<size_t>(s.blockSize), 0);
    s.reflected = true;
    UploadGlobals();  // the first program arrives mid-camera, after that camera's upload was skipped
}

void Device::UploadGlobals() {
    Shared& s = *shared_;
    // Until a program with the block has been linked, there is no layout to fill.
    if (!s.reflected) return;
    // Zeroing first means a global that is unset, or of a type its member cannot take, reads as
    // zero rather than keeping an earlier camera's value.
    std::fill(s.block.begin(), s.block.end(), 0);
    for (const GlobalMember& m : s.members) {
        const Globals::Value* value = Globals::Find(m.id);
        if (value == nullptr) continue;
        uint8_t* at = s.block.data() + m.offset;
        // The shader's declared type decides the conversion, so an integer global can feed a float
        // member and the other way round.
        switch (m.type) {
            case GL_FLOAT: {
                float f = 0;
                if (const auto* v = std::get_if<float>(value)) f = *v;
                else if (const auto* i = std::get_if<int32_t>(value)) f = static_cast<float>(*i);
                std::memcpy(at, &f, sizeof f);
                break;
            }
            case GL_INT: {
                int32_t i = 0;
                if (const auto* v = std::get_if<int32_t>(value)) i = *v;
                else if (const auto* f = std::get_if<float>(value)) i = static_cast<int32_t>(*f);
                std::memcpy(at, &i, sizeof i);
                break;
            }
            case GL_FLOAT_VEC4: {
                if (const auto* array = std::get_if<std::vector<glm::vec4>>(value)) {
                    // Elements beyond the shader's array length are dropped, and unfilled ones
                    // stay zero. Each is placed by the reported stride, which may exceed its own
                    // size.
                    const size_t n = std::min(array->size(), static_cast<size_t>(m.count));
                    for (size_t k = 0; k < n; ++k)
                        std::memcpy(at + k * static_cast<size_t>(m.arrayStride), &(*array)[k], sizeof(glm::vec4));
                } else {
                    glm::vec4 v(0.0f);
                    // Colours are converted to linear before the shader sees them, and a lone
                    // float fills x only.
                    if (const auto* vector = std::get_if<glm::vec4>(value)) v = *vector;
                    else if (const auto* color = std::get_if<Color>(value)) v = color->Linear().ToVector();
                    else if (const auto* f = std::get_if<float>(value)) v.x = *f;
                    std::memcpy(at, &v, sizeof v);
                }
                break;
            }
            case GL_FLOAT_MAT4: {
                if (const auto* matrix = std::get_if<glm::mat4>(value))
                    for (int column = 0; column < 4; ++column)
                        std::memcpy(at + column * m.matrixStride, &(*matrix)[column], sizeof(glm::vec4));
                break;
            }
            default: break;
        }
    }
    glBindBuffer(GL_UNIFORM_BUFFER, s.globals);
    // The whole buffer is specified again at each upload, so shadow draws already issued keep the
    // light's values when the camera's replace them.
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(s.block.size()), s.block.data(), GL_DYNAMIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, GlobalsBinding, s.globals);
}

// ---- drawing -------------------------------------------------------------------------------------

void Device::Apply(const RenderState& state) {
    // Does nothing if the same state was the last one set here. Code that touches these settings
    // directly must reset the cached state, or a needed change would be skipped.
    if (state_->render && *state_->render == state) return;
    state_->render = state;
    if (state.cull == CullMode::Off) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull == CullMode::Back ? GL_BACK : GL_FRONT);
    }
    // Depth testing stays on even for passes that accept everything, because GL writes depth only
    // while the test is enabled.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(CompareOf(state.zTest));
    glDepthMask(state.zWrite ? GL_TRUE : GL_FALSE);
    switch (state.blend) {
        case BlendMode::Off: glDisable(GL_BLEND); break;
        case BlendMode::Alpha:
            glEnable(GL_BLEND);
            // Alpha has its own factors so that coverage builds up correctly: a 0.5 surface over
            // an empty pixel leaves 0.5, whereas the colour factors would leave 0.25. Present
            // relies on this when it blends a picture over its destination.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Premultiplied:
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case BlendMode::Additive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
    }
}

void Device::BindTexture(int unit, Texture* texture) {
    // Uploads bind to the active unit, so it is chosen first.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    // A missing texture, or one whose pixels can no longer be uploaded, is replaced by white.
    GLuint name = texture ? Uploads::Prepare(*texture, shared_->norm16, shared_->maxAniso) : 0;
    if (name == 0) name = Uploads::Prepare(*Texture::White(), shared_->norm16, shared_->maxAniso);
    // Bound explicitly because Prepare returns without binding when the texture is already up to
    // date.
    glBindTexture(GL_TEXTURE_2D, name);
}

void Device::Draw(const DrawItem& item, bool shadowPass, FrameStats& stats) {
    // Draws one item, changing only the state that differs from the last draw. An item whose mesh,
    // sub-mesh or program is unavailable is skipped without being counted.
    MeshBuffers* buffers = Uploads::Prepare(*item.mesh);
    if (buffers == nullptr || static_cast<size_t>(item.subMesh) >= buffers->subMeshes.size()) return;
    const auto [offset, count] = buffers->subMeshes[static_cast<size_t>(item.subMesh)];
    if (count == 0) return;
    const Program* program = ProgramFor(*item.shader, item.pass, item.material->KeywordMask(), item.instanced);
    if (program == nullptr) return;

    if (state_->program != program->id) {
        glUseProgram(program->id);
        state_->program = program->id;
        // Uniform values belong to a program, so after a switch the material has to be sent again
        // even if it is the one drawn last.
        state_->material = nullptr;
        ++stats.shaderPassSwitches;
    }
    Apply(item.shader->Passes()[static_cast<size_t>(item.pass)].state);

    // Values: the draw's block, then the material, then the shader's default.
    if (state_->material != item.material || state_->properties != item.properties || item.properties != nullptr) {
        for (const Program::Uniform& uniform : program->properties) {
            const PropertyValue* value = item.properties ? item.properties->Find(uniform.id) : nullptr;
            if (value == nullptr) value = item.material->Find(uniform.id);
            if (value == nullptr) continue;
            switch (uniform.type) {
                case PropertyType::Float: glUniform1f(uniform.location, ToFloat(*value)); break;
                case PropertyType::Int: {
                    const auto* i = std::get_if<int32_t>(value);
                    // A value stored as another number type is converted through float instead of
                    // being ignored.
                    glUniform1i(uniform.location, i ? *i : static_cast<GLint>(ToFloat(*value)));
                    break;
                }
                case PropertyType::Vector:
                case PropertyType::Color: {
                    const glm::vec4 v = ToShaderVector(*value);
                    glUniform4fv(uniform.location, 1, &v.x);
                    break;
                }
                case PropertyType::Texture: {
                    const auto* texture = std::get_if<std::shared_ptr<Texture>>(value);
                    // A value that holds no texture passes null, which binds white.
                    BindTexture(uniform.unit, texture ? texture->get() : nullptr);
                    break;
                }
            }
        }
        state_->material = item.material;
        state_->properties = item.properties;
    }
    // Set on every draw because it varies per item and is not part of the cached state.
    if (program->receiveShadows >= 0) glUniform1f(program->receiveShadows, item.receiveShadows ? 1.0f : 0.0f);

    glBindVertexArray(buffers->vao);
    // With an index buffer bound, GL reads this pointer as a byte offset into it.
    const void* indices = reinterpret_cast<const void*>(offset);
    if (item.instanced) {
        // One buffer serves all instanced draws and is refilled each time. It must be bound before
        // the pointers are set, since each pointer remembers the buffer bound at that moment.
        glBindBuffer(GL_ARRAY_BUFFER, shared_->instances);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(glm::mat4) * static_cast<size_t>(item.instanceCount)),
                     item.matrices, GL_STREAM_DRAW);
        for (GLuint column = 0; column < 4; ++column) {
            // Each instance takes 64 bytes, with its columns at 0, 16, 32 and 48.
            glVertexAttribPointer(InstanceAttribute + column, 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<const void*>(sizeof(glm::vec4) * column));
            // A divisor of 1 advances the matrix once per instance instead of once per vertex.
            glVertexAttribDivisor(InstanceAttribute + column, 1);
            glEnableVertexAttribArray(InstanceAttribute + column);
        }
        buffers->instanceAttributes = true;
        glDrawElementsInstanced(GL_TRIANGLES, count, buffers->indexType, indices, item.instanceCount);
        ++stats.instancedDrawCalls;
    } else {
        // An earlier instanced draw left these inputs enabled in the mesh's vertex array. They are
        // turned off so that an ordinary draw does not read the shared buffer, whose contents now
        // belong to other draws.
        if (buffers->instanceAttributes) {
            for (GLuint column = 0; column < 4; ++column) glDisableVertexAttribArray(InstanceAttribute + column);
            buffers->instanceAttributes = false;
        }
        if (program->objectToWorld >= 0) glUniformMatrix4fv(program->objectToWorld, 1, GL_FALSE, &(*item.matrices)[0][0]);
        glDrawElements(GL_TRIANGLES, count, buffers->indexType, indices);
    }
    ++stats.drawCalls;
    if (shadowPass) ++stats.shadowDrawCalls;
    // Three indices make a triangle, so 36 indices drawn 10 times add 120.
    stats.triangles += static_cast<int64_t>(count / 3) * item.instanceCount;
}

void Device::DrawItems(const std::vector<DrawItem>& items, bool shadowPass, FrameStats& stats) {
    // The list order is kept as it stands: transparent items depend on it for blending.
    for (const DrawItem& item : items) Draw(item, shadowPass, stats);
}

void Device::DrawShadows(const DrawList& list, FrameStats& stats) {
    Shared& s = *shared_;
    // RenderCamera applies the same floor of 16 when it tells shaders the texel size, so the two
    // have to change together.
    const int resolution = std::max(Pipeline::Settings().shadowResolution, 16);
    // Only the storage is redefined when the resolution changes; the texture and framebuffer names
    // are created once and reused.
    if (s.shadowResolution != resolution) {
        if (s.shadowFbo == 0) glGenFramebuffers(1, &s.shadowFbo);
        if (s.shadowMap == 0) glGenTextures(1, &s.shadowMap);
        glBindTexture(GL_TEXTURE_2D, s.shadowMap);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, resolution, resolution, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowMap, 0);
        const GLenum none = GL_NONE;
        // The framebuffer holds depth alone, so colour output and reads are turned off.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        s.shadowResolution = resolution;
    }
    // Nothing may sample the map while it is drawn.
    glActiveTexture(GL_TEXTURE0 + ShadowUnit);
    glBindTexture(GL_TEXTURE_2D, s.noShadow);
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, resolution, resolution);
    // glClear obeys the depth mask, and an earlier transparent pass may have left it off. As this
    // bypasses Apply, the cached state is dropped so that the first caster sets everything again.
    glDepthMask(GL_TRUE);
    state_->render.reset();
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depth slightly away from the light, so that a lit surface does not shadow
    // itself through rounding. It is switched off after the casters so that the camera's own
    // passes are unaffected.
    glPolygonOffset(1.5f, 2.0f);
    DrawItems(list.casters, true, stats);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Renders one camera from a list built for it. The shadow pass comes first because the scene
// samples its result, and both passes share the same global names, so each uploads its own values
// just before drawing.
void Device::RenderCamera(Camera& camera, const DrawList& list, FrameStats& stats) {
    Shared& s = *shared_;
    const PipelineSettings& settings = Pipeline::Settings();
    const Rect rect = camera.PixelRect();
    const float scale = std::clamp(settings.renderScale, 0.1f, 2.0f);
    // Rounded and kept to at least one pixel: a 1280 by 720 rectangle at scale 0.5 is drawn at 640
    // by 360 and stretched when presented.
    const glm::ivec2 size(std::max(1, static_cast<int>(std::lround(rect.width * scale))),
                          std::max(1, static_cast<int>(std::lround(rect.height * scale))));
    // After clamping, the loop steps down to a power of two, which is the only case where a number
    // shares no bit with the one below it: 6 becomes 5, then 4.
    int samples = std::clamp(settings.msaaSampleCount, 1, std::max(1, s.maxSamples));
    while (samples & (samples - 1)) --samples;  // 1, 2, 4 or 8

    // The camera's own targets, made again when the size or the sample count changes.
    auto* targets = dynamic_cast<CameraTargets*>(camera.gpu.resource.get());
    if (targets == nullptr || !targets->Current()) {
        camera.gpu.resource = std::make_unique<CameraTargets>();
        targets = static_cast<CameraTargets*>(camera.gpu.resource.get());
    }
    if (targets->size != size || targets->samples != samples) {
        // The old objects are deleted before new ones are made. Free also zeroes the size, so the
        // new size has to be stored after it.
        targets->Free();
        targets->size = size;
        targets->samples = samples;
        glGenTextures(1, &targets->color);
        glBindTexture(GL_TEXTURE_2D, targets->color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glGenFramebuffers(1, &targets->resolveFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, targets->resolveFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, targets->color, 0);
        glGenRenderbuffers(1, &targets->depthBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, targets->depthBuffer);
        // Zero samples asks GL for ordinary single-sample storage, which is needed when the depth
        // buffer is attached beside the plain colour texture.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples > 1 ? samples : 0, GL_DEPTH_COMPONENT24, size.x, size.y);
        if (samples > 1) {
            glGenRenderbuffers(1, &targets->colorBuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, targets->colorBuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_SRGB8_ALPHA8, size.x, size.y);
            glGenFramebuffers(1, &targets->fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, targets->fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, targets->colorBuffer);
        }
        // Depth goes to whichever framebuffer was bound last: the multisampled one if it was made,
        // otherwise the resolve framebuffer.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, targets->depthBuffer);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            Log::Error("The off-screen target of camera '" + camera.GetObject().Name() + "' is incomplete.");
    }

    // The camera's globals, then the shadow map drawn with the light's.
    static const PropertyId view = PropertyToId("fv_MatrixV"), projection = PropertyToId("fv_MatrixP"),
                            viewProjection = PropertyToId("fv_MatrixVP"), worldToShadow = PropertyToId("fv_WorldToShadow"),
                            cameraPosition = PropertyToId("fv_CameraPosition"), cameraForward = PropertyToId("fv_CameraForward"),
                            screen = PropertyToId("fv_ScreenParams"), time = PropertyToId("fv_Time"),
                            lightDirection = PropertyToId("fv_LightDirection"), lightColor = PropertyToId("fv_LightColor"),
                            shadowParams = PropertyToId("fv_ShadowParams"), sky = PropertyToId("fv_AmbientSky"),
                            equator = PropertyToId("fv_AmbientEquator"), ground = PropertyToId("fv_AmbientGround");
    const DirectionalLight* sun = DirectionalLight::Sun();
    // Without a sun, the direction still points down so that it stays a unit vector, while w is 0
    // and the light's colour is black.
    Globals::SetVector(lightDirection, sun ? glm::vec4(sun->Direction(), 1.0f) : glm::vec4(0, -1, 0, 0));
    Globals::SetVector(lightColor, sun ? glm::vec4(glm::vec3(sun->color.Linear().ToVector()) * sun->intensity, 1.0f) : glm::vec4(0.0f));
    const AmbientLight& ambient = Lighting::Ambient();
    Globals::SetColor(sky, ambient.sky);
    Globals::SetColor(equator, ambient.equator);
    Globals::SetColor(ground, ambient.ground);
    Globals::SetVector(time, {static_cast<float>(FrameTime::UnscaledTime()), FrameTime::UnscaledDeltaTime(), 0, 0});
    // With no casters, the shadow pass is skipped and the fully lit texture stands in for the map.
    // An enabled shadow view implies that a sun existed when the list was built, and the code
    // below relies on it still being there.
    const bool shadows = list.shadow.enabled && !list.casters.empty();
    const float shadowTexel = 1.0f / static_cast<float>(std::max(settings.shadowResolution, 16));
    Globals::SetVector(shadowParams, {sun ? sun->shadowStrength : 0.0f, shadows ? 1.0f : 0.0f, shadowTexel, 0});
    Globals::SetMatrix(worldToShadow, list.shadow.worldToShadow);
    // Front faces are wound clockwise from here on, for both the shadow and the camera pass;
    // EndFrame puts the GL default back.
    glFrontFace(GL_CW);
    if (shadows) {
        // During the shadow pass the light plays the part of the camera, so shaders read the same
        // matrix names in either pass.
        Globals::SetMatrix(view, list.shadow.view);
        Globals::SetMatrix(projection, list.shadow.projection);
        Globals::SetMatrix(viewProjection, list.shadow.viewProjection);
        Globals::SetVector(cameraPosition, glm::vec4(sun->GetTransform().Position(), 1.0f));
        Globals::SetVector(cameraForward, glm::vec4(sun->Direction(), 0.0f));
        UploadGlobals();
        DrawShadows(list, stats);
    }
    Globals::SetMatrix(view, camera.WorldToCameraMatrix());
    Globals::SetMatrix(projection, camera.ProjectionMatrix());
    Globals::SetMatrix(viewProjection, camera.ViewProjectionMatrix());
    // The w component tells shaders which projection is in use: 1 for orthographic, 0 for
    // perspective.
    Globals::SetVector(cameraPosition, glm::vec4(camera.Position(), camera.orthographic ? 1.0f : 0.0f));
    Globals::SetVector(cameraForward, glm::vec4(camera.Forward(), 0.0f));
    Globals::SetVector(screen, {static_cast<float>(size.x), static_cast<float>(size.y), 1.0f / static_cast<float>(size.x),
                                1.0f / static_cast<float>(size.y)});
    UploadGlobals();

    glBindFramebuffer(GL_FRAMEBUFFER, samples > 1 ? targets->fbo : targets->resolveFbo);
    glViewport(0, 0, size.x, size.y);
    // Both the depth mask and the scissor test would limit the clear below, so they are reset
    // first, and the cached state is dropped because it no longer matches.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    state_->render.reset();
    // A camera that does not clear colour is drawn over transparent black and blended onto its
    // destination, so whatever was there shows through where nothing was drawn.
    const bool composite = camera.clearFlags != ClearFlags::Color;
    const glm::vec4 clear = composite ? glm::vec4(0.0f) : glm::vec4(glm::vec3(camera.background.Linear().ToVector()), 1.0f);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glActiveTexture(GL_TEXTURE0 + ShadowUnit);
    glBindTexture(GL_TEXTURE_2D, shadows ? s.shadowMap : s.noShadow);
    // Opaque items go first so that their depth hides the transparent surfaces behind them.
    DrawItems(list.opaque, false, stats);
    DrawItems(list.transparent, false, stats);

    if (samples > 1) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, targets->fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, targets->resolveFbo);
        // Averages the samples into the plain texture. GL requires equal rectangles for a
        // multisample resolve; depth is not copied because nothing reads it afterwards.
        glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    Present(camera, targets->color, composite);
}

namespace {

// A render texture's colour texture and framebuffer, made (and cleared to black) at first use.
TargetBuffers& TargetBuffersOf(RenderTexture& target) {
    // A target already made in this context is returned as it is, without being bound; a new one
    // is left bound, so callers bind whichever framebuffer they need afterwards.
    auto* buffers = dynamic_cast<TargetBuffers*>(target.gpu.resource.get());
    if (buffers != nullptr && buffers->Current()) return *buffers;
    target.gpu.resource = std::make_unique<TargetBuffers>();
    buffers = static_cast<TargetBuffers*>(target.gpu.resource.get());
    glGenTextures(1, &buffers->color);
    glBindTexture(GL_TEXTURE_2D, buffers->color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, target.Width(), target.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glGenFramebuffers(1, &buffers->fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, buffers->fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, buffers->color, 0);
    // New storage has undefined contents, so clearing it gives a target black pixels even if it is
    // read before a camera has drawn to it.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    return *buffers;
}

}  // namespace

void Device::Present(Camera& camera, GLuint sourceTexture, bool composite) {
    if (!state_->present) return;
    // The destination and the program are obtained before any binding, because creating either one
    // changes what is bound. Framebuffer 0 is the window.
    const GLuint destination = camera.target ? TargetBuffersOf(*camera.target).fbo : 0;
    const Shader& present = *state_->present;
    const Program* program = ProgramFor(present, 0, 0, false);
    if (program == nullptr) return;
    glBindFramebuffer(GL_FRAMEBUFFER, destination);
    const Rect rect = camera.PixelRect();
    // Uses the unscaled pixel rectangle, so a picture drawn at another render scale is resized to
    // fit here.
    glViewport(static_cast<GLint>(std::lround(rect.x)), static_cast<GLint>(std::lround(rect.y)),
               static_cast<GLsizei>(std::lround(rect.width)), static_cast<GLsizei>(std::lround(rect.height)));
    glUseProgram(program->id);
    state_->program = program->id;
    state_->material = nullptr;
    // A copy is altered so that blending for one camera does not change the shader's own pass.
    RenderState copy = present.Passes()[0].state;
    if (composite) copy.blend = BlendMode::Alpha;
    Apply(copy);
    static const PropertyId encode = PropertyToId("_EncodeSrgb"), source = PropertyToId("_MainTex");
    for (const Program::Uniform& uniform : program->properties) {
        // Only the window asks the shader to encode to sRGB. A render texture has an sRGB format,
        // so GL encodes on writing and a second encoding would brighten the picture.
        if (uniform.id == encode) glUniform1f(uniform.location, destination == 0 ? 1.0f : 0.0f);
        if (uniform.id == source) {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(uniform.unit));
            glBindTexture(GL_TEXTURE_2D, sourceTexture);
        }
    }
    // The three vertices are drawn with no buffers attached; an empty vertex array keeps the last
    // mesh's inputs out of the draw.
    glBindVertexArray(shared_->emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

// ---- drawing of others -------------------------------------------------------------------------

void Device::AdoptAndForget() {
    // Used by the calls that hand GL names to outside code. The cache is cleared because that code
    // may change any state, but the present shader is kept, since only BeginFrame looks it up.
    Adopt();
    const std::shared_ptr<const Shader> present = state_->present;
    *state_ = State{};
    state_->present = present;
}

unsigned Device::ProgramName(const Shader& shader, int pass) {
    AdoptAndForget();
    // Answers 0 for a pass that does not exist, as it does for one that fails to compile. The
    // variant is the plain one, without keywords or instancing.
    if (pass < 0 || static_cast<size_t>(pass) >= shader.Passes().size()) return 0;
    const Program* program = ProgramFor(shader, pass, 0, false);
    return program != nullptr ? program->id : 0;
}

unsigned Device::TextureName(Texture& texture) {
    AdoptAndForget();
    // May upload first, which binds the texture to the active unit. The answer is 0 if the pixels
    // are gone and the GL object has to be made anew.
    return Uploads::Prepare(texture, shared_->norm16, shared_->maxAniso);
}

unsigned Device::TargetFramebuffer(RenderTexture& target) {
    AdoptAndForget();
    // The framebuffer is created and cleared on first request, so it can be drawn into before any
    // camera has used the target.
    return TargetBuffersOf(target).fbo;
}

// ---- read-back ---------------------------------------------------------------------------------

RgbaImage Device::Read(const RenderTexture& target) {
    const auto* buffers = dynamic_cast<const TargetBuffers*>(target.gpu.resource.get());
    // An empty image is the answer when nothing has been drawn to the target in the current
    // context.
    if (buffers == nullptr || !buffers->Current() || !ContextCurrent()) return {};
    glBindFramebuffer(GL_READ_FRAMEBUFFER, buffers->fbo);
    RgbaImage image = ReadFramebuffer(target.Width(), target.Height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return image;
}

RgbaImage Device::Read(const Camera& camera) {
    // With a render texture as target, the presented result is read. Otherwise it is the camera's
    // own picture, whose size follows the render scale and may differ from the window's.
    if (camera.target) return Read(*camera.target);
    const auto* targets = dynamic_cast<const CameraTargets*>(camera.gpu.resource.get());
    if (targets == nullptr || !targets->Current() || !ContextCurrent()) return {};
    // The resolved picture is read because GL does not allow pixels to be read directly from a
    // multisampled framebuffer.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, targets->resolveFbo);
    RgbaImage image = ReadFramebuffer(targets->size.x, targets->size.y);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return image;
}

}  // namespace Engine::Render::Gl
