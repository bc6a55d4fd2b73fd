/*
 * Runs polygon contours through GLU, either to resolve them into crossing-free outlines or to cut
 * them into triangles. Both public calls point a Pass at their output vectors, set up the one
 * shared tessellator for their mode, and leave the work to Tessellate, which feeds GLU the
 * contours. GLU answers during that feed through the callbacks, which find the Pass by the data
 * pointer given to gluTessBeginPolygon. Settings stay on the tessellator between runs, so each
 * mode sets the winding rule, the boundary flag and the edge-flag callback again.
 */
#include "Engine/Ui/Tessellator.h"

#include <GL/glu.h>

#include <cstdint>

namespace Engine::Ui {

// What one pass collects. Vertices travel through GLU as their index plus one (so none is null).
struct Tessellator::Pass {
    std::vector<Vec2>& points;  // crossings are appended
    // Triangulate sets this one and Outline sets the other two; the callbacks tell the modes apart
    // by which pointers are null.
    std::vector<uint32_t>* triangles = nullptr;
    std::vector<Vec2>* outPoints = nullptr;
    std::vector<Tessellator::Contour>* outContours = nullptr;
    bool failed = false;
};

namespace {

using Pass = Tessellator::Pass;
using Contour = Tessellator::Contour;

// Index 0 travels as address 1 and comes back as 0; the pointer is never dereferenced.
void* Encode(size_t index) { return reinterpret_cast<void*>(static_cast<uintptr_t>(index) + 1); }
uint32_t Decode(void* data) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(data) - 1); }

void OnBegin(GLenum, void* data) {
    auto& pass = *static_cast<Pass*>(data);
    if (pass.outContours) {
        const auto at = static_cast<uint32_t>(pass.outPoints->size());
        pass.outContours->push_back({at, at});
    }
}

void OnVertex(void* vertex, void* data) {
    auto& pass = *static_cast<Pass*>(data);
    const uint32_t index = Decode(vertex);
    if (pass.triangles) {
        pass.triangles->push_back(index);
    } else {
        pass.outPoints->push_back(pass.points[index]);
        pass.outContours->back().end = static_cast<uint32_t>(pass.outPoints->size());
    }
}

void OnEnd(void* data) {
    auto& pass = *static_cast<Pass*>(data);
    if (!pass.outContours) return;
    // A loop of fewer than three points encloses nothing.
    const Contour c = pass.outContours->back();
    // A loop holding points 8 and 9 has begin 8 and end 10, so both points go and the next loop
    // starts at 8 again.
    if (c.end - c.begin < 3) {
        pass.outPoints->resize(c.begin);
        pass.outContours->pop_back();
    }
}

// Only so that GLU sends plain triangles, never fans or strips.
void OnEdgeFlag(GLboolean, void*) {}

// Called where edges cross or vertices merge. The new index is the size before the push, so Encode
// has to come first.
void OnCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data) {
    auto& pass = *static_cast<Pass*>(data);
    *out = Encode(pass.points.size());
    pass.points.push_back({static_cast<float>(coords[0]), static_cast<float>(coords[1])});
}

void OnError(GLenum, void* data) { static_cast<Pass*>(data)->failed = true; }

template <typename F>
_GLUfuncptr Callback(F* f) {
    return reinterpret_cast<_GLUfuncptr>(f);
}

}  // namespace

Tessellator& Tessellator::Shared() {
    static Tessellator tessellator;
    return tessellator;
}

Tessellator::Tessellator() : tess_(gluNewTess()) {
    gluTessCallback(tess_, GLU_TESS_BEGIN_DATA, Callback(&OnBegin));
    gluTessCallback(tess_, GLU_TESS_VERTEX_DATA, Callback(&OnVertex));
    gluTessCallback(tess_, GLU_TESS_END_DATA, Callback(&OnEnd));
    gluTessCallback(tess_, GLU_TESS_COMBINE_DATA, Callback(&OnCombine));
    gluTessCallback(tess_, GLU_TESS_ERROR_DATA, Callback(&OnError));
    // The plane is fixed, so GLU never guesses it from the data (and never flips orientations).
    gluTessNormal(tess_, 0, 0, 1);
}

Tessellator::~Tessellator() { gluDeleteTess(tess_); }

bool Tessellator::Tessellate(Pass& pass, const std::vector<Contour>& contours) {
    coords_.resize(pass.points.size() * 3);
    for (size_t i = 0; i < pass.points.size(); ++i) {
        coords_[i * 3] = pass.points[i].x;
        coords_[i * 3 + 1] = pass.points[i].y;
        coords_[i * 3 + 2] = 0;
    }
    gluTessBeginPolygon(tess_, &pass);
    for (const Contour& c : contours) {
        gluTessBeginContour(tess_);
        // Point 2 is read from coords_[6] and travels as 3.
        for (uint32_t i = c.begin; i < c.end; ++i) gluTessVertex(tess_, &coords_[size_t(i) * 3], Encode(i));
        gluTessEndContour(tess_);
    }
    gluTessEndPolygon(tess_);
    return !pass.failed;
}

bool Tessellator::Outline(const std::vector<Vec2>& points, const std::vector<Contour>& contours,
                          std::vector<Vec2>& outPoints, std::vector<Contour>& outContours) {
    // Crossings are appended to this copy, which leaves the caller's points as they were.
    work_ = points;
    outPoints.clear();
    outContours.clear();
    Pass pass{work_, nullptr, &outPoints, &outContours};
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_NONZERO);
    gluTessProperty(tess_, GLU_TESS_BOUNDARY_ONLY, GL_TRUE);
    // Removes the callback a Triangulate run may have left behind.
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, nullptr);
    return Tessellate(pass, contours);
}

bool Tessellator::Triangulate(std::vector<Vec2>& points, const std::vector<Contour>& contours,
                              std::vector<uint32_t>& triangles) {
    const size_t before = triangles.size();
    Pass pass{points, &triangles};
    gluTessProperty(tess_, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_POSITIVE);
    gluTessProperty(tess_, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    gluTessCallback(tess_, GLU_TESS_EDGE_FLAG_DATA, Callback(&OnEdgeFlag));
    const bool ok = Tessellate(pass, contours);
    // Drops what this run added and keeps the triangles the caller already had.
    if (!ok) triangles.resize(before);
    return ok;
}

}  // namespace Engine::Ui
