/*
 * Checks when components are woken, started, updated, disabled and destroyed, by letting a
 * recording component append each callback to one shared list and comparing that list with the
 * expected order. A test drives time itself: nothing that belongs to a frame happens until Frame
 * steps the runtime. Hooks on the recorder let a test destroy or add objects from inside a
 * callback. The last tests use the same runtime for tree paths, sibling order and world positions.
 */
#include <gtest/gtest.h>

#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

using namespace platform;

namespace {

// Being global, the list outlives each fixture and its runtime. SetUp empties it, and tests clear
// it again to look only at what follows.
std::vector<std::string> g_calls;

class Recorder : public Component {
  public:
    std::string label = "r";
    std::function<void(Recorder&)> onUpdate;
    std::function<void(Recorder&)> onAwake;
    std::function<void(Recorder&)> onDisable;

  protected:
    void Awake() override {
        // The call is recorded before the hook runs, so it is in the list even when the hook
        // destroys this object.
        g_calls.push_back(label + ".Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { g_calls.push_back(label + ".OnEnable"); }
    void Start() override { g_calls.push_back(label + ".Start"); }
    void Update() override {
        g_calls.push_back(label + ".Update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDisable() override {
        g_calls.push_back(label + ".OnDisable");
        if (onDisable) onDisable(*this);
    }
    void OnDestroy() override { g_calls.push_back(label + ".OnDestroy"); }
};

class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { g_calls.clear(); }
    void Frame() { rt.Step(1.0f / 60); }
    Recorder* Make(const std::string& label, GameObject* go) {
        auto* r = go->AddComponent<Recorder>();
        r->label = label;
        return r;
    }
    Runtime rt;
};

using Calls = std::vector<std::string>;

TEST_F(LifecycleTest, CallbacksRunInEngineOrder) {
    auto* go = GameObject::Create("a");
    Make("a", go);  // Awake/OnEnable of AddComponent carry the default label
    g_calls.clear();
    auto* r = go->AddComponent<Recorder>();
    EXPECT_EQ(g_calls, (Calls{"r.Awake", "r.OnEnable"}));
    Frame();
    Frame();
    go->SetActive(false);
    Destroy(go);
    Frame();
    // Both Start calls come before the first Update, and the second frame adds updates only. The
    // object is already inactive when it is destroyed, so OnDisable appears once for each recorder
    // and the third frame brings no Update.
    EXPECT_EQ(g_calls,
              (Calls{"r.Awake", "r.OnEnable", "a.Start", "r.Start", "a.Update", "r.Update", "a.Update",
                     "r.Update", "a.OnDisable", "r.OnDisable", "a.OnDestroy", "r.OnDestroy"}));
    (void)r;
}

TEST_F(LifecycleTest, InactiveObjectIsAwokenOnFirstActivation) {
    auto* parent = GameObject::Create("p");
    parent->SetActive(false);
    auto* child = GameObject::Create("c", parent);
    // The parent is inactive, so Awake has not run when Make sets the label; that is why the later
    // calls read c and not the default r.
    Make("c", child);
    EXPECT_TRUE(g_calls.empty());
    Frame();
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    EXPECT_EQ(g_calls, (Calls{"c.Awake", "c.OnEnable"}));
    Frame();
    EXPECT_EQ(g_calls.back(), "c.Update");
    g_calls.clear();
    parent->SetActive(false);
    parent->SetActive(true);
    // Awake belongs to the first activation only; switching off and on again repeats just the
    // enable pair.
    EXPECT_EQ(g_calls, (Calls{"c.OnDisable", "c.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdateAndNoStartUntilEnabled) {
    auto* go = GameObject::Create("a");
    auto* r = Make("a", go);
    // Disabled before any frame has run, so Start is still owed and must wait for the first frame
    // after enabling.
    r->SetEnabled(false);
    Frame();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Start"), 0);
    r->SetEnabled(true);
    Frame();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "a.Start"), 1);
    EXPECT_EQ(g_calls.back(), "a.Update");
}

TEST_F(LifecycleTest, DestroyIsDeferredToAfterTheFrameAndRefsEmpty) {
    auto* go = GameObject::Create("a");
    auto* r = Make("a", go);
    Ref<GameObject> goRef(go);
    Ref<Recorder> compRef(r);
    bool aliveDuringFrame = false;
    auto* other = Make("b", GameObject::Create("b"));
    // The reference is tested right after Destroy, inside the same Update: it must still hold,
    // because the object goes only at the end of the frame.
    other->onUpdate = [&](Recorder&) {
        Destroy(goRef.Get());
        aliveDuringFrame = static_cast<bool>(goRef);
    };
    Frame();
    EXPECT_TRUE(aliveDuringFrame);
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(compRef);
    EXPECT_EQ(Runtime::Get().scenes().FindByPath("a"), nullptr);
}

TEST_F(LifecycleTest, DestroyWithDelayWaitsScaledTime) {
    auto* go = GameObject::Create("a");
    Ref<GameObject> ref(go);
    Destroy(go, 0.5f);
    // At 1/60 s a frame, 29 frames make about 0.483 s, short of the delay; the two after them
    // reach 0.517 s, which leaves room for float rounding around frame 30.
    for (int i = 0; i < 29; ++i)
        Frame();
    EXPECT_TRUE(ref);
    Frame();
    Frame();
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateRunsFromNextFrame) {
    auto* go = GameObject::Create("a");
    auto* r = Make("a", go);
    bool added = false;
    r->onUpdate = [&](Recorder& self) {
        // Without this guard the hook would add another component in each frame and the counts of
        // one below would fail.
        if (added) return;
        added = true;
        self.gameObject()->AddComponent<Recorder>()->label = "late";
    };
    Frame();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "late.Update"), 0);
    Frame();
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "late.Start"), 1);
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "late.Update"), 1);
}

