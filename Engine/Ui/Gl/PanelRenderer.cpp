/*
 * Draws a panel's draw list with OpenGL ES, either onto the window or into a render texture. Both
 * entry points paint the panel and hand the list to Draw, which finds the shader programs, uploads
 * the list's buffers if its version changed, and then issues one draw call per command with a
 * non-empty clip. The GPU buffers are kept with the list, so an unchanged list costs no upload.
 * RenderToTexture also sizes and updates its panel first, while DrawPanel relies on the caller for
 * that.
 */
#include "Engine/Ui/Gl/PanelRenderer.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstddef>
#include <memory>

#include "Engine/App/Screen.h"
#include "Engine/Render/Gl/Device.h"
#include "Engine/Render/RenderTexture.h"
#include "Engine/Render/Shader.h"
#include "Engine/Render/Texture.h"
#include "Engine/Ui/DrawList.h"
#include "Engine/Ui/Panel.h"

namespace Engine::Ui::Gl {
namespace {

using Render::Gl::Device;

// Unit 0 stays the 3D renderer's shadow sampler, whose type differs.
constexpr GLint atlasUnit = 1;
constexpr GLint imageUnit = 2;

// A draw list's buffers: vertices and indices of its triangles, the instances of its boxes.
struct ListBuffers final : Render::Gl::Resource {
    GLuint meshVao = 0, boxVao = 0, vertices = 0, indices = 0, boxes = 0;
    ~ListBuffers() override { Free(); }
    // The names are zeroed even when they can't be deleted, so a second call has nothing left to
    // delete: GL ignores the name 0.
    void Free() override {
        if (Deletable()) {
            const GLuint vaos[] = {meshVao, boxVao};
            glDeleteVertexArrays(2, vaos);
            const GLuint buffers[] = {vertices, indices, boxes};
            glDeleteBuffers(3, buffers);
        }
        meshVao = boxVao = vertices = indices = boxes = 0;
    }
};

struct Programs {
    uint64_t epoch = 0;
    GLuint mesh = 0, box = 0;
    GLint meshTarget = -1, meshLinear = -1, boxTarget = -1, boxLinear = -1, imageSrgb = -1;
};

const void* At(size_t offset) { return reinterpret_cast<const void*>(offset); }

// The two passes of the UI shader, their uniforms looked up and samplers set once per program.
const Programs* ProgramsFor(Device& device) {
    static const std::shared_ptr<const Render::Shader> shader = Render::Shader::Find("Engine/Ui");
    static Programs programs;
    if (!shader) return nullptr;
    const GLuint mesh = device.ProgramName(*shader, shader->PassIndex("Mesh"));
    const GLuint box = device.ProgramName(*shader, shader->PassIndex("Box"));
    if (mesh == 0 || box == 0) return nullptr;
    // A new epoch or a changed program name means the stored locations and sampler settings belong
    // to other programs, so all are set up again. Sampler units are program state, which is why
    // setting them once is enough.
    if (programs.epoch != device.Epoch() || programs.mesh != mesh || programs.box != box) {
        programs = {device.Epoch(), mesh, box, glGetUniformLocation(mesh, "_TargetSize"),
                    glGetUniformLocation(mesh, "_LinearTarget"), glGetUniformLocation(box, "_TargetSize"),
                    glGetUniformLocation(box, "_LinearTarget"), glGetUniformLocation(box, "_ImageSrgb")};
        glUseProgram(mesh);
        glUniform1i(glGetUniformLocation(mesh, "_Atlas"), atlasUnit);
        glUseProgram(box);
        glUniform1i(glGetUniformLocation(box, "_Image"), imageUnit);
    }
    return &programs;
}

ListBuffers& BuffersOf(const DrawList& list) {
    auto* b = dynamic_cast<ListBuffers*>(list.gpu.resource.get());
    if (b != nullptr && b->Current()) return *b;
    list.gpu.resource = std::make_unique<ListBuffers>();
    // The new buffers are still empty; Draw uploads when this differs from the list's version.
    list.gpu.version = 0;
    b = static_cast<ListBuffers*>(list.gpu.resource.get());
    glGenVertexArrays(1, &b->meshVao);
    glGenVertexArrays(1, &b->boxVao);
    glGenBuffers(1, &b->vertices);
    glGenBuffers(1, &b->indices);
    glGenBuffers(1, &b->boxes);

    glBindVertexArray(b->meshVao);
    glBindBuffer(GL_ARRAY_BUFFER, b->vertices);
    constexpr GLsizei stride = sizeof(UiVertex);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, At(offsetof(UiVertex, position)));
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, At(offsetof(UiVertex, uv)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, At(offsetof(UiVertex, color)));
    for (GLuint location : {0u, 2u, 3u}) glEnableVertexAttribArray(location);
    // The vertex array records this binding, so binding meshVao alone brings the indices with it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b->indices);

