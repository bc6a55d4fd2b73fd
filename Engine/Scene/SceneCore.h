#pragma once
// Internal to the scene module: the state behind SceneManager, Object and Component.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Async/Task.h"
#include "Engine/Scene/SceneManager.h"

namespace Engine::detail {

struct SceneCore {
    static SceneCore& Get();

    // Lifecycle steps; each logs what escapes the callback.
    static void Awaken(Component& component);  // Awake once, then OnEnable when enabled and active
    static void Disable(Component& component);

    void Register(Component& component);
    void Queue(Object& object);
    void Queue(Component& component);

    void RunFrame(const std::function<void()>& render);
    void RunGui();
    void Keep(Object& object);
    void Focus(bool hasFocus);
    void UnloadAll();

    struct Entry {
        int order;
        uint64_t sequence;
        Component* component;  // null once destroyed
    };
    struct Queued {
        Ref<Object> object;
        Ref<Component> component;
    };
    struct PendingLoad {
        std::string name;
        SceneManager::Factory factory;
        Promise<void> done;
    };

    std::vector<Entry> ordered;  // by order, then sequence
    std::vector<Entry> added;    // joins `ordered` at the next Update
    bool hasHoles = false;
    uint64_t nextSequence = 0;
    std::vector<Queued> destroyQueue;
    std::map<std::string, SceneManager::Factory, std::less<>> factories;
    std::optional<PendingLoad> pendingLoad;
    std::unique_ptr<Scene> active;
    std::unique_ptr<Scene> kept;
    bool inFrame = false;

private:
    SceneCore();
    void JoinAdded();
    void StartPending();
    void ForEachStarted(void (Component::*callback)(), const char* what);
    void EndFrame();
    void ProcessDestroyQueue();
    void TearDownScene(Scene& scene);
    void Compact();
    void Unregister(Component& component);
    // Runs OnDisable, then OnDestroy, over every component below the objects, then marks all gone.
    void TearDown(const std::vector<Object*>& tops);
    void DestroyComponent(Component& component);
    void SwitchTo(PendingLoad load);
};

}  // namespace Engine::detail