TEST_F(LifecycleTest, DestroyImmediateOfOwnObjectInAwakeIsSafe) {
    auto* go = GameObject::Create("a");
    Ref<GameObject> ref(go);
    auto* first = go->AddComponent<Recorder>();
    (void)first;
    // Built by hand because the hook has to be set before Awake runs; AddComponent<Recorder>()
    // would have called Awake before returning.
    auto comp = std::make_unique<Recorder>();
    comp->label = "self";
    comp->onAwake = [](Recorder& self) { DestroyImmediate(self.gameObject()); };
    EXPECT_EQ(go->AddComponent(std::move(comp)), nullptr);
    EXPECT_FALSE(ref);
    // One more frame shows that the runtime holds nothing that still points at the destroyed
    // object.
    Frame();
}

TEST_F(LifecycleTest, TreeLookupPathsAndSiblingOrder) {
    auto* root = GameObject::Create("Root");
    auto* a = GameObject::Create("A", root);
    auto* b = GameObject::Create("B", root);
    auto* c = GameObject::Create("C", a);
    EXPECT_EQ(root->Find("A/C"), c);
    EXPECT_EQ(root->Find("A/X"), nullptr);
    EXPECT_EQ(c->Path(), "Root/A/C");
    EXPECT_EQ(Runtime::Get().scenes().FindByPath("Root/A/C"), c);
    b->SetSiblingIndex(0);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(a->GetSiblingIndex(), 1u);
    c->SetParent(b);
    EXPECT_EQ(root->Find("B/C"), c);
    root->transform()->localPosition = {10, 0, 0};
    b->transform()->localScale = {2, 2, 1};
    c->transform()->localPosition = {1, 1, 0};
    c->SetParent(b, false);  // stays local
    // The root's x of 10 plus the local 1 scaled by b's 2 gives 12, and y is 0 + 2 * 1 = 2.
    EXPECT_EQ(c->transform()->position(), (Vector3{12, 2, 0}));
    c->SetParent(a, true);  // keeps its world position
    EXPECT_EQ(c->transform()->position(), (Vector3{12, 2, 0}));
}

TEST_F(LifecycleTest, RootsKeepASiblingOrderInTheirSceneAsChildrenDo) {
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    auto* c = GameObject::Create("C");
    ASSERT_NE(a->scene(), nullptr);
    auto names = [&] {
        std::vector<std::string> out;
        for (auto* root : a->scene()->GetRootGameObjects())
            out.push_back(root->name());
        return out;
    };
    ASSERT_EQ(names(), (Calls{"A", "B", "C"}));
    c->SetSiblingIndex(0);
    EXPECT_EQ(names(), (Calls{"C", "A", "B"}));
    // An index past the end means the last place.
    a->SetSiblingIndex(99);
    EXPECT_EQ(names(), (Calls{"C", "B", "A"}));
    EXPECT_EQ(c->GetSiblingIndex(), 0u);
    EXPECT_EQ(b->GetSiblingIndex(), 1u);
    EXPECT_EQ(a->GetSiblingIndex(), 2u);
}

TEST_F(LifecycleTest, AComponentIsDestroyedAloneAndItsObjectStays) {
    auto* go = GameObject::Create("a");
    auto* kept = Make("kept", go);
    auto* gone = Make("gone", go);
    Frame();
    Ref<Recorder> ref(gone);
    g_calls.clear();
    Destroy(gone);
    EXPECT_TRUE(ref) << "queued for the frame's destroy step";
    Frame();
    EXPECT_FALSE(ref);
    // The component was queued before this frame, yet it still gets its Update; only then is it
    // disabled and destroyed.
    EXPECT_EQ(g_calls, (Calls{"kept.Update", "gone.Update", "gone.OnDisable", "gone.OnDestroy"}));
    EXPECT_EQ(go->GetComponent<Recorder>(), kept);
    g_calls.clear();
    Frame();
    EXPECT_EQ(g_calls, (Calls{"kept.Update"}));
}

TEST_F(LifecycleTest, AComponentThatDestroysItsObjectWhileItIsDestroyedEndsOnce) {
    auto* go = GameObject::Create("a");
    auto* r = Make("r", go);
    Make("other", go);
    Ref<GameObject> object(go);
    r->onDisable = [](Recorder& self) { DestroyImmediate(self.gameObject()); };
    g_calls.clear();
    DestroyImmediate(r);
    EXPECT_FALSE(object);
    // The nested destroy takes in the whole object while r is half way through its own. Each
    // recorder must still be disabled once and destroyed once, with both OnDisable calls ahead of
    // the OnDestroy calls.
    EXPECT_EQ(g_calls, (Calls{"r.OnDisable", "other.OnDisable", "r.OnDestroy", "other.OnDestroy"}));
}

}  // namespace

TERVANE_COMPONENT(Recorder);
