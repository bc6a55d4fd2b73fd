/*
 * Checks the scene system from outside, by running whole frames and comparing the callbacks that
 * components record with an exact list. A test registers a scene factory under a name, asks for it
 * with LoadAsync and runs a frame; the scene is built at the end of that frame, so Start and
 * Update first show up in the next one. Recorder components write through the global journal
 * pointer into the running fixture's list. SceneManager keeps its state in statics, so the fixture
 * must unload scenes and unregister names while the journal still points at a live list.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Async/Async.h"
#include "Engine/Core/Log.h"
#include "Engine/Scene/FrameTime.h"
#include "Engine/Scene/SceneManager.h"

namespace {

using Engine::Component;
using Engine::Object;
using Engine::Ref;
using Engine::Scene;
using Engine::SceneManager;
using Lines = std::vector<std::string>;

// Every callback a component gets, as "tag.Callback", in one list shared by the test.
Lines* journal = nullptr;

class Recorder : public Component {
public:
    explicit Recorder(std::string tag) : tag_(std::move(tag)) {}
    const std::string& Tag() const { return tag_; }

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnGui() override { Note("OnGui"); }
    // The two values of the flag get different names, so that an expected list can tell gaining
    // focus from losing it.
    void OnApplicationFocus(bool hasFocus) override { Note(hasFocus ? "Focus" : "Blur"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    // Builds one line from tag and callback, such as "ui.Awake" from the tag "ui". It dereferences
    // journal without a check, so no Recorder may receive a callback while journal is null.
    void Note(const char* callback) { journal->push_back(tag_ + "." + callback); }

private:
    std::string tag_;
};

// Each N makes a distinct type with its own compile-time ExecutionOrder. The tests rely on both
// effects: the number decides when the callbacks run, and the separate type lets
// FindFirst<PacerLike> pass over other recorders.
template <int N>
class OrderedRecorder : public Recorder {
public:
    static constexpr int ExecutionOrder = N;
    using Recorder::Recorder;
};
using PacerLike = OrderedRecorder<-1000>;
using RigLike = OrderedRecorder<-100>;
using UiRootLike = OrderedRecorder<100>;

// Runs a function in its next Update, once.
class OnNextUpdate : public Recorder {
public:
    OnNextUpdate(std::string tag, std::function<void(OnNextUpdate&)> action) : Recorder(std::move(tag)), action_(std::move(action)) {}

protected:
    // Records its own line before acting, so "first.Update" stands ahead of whatever the action
    // causes. The action is moved out of the member before the call, which leaves the member empty
    // and makes later updates do nothing more, even if the action throws.
    void Update() override {
        Recorder::Update();
        if (auto action = std::exchange(action_, nullptr)) action(*this);
    }

private:
    std::function<void(OnNextUpdate&)> action_;
};

// Records nothing and is not a Recorder, so lookups for the two types cannot match each other's
// components.
class Plain : public Component {};

class SceneTest : public ::testing::Test {
protected:
    // The journal is set before unloading, because destroying leftover recorders calls OnDisable
    // and OnDestroy, which write through it.
    void SetUp() override {
        journal = &lines;
        SceneManager::UnloadAll();
    }
    // The order matters: unloading still writes to the journal, so the pointer is cleared last.
    // Names are unregistered because registering the same name twice throws, which would break a
    // later test that reuses one.
    void TearDown() override {
        SceneManager::UnloadAll();
        for (const auto& name : registered) SceneManager::Unregister(name);
        Engine::MainScheduler::Main().Clear();
        journal = nullptr;
    }
    // The name is noted after the registration has succeeded, so a call that throws leaves nothing
    // behind for TearDown to unregister.
    void Register(const std::string& name, SceneManager::Factory factory) {
        SceneManager::Register(name, std::move(factory));
        registered.push_back(name);
    }
    // Loads the scene through a frame, then forgets what was recorded so far.
    void Enter(const std::string& name) {
        // The frame builds the scene and runs Awake and OnEnable, whose lines are then dropped;
        // Start has not run yet, so a test's first Frame still shows it. A failed ASSERT leaves
        // this helper but not the calling test.
        auto load = SceneManager::LoadAsync(name);
        SceneManager::RunFrame();
        ASSERT_TRUE(load.IsCompletedSuccessfully());
        lines.clear();
    }
    static void Frame() { SceneManager::RunFrame(); }
    // Hands over the lines and leaves an empty list, so each check sees just what happened since
    // the previous one.
    Lines Take() { return std::exchange(lines, {}); }

    // Starts at 100 and is moved by Advance, so frame times do not depend on how fast the test
    // runs.
    Engine::FrameTime::ScopedFakeClock clock{100};
    Lines lines;
    std::vector<std::string> registered;
};

// The components are added as 100, undeclared, -1000, -100, an order that differs from the
// expected one, so creation order cannot pass for execution order. Sorting spans the whole scene:
// the rig sits on a child object and still runs before components of the root.
TEST_F(SceneTest, CallbacksRunInDeclaredExecutionOrder) {
    Register("Ordered", [](Scene& scene) {
        Object& object = scene.CreateObject("root");
        object.AddComponent<UiRootLike>("ui");
        object.AddComponent<Recorder>("plain");
        object.AddComponent<PacerLike>("pacer");
        object.CreateChild("rig").AddComponent<RigLike>("rig");
    });
    auto load = SceneManager::LoadAsync("Ordered");
    Frame();  // the scene is built at the end of this frame: creation callbacks in the order added
    EXPECT_EQ(Take(), (Lines{"ui.Awake", "ui.OnEnable", "plain.Awake", "plain.OnEnable", "pacer.Awake",
                             "pacer.OnEnable", "rig.Awake", "rig.OnEnable"}));
    Frame();
    // The phases do not interleave: all Starts come first, then all Updates, then all LateUpdates,
    // each sorted by execution order. A component without a declared order falls between -100 and
    // 100.
    EXPECT_EQ(Take(), (Lines{"pacer.Start", "rig.Start", "plain.Start", "ui.Start",
                             "pacer.Update", "rig.Update", "plain.Update", "ui.Update",
                             "pacer.LateUpdate", "rig.LateUpdate", "plain.LateUpdate", "ui.LateUpdate"}));
    // RunFrame calls the given function after LateUpdate, and RunGui inside it raises OnGui. The
    // frame before had no such function and so no OnGui lines. Start is missing here because it
    // runs once per component.
    SceneManager::RunFrame([] { SceneManager::RunGui(); });
    EXPECT_EQ(Take(), (Lines{"pacer.Update", "rig.Update", "plain.Update", "ui.Update",
                             "pacer.LateUpdate", "rig.LateUpdate", "plain.LateUpdate", "ui.LateUpdate",
                             "pacer.OnGui", "rig.OnGui", "plain.OnGui", "ui.OnGui"}));
}

// Adding a component runs its Awake and OnEnable inside the AddComponent call, in the middle of
// the frame. Start, Update and even that frame's LateUpdate are held back until the next frame,
// where the order of -1000 puts "late" ahead of "first".
TEST_F(SceneTest, AComponentAddedDuringAFrameStartsInTheNext) {
    Register("Adding", [](Scene& scene) {
        scene.CreateObject("root").AddComponent<OnNextUpdate>("first", [](OnNextUpdate& self) {
            self.GetObject().AddComponent<PacerLike>("late");
        });
    });
    Enter("Adding");
    Frame();
    EXPECT_EQ(Take(), (Lines{"first.Start", "first.Update", "late.Awake", "late.OnEnable", "first.LateUpdate"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"late.Start", "late.Update", "first.Update", "late.LateUpdate", "first.LateUpdate"}));
}

TEST_F(SceneTest, DisabledAndInactiveComponentsWaitForTheirStart) {
    // The factory fills these locals by reference during the first Frame below, so they may be
    // used only after it.
    Object* parent = nullptr;
    Recorder* off = nullptr;
    Register("Waiting", [&](Scene& scene) {
        Object& root = scene.CreateObject("root");
        off = &root.AddComponent<Recorder>("off");
        // The component was enabled when it was added, so it has already had Awake and OnEnable;
        // switching it off adds OnDisable but does not undo the Awake.
        off->SetEnabled(false);
        parent = &scene.CreateObject("parent");
        // Deactivated before the child exists, so the child's component is created without Awake.
        // Done after AddComponent, the component would already have been woken.
        parent->SetActive(false);
        parent->CreateChild("child").AddComponent<Recorder>("asleep");
    });
    auto load = SceneManager::LoadAsync("Waiting");
    Frame();
    EXPECT_EQ(Take(), (Lines{"off.Awake", "off.OnEnable", "off.OnDisable"}));
    Frame();
    EXPECT_TRUE(Take().empty());

    parent->SetActive(true);  // wakes the child's component at once
    off->SetEnabled(true);
    // "asleep" gets its first Awake now, while "off" had its own at creation and gets OnEnable
    // alone. Both calls take effect at once, without a frame.
    EXPECT_EQ(Take(), (Lines{"asleep.Awake", "asleep.OnEnable", "off.OnEnable"}));
    Frame();
    // The postponed Starts run here. "off" comes first although it was enabled last, which matches
    // the order in which the two were added.
    EXPECT_EQ(Take(), (Lines{"off.Start", "asleep.Start", "off.Update", "asleep.Update", "off.LateUpdate",
                             "asleep.LateUpdate"}));

    // Deactivating the parent leaves the child's own flag untouched: ActiveSelf stays true while
    // ActiveInHierarchy turns false, and the child's component is disabled through its ancestor.
    parent->SetActive(false);
    EXPECT_FALSE(parent->Child(0).ActiveInHierarchy());
    EXPECT_TRUE(parent->Child(0).ActiveSelf());
    EXPECT_EQ(Take(), (Lines{"asleep.OnDisable"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"off.Update", "off.LateUpdate"}));
}

// Destroy during Update marks the component and leaves it in place for the rest of the frame. The
// victim still gets its Update and LateUpdate, then OnDisable and OnDestroy at the end.
TEST_F(SceneTest, AComponentDestroyedDuringUpdateFinishesItsFrameAndThenGoes) {
    Ref<Recorder> victim;
    Register("Destroying", [&](Scene& scene) {
        Object& root = scene.CreateObject("root");
        // The lambda captures the Ref by reference, because victim is assigned one line later; it
        // is read in the first Update, long after the factory has returned.
        root.AddComponent<OnNextUpdate>("killer", [&](OnNextUpdate&) { Engine::Destroy(*victim); });
        victim = root.AddComponent<Recorder>("victim");
    });
    Enter("Destroying");
    Frame();
    EXPECT_EQ(Take(), (Lines{"killer.Start", "victim.Start", "killer.Update", "victim.Update", "killer.LateUpdate",
                             "victim.LateUpdate", "victim.OnDisable", "victim.OnDestroy"}));
    EXPECT_FALSE(victim.IsAlive());
    EXPECT_EQ(victim.Get(), nullptr);
    // A Ref to a destroyed component can still be asked: Get gives null, while going through the
    // arrow throws instead of dereferencing a dead pointer.
    EXPECT_THROW(victim->Tag(), Engine::InvalidOperationException);
    EXPECT_EQ(SceneManager::ActiveScene().Root(0).GetComponent<Recorder>()->Tag(), "killer");
    Frame();
    EXPECT_EQ(Take(), (Lines{"killer.Update", "killer.LateUpdate"}));
}

TEST_F(SceneTest, DestroyingAnObjectTakesItsChildrenAndTheirComponents) {
    Ref<Object> parent, child;
    Ref<Recorder> leaf;
    Register("Tree", [&](Scene& scene) {
        parent = scene.CreateObject("parent");
        parent->AddComponent<Recorder>("p");
        child = parent->CreateChild("child");
        leaf = child->AddComponent<Recorder>("c");
        scene.CreateObject("other").AddComponent<Recorder>("o");
    });
    Enter("Tree");
    // Called between frames, this too only marks the tree: the child is still alive below and goes
    // at the end of the next frame.
    Engine::Destroy(*parent);
    Engine::Destroy(*parent);  // twice is once
    Engine::Destroy(*leaf);    // already doomed with its object
    EXPECT_TRUE(child.IsAlive());
    Frame();
    const Lines frame = Take();
    // The same frame also records ordinary callbacks, which are left out of the comparison.
    // Stepping back four lines needs a list of at least four.
    const Lines tail(frame.end() - 4, frame.end());
    // Both components are disabled before either is destroyed, parent before child. "c" appears
    // once, although it was doomed through its parent and again by itself.
    EXPECT_EQ(tail, (Lines{"p.OnDisable", "c.OnDisable", "p.OnDestroy", "c.OnDestroy"}));
    EXPECT_FALSE(parent.IsAlive());
    EXPECT_FALSE(child.IsAlive());
    EXPECT_FALSE(leaf.IsAlive());
    ASSERT_EQ(SceneManager::ActiveScene().RootCount(), 1u);
    EXPECT_EQ(SceneManager::ActiveScene().Root(0).Name(), "other");
}

TEST_F(SceneTest, ASceneSwitchDestroysTheOldObjectsAndKeepsTheKeptOnes) {
    Ref<Recorder> stays, goes;
    Register("First", [&](Scene& scene) {
        Object& keeper = scene.CreateObject("keeper");
        stays = keeper.AddComponent<Recorder>("kept");
        // Takes the keeper out of the scene's own roots, which is why the scene counts one root
        // after the switch.
        SceneManager::KeepAcrossLoads(keeper);
        goes = scene.CreateObject("local").AddComponent<Recorder>("local");
    });
    Register("Second", [](Scene& scene) { scene.CreateObject("fresh").AddComponent<Recorder>("fresh"); });
    Enter("First");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "First");

    auto load = SceneManager::LoadAsync("Second");
    EXPECT_FALSE(load.IsCompleted());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "First");  // until the end of the frame
    Frame();
    EXPECT_TRUE(load.IsCompletedSuccessfully());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Second");
    const Lines frame = Take();
    const Lines tail(frame.end() - 4, frame.end());
    // The old scene's objects are destroyed before the new factory runs. The kept component gets
    // no callback from the switch.
    EXPECT_EQ(tail, (Lines{"local.OnDisable", "local.OnDestroy", "fresh.Awake", "fresh.OnEnable"}));
    EXPECT_FALSE(goes.IsAlive());
    ASSERT_TRUE(stays.IsAlive());

    Frame();
    // "kept" carries on with Update and does not Start a second time; "fresh" has its Start in
    // this, its first full frame.
    EXPECT_EQ(Take(), (Lines{"fresh.Start", "kept.Update", "fresh.Update", "kept.LateUpdate", "fresh.LateUpdate"}));
    // Both recorders are alive, and the one in the active scene is found ahead of the kept one.
    EXPECT_EQ(SceneManager::FindFirst<Recorder>()->Tag(), "fresh");
    EXPECT_EQ(SceneManager::ActiveScene().RootCount(), 1u);
    // Keeping works on root objects; a child would have to be torn from its parent, so it is
    // refused.
    EXPECT_THROW(SceneManager::KeepAcrossLoads(SceneManager::ActiveScene().Root(0).CreateChild("child")),
                 Engine::ArgumentException);
}

// The name is taken by value so that the coroutine holds its own copy; a reference to the caller's
// temporary would dangle once the coroutine has been suspended.
Engine::Task<void> LoadAndNote(std::string name) {
    co_await SceneManager::LoadAsync(name);
    journal->push_back("resumed in " + SceneManager::ActiveSceneName());
}

TEST_F(SceneTest, AnAwaitedLoadResumesOnTheNextFrameWithTheNewSceneActive) {
    Register("From", [](Scene& scene) {
        scene.CreateObject("starter").AddComponent<OnNextUpdate>("starter", [](OnNextUpdate&) {
            Engine::Spawn(LoadAndNote("To"), "load");
        });
    });
    Register("To", [](Scene&) {});
    Enter("From");
    // In this one frame the starter spawns the coroutine, the coroutine requests "To", and the
    // switch happens at the end. The last line is therefore the starter's destruction, with the
    // coroutine still waiting.
    Frame();
    EXPECT_EQ(SceneManager::ActiveSceneName(), "To");
    EXPECT_EQ(Take().back(), "starter.OnDestroy");
    Frame();
    EXPECT_EQ(Take(), (Lines{"resumed in To"}));
}

TEST_F(SceneTest, LoadRequestsAreCheckedAndTheLastOfAFrameWins) {
    Register("One", [](Scene&) {});
    Register("Two", [](Scene&) {});
    EXPECT_TRUE(SceneManager::CanLoad("One"));
    EXPECT_FALSE(SceneManager::CanLoad("Missing"));
    // An unknown name does not throw from LoadAsync: the task comes back already faulted, and the
    // exception appears when the result is read.
    auto missing = SceneManager::LoadAsync("Missing");
    ASSERT_TRUE(missing.IsFaulted());
    EXPECT_THROW(missing.Result(), Engine::ArgumentException);
    EXPECT_THROW(SceneManager::Register("One", [](Scene&) {}), Engine::ArgumentException);
    EXPECT_THROW(SceneManager::Register("", [](Scene&) {}), Engine::ArgumentException);
    EXPECT_THROW(SceneManager::Register("Empty", nullptr), Engine::ArgumentException);

    auto one = SceneManager::LoadAsync("One");
    // The second request replaces the first at once: "one" is cancelled before any frame has run,
    // and the frame then builds "Two" alone.
    auto two = SceneManager::LoadAsync("Two");
    EXPECT_TRUE(one.IsCanceled());
    Frame();
    EXPECT_TRUE(two.IsCompletedSuccessfully());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Two");
}

// The failure is reported twice, in the log and through the task with its original exception type.
// There is no rollback: "Broken" becomes the active scene and keeps the object made before the
// throw.
TEST_F(SceneTest, AFailingFactoryFailsItsLoadAndLeavesWhatItBuilt) {
    Engine::ScopedLogCapture log;
    Register("Broken", [](Scene& scene) {
        scene.CreateObject("half");
        throw std::runtime_error("missing asset");
    });
    auto load = SceneManager::LoadAsync("Broken");
    Frame();
    ASSERT_TRUE(load.IsFaulted());
    EXPECT_THROW(load.Result(), std::runtime_error);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "Building the scene \"Broken\" failed: missing asset"), 1u);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Broken");
    EXPECT_EQ(SceneManager::ActiveScene().RootCount(), 1u);
}

// Update throws without recording, so "bad.Update" never appears in a list. OnDestroy tries to add
// a component to an object that is going away, which AddComponent answers with an exception.
class Throwing : public Recorder {
public:
    using Recorder::Recorder;

protected:
    void Update() override { throw std::runtime_error("boom"); }
    void OnDestroy() override { GetObject().AddComponent<Recorder>("too late"); }
};

TEST_F(SceneTest, AFailingCallbackIsLoggedAndTheFrameGoesOn) {
    Engine::ScopedLogCapture log;
    Register("Failing", [](Scene& scene) {
        Object& root = scene.CreateObject("Failing object");
        root.AddComponent<Throwing>("bad");
        root.AddComponent<Recorder>("good");
    });
    Enter("Failing");
    Frame();
    // "bad" still gets its LateUpdate: a throwing Update neither disables the component nor stops
    // those after it.
    EXPECT_EQ(Take(), (Lines{"bad.Start", "good.Start", "good.Update", "bad.LateUpdate", "good.LateUpdate"}));
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "Update of (anonymous namespace)::Throwing on \"Failing object\" failed: boom"), 1u);

    // An object being destroyed takes no new components.
    Engine::Destroy(SceneManager::ActiveScene().Root(0));
    Frame();
    // The exception thrown by AddComponent inside OnDestroy is caught and logged like any other
    // callback failure, and the object is removed all the same.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error, "OnDestroy of (anonymous namespace)::Throwing on \"Failing object\" failed: "
                                                 "Cannot add a component to \"Failing object\": it is being destroyed."),
              1u);
    EXPECT_EQ(SceneManager::ActiveScene().RootCount(), 0u);
}

TEST_F(SceneTest, LookupsByType) {
    Object* holder = nullptr;
    Register("Lookup", [&](Scene& scene) {
        // The inactive pacer is created first, so a search that did not skip inactive objects
        // would return it.
        Object& hidden = scene.CreateObject("hidden");
        hidden.AddComponent<PacerLike>("hidden pacer");
        hidden.SetActive(false);
        holder = &scene.CreateObject("holder");
        // The child's pacer is also a Recorder and is added before the holder's own component, so
        // finding "plain" first is due to the search order and not to the age of the components.
        holder->CreateChild("deep").AddComponent<PacerLike>("deep pacer");
        holder->AddComponent<Recorder>("plain");
    });
    Enter("Lookup");
    Scene& scene = SceneManager::ActiveScene();
    EXPECT_EQ(scene.FindFirst<PacerLike>()->Tag(), "deep pacer");  // the inactive one is skipped
    EXPECT_EQ(scene.FindFirst<Recorder>()->Tag(), "plain");        // an object's own components before its children
    EXPECT_EQ(scene.FindFirst<UiRootLike>(), nullptr);

    EXPECT_EQ(holder->GetComponent<Plain>(), nullptr);
    // The first call adds the component and later calls return the same instance. Asked through a
    // component, the lookup goes to the object that owns it.
    Plain& added = holder->GetOrAdd<Plain>();
    EXPECT_EQ(&holder->GetOrAdd<Plain>(), &added);
    EXPECT_EQ(&added.GetOrAdd<Plain>(), &added);
    EXPECT_EQ(&added.GetComponent<Recorder>()->GetObject(), holder);
    // "plain" and the added Plain; the pacer on the child object does not count.
    EXPECT_EQ(holder->ComponentCount(), 2u);
}

// In the chain a, b, c, putting a under c or under itself would close a loop, and both are
// refused. Moving c from b up to a is fine and leaves a with two children, b and c.
TEST_F(SceneTest, HierarchyEditsRefuseCycles) {
    Register("Cycles", [](Scene& scene) { scene.CreateObject("a").CreateChild("b").CreateChild("c"); });
    Enter("Cycles");
    Object& a = SceneManager::ActiveScene().Root(0);
    Object& c = a.Child(0).Child(0);
    EXPECT_THROW(a.SetParent(&c), Engine::ArgumentException);
    EXPECT_THROW(a.SetParent(&a), Engine::ArgumentException);
    c.SetParent(&a);
    EXPECT_EQ(a.ChildCount(), 2u);
    EXPECT_EQ(c.Parent(), &a);
}

TEST_F(SceneTest, FocusChangesReachEnabledComponents) {
    Register("Focus", [](Scene& scene) {
        Object& root = scene.CreateObject("root");
        root.AddComponent<Recorder>("on");
        root.AddComponent<Recorder>("off").SetEnabled(false);
    });
    Enter("Focus");
    // Focus is delivered during the call, with no frame needed, and the disabled component hears
    // nothing.
    SceneManager::ApplicationFocus(false);
    SceneManager::ApplicationFocus(true);
    EXPECT_EQ(Take(), (Lines{"on.Blur", "on.Focus"}));
}

TEST_F(SceneTest, UnloadAllDestroysKeptObjectsToo) {
    Ref<Recorder> kept;
    Register("Keeping", [&](Scene& scene) {
        Object& keeper = scene.CreateObject("keeper");
        kept = keeper.AddComponent<Recorder>("kept");
        SceneManager::KeepAcrossLoads(keeper);
    });
    Enter("Keeping");
    auto pending = SceneManager::LoadAsync("Keeping");
    // Works at once, without a frame: it cancels the waiting load and destroys kept objects as
    // well, which an ordinary scene switch would spare.
    SceneManager::UnloadAll();
    EXPECT_TRUE(pending.IsCanceled());
    EXPECT_FALSE(kept.IsAlive());
    EXPECT_EQ(Take(), (Lines{"kept.OnDisable", "kept.OnDestroy"}));
    EXPECT_EQ(SceneManager::ActiveSceneName(), "");
}

TEST_F(SceneTest, FramesCountAndTimeFromTheClock) {
    // The first frame is number 0 with a delta of 0, since there is no earlier frame to measure
    // from. The steps of 0.25 and 0.5 are exact in binary, so the values can be compared with
    // plain equality.
    Frame();
    EXPECT_EQ(Engine::FrameTime::FrameCount(), 0);
    EXPECT_EQ(Engine::FrameTime::UnscaledDeltaTime(), 0.0f);
    EXPECT_EQ(Engine::FrameTime::UnscaledTime(), 100.0);
    clock.Advance(0.25);
    Frame();
    EXPECT_EQ(Engine::FrameTime::FrameCount(), 1);
    EXPECT_EQ(Engine::FrameTime::UnscaledDeltaTime(), 0.25f);
    clock.Advance(0.5);
    // The real time moves with the clock, 100 + 0.25 + 0.5 = 100.75, while the frame's time stays
    // at the 100.25 read when the frame began.
    EXPECT_EQ(Engine::FrameTime::RealtimeSinceStartup(), 100.75);
    EXPECT_EQ(Engine::FrameTime::UnscaledTime(), 100.25);  // read at the frame's start
}

TEST_F(SceneTest, RefsCompareByTargetAndConvertToBases) {
    Register("Refs", [](Scene& scene) { scene.CreateObject("root").AddComponent<PacerLike>("p"); });
    Enter("Refs");
    PacerLike* pacer = SceneManager::ActiveScene().FindFirst<PacerLike>();
    Ref<PacerLike> exact(pacer);
    Ref<Component> base = exact;
    EXPECT_EQ(base.Get(), pacer);
    EXPECT_EQ(exact, Ref<PacerLike>(*pacer));
    EXPECT_NE(exact, Ref<PacerLike>());
    EXPECT_FALSE(Ref<PacerLike>());
    // Frames do not nest: the inner call throws, and the exception passes out through the outer
    // RunFrame, unlike one from a component callback, which is logged.
    EXPECT_THROW(SceneManager::RunFrame([] { SceneManager::RunFrame(); }), Engine::InvalidOperationException);
}

}  // namespace
