/*
 * Runs one frame: it sorts the cameras by depth, then for each raises the before hooks, builds a
 * draw list, renders it and raises the after hooks. The statistics are gathered locally and
 * published at the end.
 */
#include "Engine/Render/Renderer.h"

#include <algorithm>

#include "Engine/App/FrameHooks.h"
#include "Engine/Render/Camera.h"
#include "Engine/Render/DrawList.h"
#include "Engine/Render/Gl/Device.h"

namespace Engine::Render::Renderer {
namespace {

FrameStats lastFrame;

}  // namespace

void RenderFrame() {
    Gl::Device& device = Gl::Device::Get();
    device.BeginFrame();
    FrameStats stats;
    // Works on a copy, because hooks may change the live list during the loop. The stable sort
    // keeps cameras of equal depth in their listed order.
    std::vector<Camera*> cameras = Camera::All();
    std::stable_sort(cameras.begin(), cameras.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    static DrawList list;
    for (Camera* camera : cameras) {
        // A hook of an earlier camera may have switched this one off.
        if (std::find(Camera::All().begin(), Camera::All().end(), camera) == Camera::All().end()) continue;
        Camera::BeforeRender().Raise(*camera);
        // Built after the hooks, so that what they change or queue can still count for this
        // camera.
        BuildDrawList(*camera, Pipeline::Settings(), list);
        device.RenderCamera(*camera, list, stats);
        ++stats.cameras;
        Camera::AfterRender().Raise(*camera);
    }
    list.Clear();
    device.EndFrame();
    DrawQueue::Frame().Clear();
    lastFrame = stats;
}

void Install() {
    static const SubscriptionId subscription = FrameHooks::RenderCameras().Subscribe(RenderFrame);
    (void)subscription;
}

const FrameStats& Stats() { return lastFrame; }

void ReleaseGpuResources() { Gl::Device::Get().ReleaseAll(); }

RgbaImage Capture(const Camera& camera) { return Gl::Device::Get().Read(camera); }

RgbaImage Capture(const RenderTexture& target) { return Gl::Device::Get().Read(target); }

}  // namespace Engine::Render::Renderer
