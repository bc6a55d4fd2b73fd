#pragma once
// Drawing a frame: every enabled camera in ascending depth, each after its before-render hooks:
// the sun's shadow map, the opaque draws pass by pass, the transparent ones back to front, then
// its picture resolved into its target, and its after-render hooks. Lighting is linear into an
// sRGB target; multisampling and the render scale apply through an off-screen target per camera.
// Needs the OpenGL ES 3.0 context current on the calling (main) thread.
#include "Engine/App/RgbaImage.h"
#include "Engine/Render/Pipeline.h"

namespace Engine::Render {

class Camera;
class RenderTexture;

namespace Renderer {

// Renders every camera, then forgets the frame's queued draws.
void RenderFrame();
// Subscribes RenderFrame to the application's camera hook; once however often it is called.
void Install();
// The counts of the last frame rendered.
const FrameStats& Stats();
// Deletes every GPU object while the context still lives; each comes back at its next use,
// except the data of meshes and textures that dropped their CPU copy.
void ReleaseGpuResources();

// What the camera showed last, as on screen (sRGB bytes, top row first): its target's pixels, or
// for a window camera its own picture before it went into the window.
RgbaImage Capture(const Camera& camera);
RgbaImage Capture(const RenderTexture& target);

}  // namespace Renderer
}  // namespace Engine::Render
