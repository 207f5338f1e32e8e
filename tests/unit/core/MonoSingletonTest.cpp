/*
 * Covers the two kinds of component singleton: one kept across scene loads, where the first copy
 * wins, and one per scene, where the latest copy wins. Two probe components stand for them, and
 * LoadSingle replaces the loaded scenes from JSON text to bring in further copies or clear old
 * ones away.
 */
#include "core/MonoSingleton.h"

#include <gtest/gtest.h>

#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/ComponentRegistry.h"

using namespace platform;

namespace {

class KeptSingletonProbe : public MonoSingleton<KeptSingletonProbe, true> {
  public:
    int state = 0;
    // Static, so it outlives each test; SetUp sets it back to zero.
    static inline int registrations = 0;

  protected:
    void OnSingletonAwake() override { ++registrations; }
};

class SceneSingletonProbe : public MonoSingleton<SceneSingletonProbe> {};

}  // namespace

// Scene text names components by type, so the probe has to be registered before a scene can create
// it.
TERVANE_COMPONENT(KeptSingletonProbe);
TERVANE_COMPONENT(SceneSingletonProbe);

namespace {

class MonoSingletonTest : public ::testing::Test {
  protected:
    void SetUp() override { KeptSingletonProbe::registrations = 0; }

    // Replaces the loaded scenes, as a scene change does.
    void LoadSingle(const std::string& name, const std::string& text) {
        auto op =
            rt.scenes().LoadSceneFromText(name, name + ".scene.json", text, nullptr, LoadSceneMode::Single);
        // The load completes during a frame, so the operation is only checked after this step.
        rt.Step(1.0f / 60);
        ASSERT_TRUE(op->isDone);
        ASSERT_TRUE(op->error.empty()) << op->error;
    }

    Runtime rt;
};

TEST_F(MonoSingletonTest, PersistentCopySurvivesSceneLoadsAndALaterCopyRemovesItself) {
    auto* first = GameObject::Create("Driver")->AddComponent<KeptSingletonProbe>();
    ASSERT_TRUE(KeptSingletonProbe::Instance);
    EXPECT_EQ(KeptSingletonProbe::Instance.Get(), first);
    // A mark that tells the surviving object from a newly made one, whose state would be 0.
    first->state = 7;

    // The first scene loaded again brings a second copy along with its other objects.
    LoadSingle("InitAgain", R"({"objects": [
        {"name": "Driver", "components": [{"type": "KeptSingletonProbe"}]},
        {"name": "Splash"}]})");

    EXPECT_EQ(KeptSingletonProbe::Instance.Get(), first);
    EXPECT_EQ(first->state, 7);
    EXPECT_EQ(FindObjectsOfType<KeptSingletonProbe>().size(), 1u);
    // The later copy goes together with its whole Driver object, while Splash from the same scene
    // stays.
    EXPECT_EQ(rt.scenes().ActiveScene()->FindRoot("Driver"), nullptr);
    EXPECT_NE(rt.scenes().ActiveScene()->FindRoot("Splash"), nullptr);
    EXPECT_EQ(first->gameObject()->scene(), rt.scenes().DontDestroyOnLoadScene());
    // Still 1 after two copies: the hook did not run for the one that was removed.
    EXPECT_EQ(KeptSingletonProbe::registrations, 1);
}

TEST_F(MonoSingletonTest, PerSceneInstanceIsTheLatestCopyAndReadsEmptyOnceItsSceneIsGone) {
    GameObject::Create("Old")->AddComponent<SceneSingletonProbe>();
    // Both objects are alive at this point, and the one added last is the instance.
    auto* current = GameObject::Create("Current")->AddComponent<SceneSingletonProbe>();
    EXPECT_EQ(SceneSingletonProbe::Instance.Get(), current);

    LoadSingle("Next", R"({"objects": [{"name": "Empty"}]})");
    EXPECT_FALSE(SceneSingletonProbe::Instance);
}

}  // namespace
