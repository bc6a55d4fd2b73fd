#pragma once
// The toolkit's OpenGL ES 3 back end. It draws panels through the renderer's device (its shader
// assets, texture uploads and render targets) with the "Engine/Ui" shader, alpha-blended over
// what the target holds, and afterwards leaves blending, scissoring, programs, buffers and the
// framebuffer binding off or unbound, as the 3D renderer starts its frames. The GL context must
// be current on the calling (main) thread.
namespace Engine::Render {
class RenderTexture;
}

namespace Engine::Ui {
class Panel;
}

namespace Engine::Ui::Gl {

// Paints the panel (Panel::Paint, so after its Update) and draws it into the window, over what
// the window holds; the panel's pixel size is the window's.
void DrawPanel(Panel& panel);

// Gives the panel the texture's size, updates and paints it, and draws it into the texture after
// clearing that to transparent. Colours in the texture are premultiplied by their alpha.
// Renderer::Capture reads the picture back.
void RenderToTexture(Panel& panel, Render::RenderTexture& target);

}  // namespace Engine::Ui::Gl
