/*
 * Drives components through their callbacks and swaps scenes, with SceneManager as a thin front
 * over the one SceneCore that holds the state. Callbacks may add or destroy things at any moment,
 * so changes are held back: new components wait in `added` until JoinAdded, destructions wait in
 * `destroyQueue` until EndFrame, and a destroyed component leaves a null entry in `ordered` until
 * Compact. That lets the frame's loops walk `ordered` by index while callbacks run. Callbacks go
 * through Call, which logs a failure and lets the rest go on.
 */
#include "Engine/Scene/SceneManager.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "Engine/Async/Async.h"
#include "Engine/Core/Exceptions.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneCore.h"

namespace Engine {
namespace detail {
namespace {

std::string Describe(const Component& component) {
    const char* mangled = typeid(component).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter. On failure
    // the mangled name is used instead.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return std::string(status == 0 && name ? name.get() : mangled) + " on \"" + component.GetObject().Name() + "\"";
}

template <typename F>
void Call(Component& component, const char* what, F&& callback) {
    try {
        callback();
    } catch (...) {
        Log::Exception(std::string(what) + " of " + Describe(component) + " failed: ", std::current_exception());
    }
}

bool Before(const SceneCore::Entry& a, const SceneCore::Entry& b) {
    // Sequence numbers are unique, so no two components tie: order -5 runs before order 0, and
    // within order 0 sequence 7 runs before sequence 9.
    return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
}

// Parents come before their children, which is also the order in which TearDown runs the
// callbacks.
void CollectPreOrder(Object& object, std::vector<Object*>& out) {
    out.push_back(&object);
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectPreOrder(object.Child(i), out);
}

}  // namespace

SceneCore::SceneCore() : active(new Scene("")), kept(new Scene("KeptAcrossLoads")) {}

SceneCore& SceneCore::Get() {
    static SceneCore* core = new SceneCore();  // never destroyed: objects may outlive static destruction order
    return *core;
}

void SceneCore::Awaken(Component& c) {
    if (c.object_->tearingDown_) return;
    if (!c.awoken_) {
        // Set before the call, so an Awake that throws or leads back here is not run a second
        // time.
        c.awoken_ = true;
        Call(c, "Awake", [&] { c.Awake(); });
    }
    // Checked after Awake, which may itself have disabled the component or deactivated its object.
    if (c.enabled_ && !c.onEnabled_ && c.object_->ActiveInHierarchy() && !c.object_->tearingDown_) {
        c.onEnabled_ = true;
        Call(c, "OnEnable", [&] { c.OnEnable(); });
    }
}

void SceneCore::Disable(Component& c) {
    if (!c.onEnabled_) return;
    // Cleared first, so an OnDisable that leads back here finds nothing left to do.
    c.onEnabled_ = false;
    Call(c, "OnDisable", [&] { c.OnDisable(); });
}

void SceneCore::Register(Component& c) {
    c.sequence_ = nextSequence++;
    // Not put into `ordered` directly: a loop may be walking it, and an insertion would shift the
    // entries under its index.
    added.push_back({c.order_, c.sequence_, &c});
}

void SceneCore::Unregister(Component& c) {
    const Entry key{c.order_, c.sequence_, &c};
    // The binary search finds the entry only if order_ and sequence_ still hold the values they
    // had in Register.
    auto it = std::lower_bound(ordered.begin(), ordered.end(), key, Before);
    if (it != ordered.end() && it->sequence == c.sequence_) {
        // Nulled rather than erased, so the other entries keep their places until Compact.
        it->component = nullptr;
        hasHoles = true;
        return;
    }
    std::erase_if(added, [&](const Entry& e) { return e.component == &c; });
}

void SceneCore::Queue(Object& object) {
    if (object.destroyQueued_ || object.tearingDown_) return;
    object.destroyQueued_ = true;
    // Held as a Ref, because the object may be destroyed along with an ancestor before its own
    // entry is reached.
    destroyQueue.push_back({Ref<Object>(object), {}});
}

void SceneCore::Queue(Component& component) {
    if (component.destroyQueued_ || component.object_->tearingDown_) return;
    component.destroyQueued_ = true;
    destroyQueue.push_back({{}, Ref<Component>(component)});
}

void SceneCore::JoinAdded() {
    if (added.empty()) return;
    std::stable_sort(added.begin(), added.end(), Before);
    // An index rather than an iterator, since the insert may reallocate. Only the new part is
    // sorted and then merged: orders 0, 10 joined by 5, -1 give -1, 0, 5, 10.
    const auto middle = static_cast<std::ptrdiff_t>(ordered.size());
    ordered.insert(ordered.end(), added.begin(), added.end());
    added.clear();
    std::inplace_merge(ordered.begin(), ordered.begin() + middle, ordered.end(), Before);
}

void SceneCore::StartPending() {
    // By index: components added meanwhile go to `added`, so `ordered` keeps its size.
    for (size_t i = 0; i < ordered.size(); ++i) {
        Component* c = ordered[i].component;
        // A component that is not enabled yet is passed over and gets its Start in the first frame
        // that finds it enabled.
        if (c == nullptr || c->started_ || !c->onEnabled_) continue;
        c->started_ = true;
        Call(*c, "Start", [c] { c->Start(); });
    }
}

void SceneCore::ForEachStarted(void (Component::*callback)(), const char* what) {
    for (size_t i = 0; i < ordered.size(); ++i) {
        Component* c = ordered[i].component;
        // Tested at each component's turn, so one disabled by an earlier callback of the same pass
        // is skipped.
        if (c == nullptr || !c->started_ || !c->onEnabled_) continue;
        Call(*c, what, [c, callback] { (c->*callback)(); });
    }
}

void SceneCore::TearDown(const std::vector<Object*>& tops) {
    std::vector<Object*> objects;
    for (Object* top : tops) CollectPreOrder(*top, objects);
    std::vector<Component*> components;
    for (Object* o : objects) {
        // Every object is flagged before the first callback runs, so Awaken and Queue ignore all
        // of them from then on.
        o->tearingDown_ = true;
        for (auto& c : o->components_) components.push_back(c.get());
    }
    // Nothing below can be freed or added to while the callbacks run: destruction is queued, and
    // adding to an object being torn down is refused.
    for (Component* c : components) Disable(*c);
    for (Component* c : components)
        if (c->awoken_) Call(*c, "OnDestroy", [c] { c->OnDestroy(); });
    // Done only after the last OnDestroy, so Refs between the objects being torn down still
    // resolve inside the callbacks.
    for (Component* c : components) {
        Unregister(*c);
        c->MarkGone();
    }
    for (Object* o : objects) o->MarkGone();
}

void SceneCore::DestroyComponent(Component& c) {
    Disable(c);
    if (c.awoken_) Call(c, "OnDestroy", [&] { c.OnDestroy(); });
    Unregister(c);
    c.MarkGone();
    auto& list = c.object_->components_;
    // This frees the component, so `c` must not be used afterwards.
    std::erase_if(list, [&](const auto& owned) { return owned.get() == &c; });
}

void SceneCore::ProcessDestroyQueue() {
    while (!destroyQueue.empty()) {
        // Callbacks may queue more destructions. Swapping the list out keeps it from growing under
        // the loop, and the outer loop repeats until nothing is left.
        std::vector<Queued> batch;
        batch.swap(destroyQueue);
        for (const Queued& q : batch) {
            // If a parent and its child are both queued, parent first, the child's Ref is empty by
            // the time its turn comes.
            if (Object* o = q.object.Get()) {
                if (o->tearingDown_) continue;
                TearDown({o});
                o->Detach();  // frees it
            } else if (Component* c = q.component.Get()) {
                if (!c->object_->tearingDown_) DestroyComponent(*c);
            }
        }
    }
}

void SceneCore::TearDownScene(Scene& scene) {
    // Callbacks may create objects in the scene being torn down; those go too.
    while (!scene.roots_.empty()) {
        std::vector<Object*> roots;
        for (auto& r : scene.roots_) roots.push_back(r.get());
        TearDown(roots);
        // Only roots flagged by TearDown go; a root created by a callback is unflagged and is
        // handled by the next pass.
        std::erase_if(scene.roots_, [](const auto& r) { return r->tearingDown_; });
    }
}

void SceneCore::SwitchTo(PendingLoad load) {
    // The old scene is torn down while it is still `active`, so its callbacks see it as the active
    // scene.
    TearDownScene(*active);
    active.reset(new Scene(load.name));
    try {
        load.factory(*active);
    } catch (...) {
        Log::Exception("Building the scene \"" + load.name + "\" failed: ", std::current_exception());
        load.done.TrySetException(std::current_exception());
        return;
    }
    load.done.TrySetValue();
}

void SceneCore::EndFrame() {
    ProcessDestroyQueue();
    if (pendingLoad) {
        // Moved out and cleared before switching, so a load requested by a teardown callback or by
        // the factory is stored as a new one for the next frame.
        PendingLoad load = std::move(*pendingLoad);
        pendingLoad.reset();
        SwitchTo(std::move(load));
        // Carries out what the teardown and the factory queued, so that it does not last into the
        // next frame.
        ProcessDestroyQueue();
    }
    Compact();
}

void SceneCore::RunFrame(const std::function<void()>& render) {
    if (inFrame) throw InvalidOperationException("A frame is running already.");
    inFrame = true;
    // Resets the flag even if `render` throws; otherwise every later frame would be refused.
    Finally leave([this] { inFrame = false; });
    ScopedCurrentScheduler scheduler(&MainScheduler::Main());

    FrameTime::BeginFrame();
    // Drained before JoinAdded, so components created by resumed tasks can start and update in
    // this same frame.
    MainScheduler::Main().Drain();
    JoinAdded();
    StartPending();
    ForEachStarted(&Component::Update, "Update");
    ForEachStarted(&Component::LateUpdate, "LateUpdate");
    if (render) render();
    EndFrame();
}

void SceneCore::RunGui() { ForEachStarted(&Component::OnGui, "OnGui"); }

void SceneCore::Keep(Object& object) {
    if (object.parent_ != nullptr) throw ArgumentException("Only a root object can be kept across loads.", "object");
    object.ThrowIfTearingDown("keep");
    if (object.scene_ == kept.get()) return;
    // Detach hands over the owning pointer, which goes straight into the kept scene's roots, so
    // the object always has an owner.
    kept->roots_.push_back(object.Detach());
    object.MoveToScene(*kept);
}

void SceneCore::Focus(bool hasFocus) {
    // Collected first, because a callback may add components and so reallocate `added` during the
    // walk. Each target is tested again before its call, since an earlier callback may have
    // disabled it.
    std::vector<Ref<Component>> targets;
    for (const auto* list : {&ordered, &added})
        for (const auto& e : *list)
            if (e.component != nullptr && e.component->onEnabled_) targets.emplace_back(e.component);
    for (const auto& ref : targets)
        if (Component* c = ref.Get(); c != nullptr && c->onEnabled_)
            Call(*c, "OnApplicationFocus", [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
}

void SceneCore::UnloadAll() {
    ProcessDestroyQueue();
    if (pendingLoad) {
        pendingLoad->done.TrySetException(std::make_exception_ptr(OperationCanceled("The scenes were unloaded.")));
        pendingLoad.reset();
    }
    TearDownScene(*active);
    TearDownScene(*kept);
    ProcessDestroyQueue();
    active.reset(new Scene(""));
    Compact();
}

void SceneCore::Compact() {
    if (!hasHoles) return;
    std::erase_if(ordered, [](const Entry& e) { return e.component == nullptr; });
    hasHoles = false;
}

}  // namespace detail

using detail::SceneCore;

void SceneManager::Register(std::string name, Factory factory) {
    if (name.empty()) throw ArgumentException("A scene needs a name.", "name");
    if (!factory) throw ArgumentNullException("factory");
    auto& factories = SceneCore::Get().factories;
    if (factories.contains(name))
        throw ArgumentException("A scene named \"" + name + "\" is registered already.", "name");
    factories.emplace(std::move(name), std::move(factory));
}

bool SceneManager::Unregister(std::string_view name) {
    auto& factories = SceneCore::Get().factories;
    auto it = factories.find(name);
    if (it == factories.end()) return false;
    factories.erase(it);
    return true;
}

bool SceneManager::CanLoad(std::string_view name) { return SceneCore::Get().factories.contains(name); }

Task<void> SceneManager::LoadAsync(std::string_view name) {
    SceneCore& core = SceneCore::Get();
    auto it = core.factories.find(name);
    if (it == core.factories.end())
        return Task<void>::FromException(std::make_exception_ptr(
            ArgumentException("No scene is registered as \"" + std::string(name) + "\".", "name")));
    if (core.pendingLoad)
        core.pendingLoad->done.TrySetException(std::make_exception_ptr(OperationCanceled("A later scene load replaced this one.")));
    // Name and factory are copied, so unregistering the scene before the end of the frame does not
    // affect this load.
    core.pendingLoad = SceneCore::PendingLoad{it->first, it->second, Promise<void>()};
    return core.pendingLoad->done.GetTask();
}

Scene& SceneManager::ActiveScene() { return *SceneCore::Get().active; }

Scene& SceneManager::KeptObjects() { return *SceneCore::Get().kept; }

void SceneManager::KeepAcrossLoads(Object& object) { SceneCore::Get().Keep(object); }

void SceneManager::RunFrame(const std::function<void()>& render) { SceneCore::Get().RunFrame(render); }

void SceneManager::RunGui() { SceneCore::Get().RunGui(); }

void SceneManager::ApplicationFocus(bool hasFocus) { SceneCore::Get().Focus(hasFocus); }

void SceneManager::UnloadAll() {
    SceneCore& core = SceneCore::Get();
    // Unloading compacts `ordered`, which would shift entries under a loop of the running frame.
    if (core.inFrame) throw InvalidOperationException("Scenes cannot be unloaded during a frame.");
    core.UnloadAll();
}

}  // namespace Engine
