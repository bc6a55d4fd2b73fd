#pragma once
// Internal to the painter: the GLU tessellator, which needs no GL context. Main thread only.
#include <cstdint>
#include <vector>

#include "Engine/Ui/Geometry.h"

struct GLUtesselator;

namespace Engine::Ui {

class Tessellator {
public:
    // A run of points [begin, end) forming one closed contour.
    struct Contour {
        uint32_t begin, end;
    };

    struct Pass;  // what one run of GLU collects

    static Tessellator& Shared();
    ~Tessellator();
    Tessellator(const Tessellator&) = delete;
    Tessellator& operator=(const Tessellator&) = delete;

    // The outlines of the region where the contours wind a non-zero number of times, replacing
    // out: free of crossings, each with the region on its left in y-up terms (outer outlines have
    // a positive signed area, holes a negative one). False when the input could not be handled.
    bool Outline(const std::vector<Vec2>& points, const std::vector<Contour>& contours,
                 std::vector<Vec2>& outPoints, std::vector<Contour>& outContours);

    // Triangles of the region where the contours wind a positive number of times, as index
    // triples into points; crossing points are appended to points. False on failure.
    bool Triangulate(std::vector<Vec2>& points, const std::vector<Contour>& contours, std::vector<uint32_t>& triangles);

private:
    Tessellator();
    bool Tessellate(Pass& pass, const std::vector<Contour>& contours);

    GLUtesselator* tess_;
    std::vector<double> coords_;  // what GLU reads the vertices from, stable for one pass
    std::vector<Vec2> work_;      // the outline pass's points and crossings
};

}  // namespace Engine::Ui
