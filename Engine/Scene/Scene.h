#pragma once
// A scene: the root objects built by its factory (see SceneManager). Scenes are made and torn
// down by the SceneManager only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Scene/Object.h"

namespace Engine {

class Scene {
public:
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return name_; }

    Object& CreateObject(std::string name);
    size_t RootCount() const { return roots_.size(); }
    Object& Root(size_t index) const { return *roots_.at(index); }

    // The first component of the type on an active object, in hierarchy order, or null.
    template <typename T>
    T* FindFirst() const {
        return static_cast<T*>(FindFirstMatching([](Component& c) { return dynamic_cast<T*>(&c) != nullptr; }));
    }

private:
    friend class Object;
    friend struct detail::SceneCore;

    explicit Scene(std::string name) : name_(std::move(name)) {}
    Component* FindFirstMatching(bool (*matches)(Component&)) const;

    std::string name_;
    std::vector<std::unique_ptr<Object>> roots_;
};

}  // namespace Engine
