#pragma once
// Objects for tests in the scene that is active before any load; everything goes at the end.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Scene/SceneManager.h"

namespace Engine::Render::Testing {

class SceneFixture : public ::testing::Test {
protected:
    ~SceneFixture() override { SceneManager::UnloadAll(); }

    template <typename T>
    T& Add(const std::string& name, const glm::vec3& position = glm::vec3(0.0f), const glm::vec3& euler = glm::vec3(0.0f)) {
        Object& object = SceneManager::ActiveScene().CreateObject(name);
        object.GetTransform().SetPosition(position);
        object.GetTransform().SetEulerAngles(euler);
        return object.AddComponent<T>();
    }
};

}  // namespace Engine::Render::Testing
