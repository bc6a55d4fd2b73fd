/*
 * Records what to draw as runs, joining consecutive geometry that shares a kind, clip and image so
 * that painting order holds with few commands. AddTriangles records only a range of indices the
 * caller supplies, while AddBox also stores the box and keeps its image alive.
 */
#include "Engine/Ui/DrawList.h"

#include <algorithm>

namespace Engine::Ui {

void DrawList::Clear() {
    vertices.clear();
    indices.clear();
    boxes.clear();
    commands.clear();
    images.clear();
    ++version_;
}

void DrawList::AddTriangles(const ClipRect& clip, uint32_t firstIndex, uint32_t count) {
    if (count == 0) return;
    if (!commands.empty()) {
        DrawCommand& last = commands.back();
        // Only the last command is tried, since joining an earlier run would change the painting
        // order. With first 0 and count 6, a range starting at 6 extends it.
        if (last.kind == DrawCommand::Kind::Triangles && last.clip == clip && last.first + last.count == firstIndex) {
            last.count += count;
            return;
        }
    }
    commands.push_back({DrawCommand::Kind::Triangles, clip, firstIndex, count, nullptr});
}

void DrawList::AddBox(const ClipRect& clip, const BoxInstance& box, const std::shared_ptr<Render::Texture>& image) {
    const auto at = static_cast<uint32_t>(boxes.size());
    boxes.push_back(box);
    if (image && std::find(images.begin(), images.end(), image) == images.end()) images.push_back(image);
    if (!commands.empty()) {
        DrawCommand& last = commands.back();
        if (last.kind == DrawCommand::Kind::Boxes && last.clip == clip && last.image == image.get() &&
            last.first + last.count == at) {
            ++last.count;
            return;
        }
    }
    commands.push_back({DrawCommand::Kind::Boxes, clip, at, 1, image.get()});
}

}  // namespace Engine::Ui
