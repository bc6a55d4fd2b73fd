#pragma once
// Internal to the toolkit: the flex layout pass that Panel::Update runs.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Ui/Geometry.h"

namespace Engine::Ui {

class Element;
enum class MeasureMode : uint8_t;

class LayoutEngine {
public:
    struct Box;
    struct Margins;
    struct Item;

    // Lays out the tree under root, which fills size (points).
    static void Run(Element& root, Vec2 size);

private:
    // The border-box size of e under the constraints; with perform, also places its children.
    // owner is the size of the containing block, for percentages (NaN when not definite).
    static Vec2 Compute(Element& e, float availW, MeasureMode wMode, float availH, MeasureMode hMode, float ownerW,
                        float ownerH, bool perform);
    static Vec2 Size(Element& e, float availW, MeasureMode wMode, float availH, MeasureMode hMode, float ownerW,
                     float ownerH, bool perform);
    static Vec2 Flex(Element& e, const Box& box, const float* avail, const MeasureMode* mode, bool perform);
    static void ResolveFlexibleLengths(std::vector<Item>& items, size_t begin, size_t end, float innerMain, int main);
    // Places the absolutely positioned children and empties the rectangles of hidden ones.
    static void PlaceOutOfFlow(Element& e, const Box& box, float width, float height);
    static void ClearLayout(Element& e);
};

}  // namespace Engine::Ui
