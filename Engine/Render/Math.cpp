/*
 * Colour transfer, transforms, and the box, ray and frustum tests. Boxes hold a centre and half
 * size; growing one goes through its corners and back by FromMinMax. CalculateFrustumPlanes yields
 * inward normals, and TestPlanesAabb depends on that direction to tell inside from outside.
 */
#include "Engine/Render/Math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine::Render {

// Negative input takes the linear branch, so pow never gets a negative base.
float SrgbToLinear(float value) {
    if (value <= 0.04045f) return value / 12.92f;
    return std::pow((value + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float value) {
    if (value <= 0.0031308f) return value * 12.92f;
    return 1.055f * std::pow(value, 1.0f / 2.4f) - 0.055f;
}

Color Color::FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

Color Color::Linear() const { return {SrgbToLinear(r), SrgbToLinear(g), SrgbToLinear(b), a}; }

Color Color::Srgb() const { return {LinearToSrgb(r), LinearToSrgb(g), LinearToSrgb(b), a}; }

Ray::Ray(const glm::vec3& origin, const glm::vec3& direction) : origin(origin), direction(NormalizeOrZero(direction)) {}

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max) {
    return {(min + max) * 0.5f, (max - min) * 0.5f};
}

// A default Bounds is a point at the origin, not an empty box, so seed it with the first point or
// the origin stays included.
void Bounds::Encapsulate(const glm::vec3& point) { *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point)); }

void Bounds::Encapsulate(const Bounds& other) {
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(const glm::vec3& point) const {
    const glm::vec3 lo = Min(), hi = Max();
    return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y && point.z >= lo.z &&
           point.z <= hi.z;
}

// Narrows the ray's interval axis by axis. For a box from -1 to 1 and a ray from z = -5 along +z,
// z gives 4 to 6, so distance is 4. On a miss, distance is left untouched.
bool Bounds::IntersectRay(const Ray& ray, float& distance) const {
    const glm::vec3 lo = Min(), hi = Max();
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    for (int axis = 0; axis < 3; ++axis) {
        const float o = ray.origin[axis], d = ray.direction[axis];
        // A ray parallel to the slab never crosses it, and dividing would give 0 / 0 for an origin
        // on a face.
        if (d == 0.0f) {
            if (o < lo[axis] || o > hi[axis]) return false;
            continue;
        }
        float t0 = (lo[axis] - o) / d, t1 = (hi[axis] - o) / d;
        // A negative direction meets the high face first.
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit) return false;
    }
    // The whole box lies behind the origin.
    if (exit < 0.0f) return false;
    distance = std::max(enter, 0.0f);
    return true;
}

Bounds Bounds::Transformed(const glm::mat4& matrix) const {
    // The absolute linear part carries the half size (Arvo's method).
    const glm::vec3 c = TransformPoint(matrix, center);
    glm::vec3 e(0.0f);
    // glm indexes column first. A quarter turn about z takes extents (1, 2, 3) to (2, 1, 3).
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) e[row] += std::abs(matrix[col][row]) * extents[col];
    return {c, e};
}

// The comparison is strict, so without the floor two zeros would not count as equal.
bool Approximately(float a, float b) {
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(a), std::abs(b)), std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::abs(b - a) < tolerance;
}

// Scaling the columns of the rotation applies scale first, then rotation, then translation.
glm::mat4 Trs(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale) {
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

glm::vec3 TransformPoint(const glm::mat4& matrix, const glm::vec3& point) {
    return glm::vec3(matrix * glm::vec4(point, 1.0f));
}

// A w of 0 leaves the translation out.
glm::vec3 TransformVector(const glm::mat4& matrix, const glm::vec3& vector) {
    return glm::vec3(matrix * glm::vec4(vector, 0.0f));
}

glm::vec3 NormalizeOrZero(const glm::vec3& v) {
    const float length = glm::length(v);
    return length > 1e-5f ? v / length : glm::vec3(0.0f);
}

// Each plane is a clip condition such as -w <= x, which is row3 + row0 >= 0; the near plane
// assumes clip z starts at -w. The identity gives a left plane with normal (1, 0, 0) and distance
// 1.
FrustumPlanes CalculateFrustumPlanes(const glm::mat4& m) {
    const glm::vec4 row0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 row1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 row2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 row3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const glm::vec4 raw[6] = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
    FrustumPlanes planes;
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 n(raw[i]);
        const float length = glm::length(n);
        // Dividing w by the same length makes plane distances true lengths.
        planes[i] = length > 0.0f ? Plane{n / length, raw[i].w / length} : Plane{glm::vec3(0.0f), raw[i].w};
    }
    return planes;
}

bool TestPlanesAabb(const FrustumPlanes& planes, const Bounds& bounds) {
    for (const Plane& plane : planes) {
        // How far the box extends along the normal. With a reach of 1, a centre at -2 is rejected,
        // while one at -1 just touches and passes.
        const float reach = glm::dot(glm::abs(plane.normal), bounds.extents);
        if (plane.GetDistanceToPoint(bounds.center) + reach < 0.0f) return false;
    }
    return true;
}

}  // namespace Engine::Render
