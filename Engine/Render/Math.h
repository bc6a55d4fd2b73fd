#pragma once
// Vector maths of the renderer. The world is left-handed, y up, x right, z forward; rotations from
// Euler angles come from Engine::Transform::Euler.
#include <array>
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Engine::Render {

float SrgbToLinear(float value);
float LinearToSrgb(float value);

// An RGBA colour of floats. Colours are authored in sRGB; the renderer linearises them where a
// shader reads them, so a colour set on a material shows on screen as given.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    static Color FromBytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255);
    static Color FromVector(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }
    glm::vec4 ToVector() const { return {r, g, b, a}; }
    // The colour with r, g and b passed through the sRGB transfer (alpha unchanged).
    Color Linear() const;
    Color Srgb() const;
    bool operator==(const Color&) const = default;
};

// A colour of four bytes, as texels are stored.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;
};

// A half-line. The constructor normalises the direction (a zero direction stays zero).
struct Ray {
    Ray() = default;
    Ray(const glm::vec3& origin, const glm::vec3& direction);
    glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f, 0.0f, 1.0f};
};

// Points p with dot(normal, p) + distance = 0; positive on the side the normal points to.
struct Plane {
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0;
    float GetDistanceToPoint(const glm::vec3& p) const { return glm::dot(normal, p) + distance; }
};

// An axis-aligned box by centre and half size.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 extents{0.0f};

    static Bounds FromMinMax(const glm::vec3& min, const glm::vec3& max);
    glm::vec3 Min() const { return center - extents; }
    glm::vec3 Max() const { return center + extents; }
    glm::vec3 Size() const { return extents * 2.0f; }
    void Encapsulate(const glm::vec3& point);
    void Encapsulate(const Bounds& other);
    bool Contains(const glm::vec3& point) const;
    // Slab test: true when the ray meets the box, with the distance along the ray where it enters
    // (0 when the ray starts inside).
    bool IntersectRay(const Ray& ray, float& distance) const;
    // The box around this box carried by the matrix.
    Bounds Transformed(const glm::mat4& matrix) const;
    bool operator==(const Bounds&) const = default;
};

// Float equality within 1e-6 of the larger magnitude, or eight times the smallest denormal near 0.
bool Approximately(float a, float b);

glm::mat4 Trs(const glm::vec3& translation, const glm::quat& rotation, const glm::vec3& scale);
glm::vec3 TransformPoint(const glm::mat4& matrix, const glm::vec3& point);
glm::vec3 TransformVector(const glm::mat4& matrix, const glm::vec3& vector);
// v / |v|, or the zero vector when |v| is 1e-5 or less.
glm::vec3 NormalizeOrZero(const glm::vec3& v);

// The six planes of a view volume in the order left, right, bottom, top, near, far, normals inward.
using FrustumPlanes = std::array<Plane, 6>;
FrustumPlanes CalculateFrustumPlanes(const glm::mat4& viewProjection);
// True when the box is at least partly inside every plane (conservative near the corners).
bool TestPlanesAabb(const FrustumPlanes& planes, const Bounds& bounds);

}  // namespace Engine::Render