    // The boxes' attributes are pointed at their first instance for each run (no base instance in ES 3.0).
    glBindVertexArray(b->boxVao);
    for (GLuint location : {2u, 3u, 4u, 5u, 6u, 7u, 12u, 13u, 14u, 15u}) {
        glEnableVertexAttribArray(location);
        // Advances once per box instead of once per vertex, so the four corners of a strip share
        // one instance's data.
        glVertexAttribDivisor(location, 1);
    }
    glBindVertexArray(0);
    return *b;
}

// Needs boxVao bound, since the pointers are stored in the bound vertex array. With first 3, each
// attribute starts three whole instances into the buffer, so instance 0 of the draw reads box 3.
void PointBoxesAt(GLuint buffer, uint32_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    constexpr GLsizei stride = sizeof(BoxInstance);
    const size_t base = size_t(first) * sizeof(BoxInstance);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, At(base + offsetof(BoxInstance, rect)));
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, At(base + offsetof(BoxInstance, transform)));
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, At(base + offsetof(BoxInstance, translation)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, stride, At(base + offsetof(BoxInstance, radii)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, At(base + offsetof(BoxInstance, borders)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, At(base + offsetof(BoxInstance, fill)));
    // Locations 12 to 15 take the four border colours, 4 bytes apart: side 2 reads at offset 8
    // within borderColors.
    for (GLuint side = 0; side < 4; ++side)
        glVertexAttribPointer(12 + side, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              At(base + offsetof(BoxInstance, borderColors) + side * sizeof(uint32_t)));
}

template <typename T>
void Upload(GLenum target, GLuint buffer, const std::vector<T>& data) {
    glBindBuffer(target, buffer);
    glBufferData(target, GLsizeiptr(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(), GL_STREAM_DRAW);
}

// Falls back to the white texture for null or for a texture without a GL name, so the sampler has
// something to read.
GLuint TextureName(Device& device, Render::Texture* texture) {
    const GLuint name = texture ? device.TextureName(*texture) : 0;
    return name != 0 ? name : device.TextureName(*Render::Texture::White());
}

// Draws a list into a framebuffer of its size, over what it holds; linear for an sRGB target.
void Draw(const DrawList& list, GLuint framebuffer, bool linear) {
    if (list.commands.empty()) return;
    Device& device = Device::Get();
    const Programs* programs = ProgramsFor(device);
    if (programs == nullptr) return;
    ListBuffers& buffers = BuffersOf(list);
    if (list.gpu.version != list.Version()) {
        glBindVertexArray(0);
        Upload(GL_ARRAY_BUFFER, buffers.vertices, list.vertices);
        Upload(GL_ARRAY_BUFFER, buffers.boxes, list.boxes);
        // The index buffer binding belongs to the bound vertex array, so meshVao must be bound
        // before this upload.
        glBindVertexArray(buffers.meshVao);
        Upload(GL_ELEMENT_ARRAY_BUFFER, buffers.indices, list.indices);
        list.gpu.version = list.Version();
    }

    const int width = int(std::lround(list.size.x)), height = int(std::lround(list.size.y));
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_BLEND);
    // Expects premultiplied colour from the shader: half-opaque white arrives as 0.5 in every
    // component, and over a white pixel gives 0.5 + 1 * 0.5 = 1.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    const float target[4] = {float(width), float(height), 1.0f / float(width), 1.0f / float(height)};
    for (auto [program, size, linearity] : {std::tuple{programs->mesh, programs->meshTarget, programs->meshLinear},
                                           std::tuple{programs->box, programs->boxTarget, programs->boxLinear}}) {
        glUseProgram(program);
        glUniform4fv(size, 1, target);
        glUniform1f(linearity, linear ? 1.0f : 0.0f);
    }
    glActiveTexture(GL_TEXTURE0 + atlasUnit);
    glBindTexture(GL_TEXTURE_2D, TextureName(device, list.atlas.get()));
    // Left active so the glBindTexture for each run of boxes changes the image and leaves the
    // atlas bound.
    glActiveTexture(GL_TEXTURE0 + imageUnit);

    // The loop above ended on the box program, so it is the one in use.
    GLuint bound = programs->box;
    for (const DrawCommand& c : list.commands) {
        // An empty clip shows nothing, and glScissor rejects negative sizes.
        if (c.clip.width <= 0 || c.clip.height <= 0) continue;
        // Clips count from the top, GL from the bottom: with height 600, a clip at y 10 and 50
        // high starts at 600 - 10 - 50 = 540.
        glScissor(c.clip.x, height - c.clip.y - c.clip.height, c.clip.width, c.clip.height);
        const GLuint program = c.kind == DrawCommand::Kind::Triangles ? programs->mesh : programs->box;
        if (program != bound) {
            glUseProgram(program);
            bound = program;
        }
        if (c.kind == DrawCommand::Kind::Triangles) {
            glBindVertexArray(buffers.meshVao);
            // The last argument is a byte offset: first 6 means 24 bytes in.
            glDrawElements(GL_TRIANGLES, GLsizei(c.count), GL_UNSIGNED_INT, At(size_t(c.first) * sizeof(uint32_t)));
        } else {
            glBindVertexArray(buffers.boxVao);
            PointBoxesAt(buffers.boxes, c.first);
            glBindTexture(GL_TEXTURE_2D, TextureName(device, c.image));
            glUniform1f(programs->imageSrgb, c.image && c.image->Srgb() ? 1.0f : 0.0f);
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(c.count));
        }
    }

    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace

void DrawPanel(Panel& panel) { Draw(panel.Paint(), 0, false); }

void RenderToTexture(Panel& panel, Render::RenderTexture& target) {
    panel.SetPixelSize({float(target.Width()), float(target.Height())});
    panel.Update();
    const DrawList& list = panel.Paint();
    const GLuint framebuffer = Device::Get().TargetFramebuffer(target);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // glClear obeys the scissor test, so a leftover rectangle would leave part of the texture
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, target.Width(), target.Height());
    glClearColor(0, 0, 0, 0);
    // Needed because Draw blends over what is there, and returns early for an empty list.
    glClear(GL_COLOR_BUFFER_BIT);
    Draw(list, framebuffer, true);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Screen::Width(), Screen::Height());  // as the 3D renderer leaves it
}

}  // namespace Engine::Ui::Gl
