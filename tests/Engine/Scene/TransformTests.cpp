/*
 * Checks how transforms combine through the object hierarchy: the Euler order, world placement
 * below a moved, turned and scaled parent, world setters solved back to local values, and
 * reparenting. Objects are made straight in the active scene, with no load or frame, and world
 * values are read back right after each change. The fixture unloads everything afterwards, because
 * that scene is shared state and one test counts its roots.
 */
#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>

#include "Engine/Scene/SceneManager.h"

namespace {

using Engine::Object;
using Engine::SceneManager;
using Engine::Transform;

// Compares each axis within 1e-5, since turns by 90 degrees leave small rounding errors.
void ExpectNear(glm::vec3 actual, glm::vec3 expected) {
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, 1e-5f)))
        << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs (" << expected.x << ", " << expected.y
        << ", " << expected.z << ")";
}

class TransformTest : public ::testing::Test {
protected:
    void TearDown() override { SceneManager::UnloadAll(); }
    Object& Make(const char* name) { return SceneManager::ActiveScene().CreateObject(name); }
};

TEST(TransformEulerTest, AppliesZThenXThenY) {
    // z turns x to y, x turns y to z, y turns z to x; any other order ends elsewhere.
    ExpectNear(Transform::Euler({90, 90, 90}) * glm::vec3(1, 0, 0), {1, 0, 0});
    ExpectNear(Transform::Euler({0, 0, 90}) * glm::vec3(1, 0, 0), {0, 1, 0});
    // Left-handed, y up: a positive turn about y carries forward (+z) to the right (+x), and a
    // positive pitch tilts forward downwards.
    ExpectNear(Transform::Euler({0, 90, 0}) * glm::vec3(0, 0, 1), {1, 0, 0});
    ExpectNear(Transform::Euler({90, 0, 0}) * glm::vec3(0, 0, 1), {0, -1, 0});
}

TEST_F(TransformTest, ChildWorldPlacementFollowsItsParent) {
    Object& parent = Make("parent");
    Object& child = parent.CreateChild("child");
    parent.GetTransform().SetLocalPosition({10, 0, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    child.GetTransform().SetLocalPosition({1, 0, 0});
    // Scale, then turn, then move: (1, 0, 0) doubles to (2, 0, 0), the turn about y carries it to
    // (0, 0, -2), and the parent's position gives (10, 0, -2).
    ExpectNear(child.GetTransform().Position(), {10, 0, -2});
    ExpectNear(child.GetTransform().Forward(), {1, 0, 0});

    // Moving the parent after the child's world was computed must reach the child.
    parent.GetTransform().SetLocalPosition({0, 5, 0});
    ExpectNear(child.GetTransform().Position(), {0, 5, -2});
    ExpectNear(child.GetTransform().InverseTransformPoint(child.GetTransform().Position()), {0, 0, 0});
    ExpectNear(parent.GetTransform().TransformPoint({1, 0, 0}), {0, 5, -2});
}

TEST_F(TransformTest, WorldSettersSolveForTheLocalValues) {
    Object& parent = Make("parent");
    Object& child = parent.CreateChild("child");
    parent.GetTransform().SetLocalPosition({3, 0, 0});
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    child.GetTransform().SetPosition({3, 0, 4});
    // The child lies (0, 0, 4) from its parent in world space; undoing the parent's turn about y
    // makes that (-4, 0, 0) locally.
    ExpectNear(child.GetTransform().LocalPosition(), {-4, 0, 0});
    ExpectNear(child.GetTransform().Position(), {3, 0, 4});
    // glm::quat takes w first, so this is the identity. To face world forward below a turned
    // parent, the local rotation must be the inverse turn, which sends +z to -x.
    child.GetTransform().SetRotation(glm::quat(1, 0, 0, 0));
    ExpectNear(child.GetTransform().Forward(), {0, 0, 1});
    ExpectNear(child.GetTransform().LocalRotation() * glm::vec3(0, 0, 1), {-1, 0, 0});
}

TEST_F(TransformTest, ReparentingKeepsTheLocalTransform) {
    Object& a = Make("a");
    Object& b = Make("b");
    Object& child = a.CreateChild("child");
    a.GetTransform().SetLocalPosition({1, 0, 0});
    b.GetTransform().SetLocalPosition({0, 0, 7});
    child.GetTransform().SetLocalPosition({0, 1, 0});
    ExpectNear(child.GetTransform().Position(), {1, 1, 0});
    child.SetParent(&b);
    ExpectNear(child.GetTransform().Position(), {0, 1, 7});
    // A null parent makes the child a root, so with a and b the scene counts three.
    child.SetParent(nullptr);
    ExpectNear(child.GetTransform().Position(), {0, 1, 0});
    EXPECT_EQ(SceneManager::ActiveScene().RootCount(), 3u);
}

}  // namespace
