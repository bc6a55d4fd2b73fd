#pragma once
// The loaded scenes and the frame that runs them. Scenes are registered by name as factories that
// build their objects in code; one is active at a time, and objects kept across loads live beside
// it. Main thread only.
//
// A frame (RunFrame): the frame clock advances, the main scheduler is drained, then Update and
// LateUpdate run over every started component in execution order, then the caller's rendering
// (which runs RunGui inside its immediate-mode pass), then the end of the frame: deferred
// destructions, and the scene load requested last, which replaces the active scene.
#include <functional>
#include <string>
#include <string_view>

#include "Engine/Async/Task.h"
#include "Engine/Scene/Scene.h"

namespace Engine {

class SceneManager {
public:
    using Factory = std::function<void(Scene&)>;

    // Refuses an empty name, a missing factory and a name already registered.
    static void Register(std::string name, Factory factory);
    static bool Unregister(std::string_view name);
    static bool CanLoad(std::string_view name);

    // Replaces the active scene at the end of the frame: the old scene's objects (except those kept
    // across loads) are destroyed, then the factory builds the new one. The task completes once the
    // new scene is active; it fails at once for a name that is not registered, with
    // OperationCanceled when a later load replaces it before the end of the frame, and with the
    // factory's failure when building fails (the partly built scene stays active).
    static Task<void> LoadAsync(std::string_view name);

    // Before the first load: an empty scene named "".
    static Scene& ActiveScene();
    static const std::string& ActiveSceneName() { return ActiveScene().Name(); }

    // Keeps a root object (and what is below it) alive when scenes change.
    static void KeepAcrossLoads(Object& object);

    // The first component of the type on an active object of the active scene, else of the kept
    // objects; null when there is none.
    template <typename T>
    static T* FindFirst() {
        if (T* found = ActiveScene().FindFirst<T>()) return found;
        return KeptObjects().FindFirst<T>();
    }

    // One frame; `render` runs between LateUpdate and the end of the frame.
    static void RunFrame(const std::function<void()>& render = {});
    // OnGui of every started component, in execution order.
    static void RunGui();
    static void ApplicationFocus(bool hasFocus);
    // Destroys every object, kept ones too, with their callbacks, drops a pending load and leaves
    // the empty scene active; registrations stay. Not during a frame.
    static void UnloadAll();

private:
    static Scene& KeptObjects();
};

}  // namespace Engine
