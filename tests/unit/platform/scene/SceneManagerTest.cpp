/*
 * Runs the scene manager against a small data folder written to the temporary directory, with a
 * build list and two scenes of one Text each. Loads outside a frame are checked straight after the
 * call; asynchronous loads and loads asked for inside a frame are checked by stepping the runtime.
 * Counting Text objects shows which scenes are really present.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/runtime/Runtime.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

class SceneManagerTest : public ::testing::Test {
  protected:
    // Static because it runs as a member initialiser, before the fixture is complete. The process
    // id keeps test processes running side by side out of each other's folder.
    static std::filesystem::path MakeData() {
        auto dir = std::filesystem::temp_directory_path() / ("tervane-scenes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "Scenes" / "Deep");
        auto write = [&](const std::string& rel, const std::string& text) {
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the runtime opens it.
            std::ofstream(dir / rel) << text;
        };
        // The order here gives the build indices: First is 0 and Second is 1.
        write("Scenes/build.json",
              R"({"scenes":["Scenes/First.scene.json","Scenes/Deep/Second.scene.json"]})");
        write("Scenes/First.scene.json",
              R"({"objects":[{"name":"One","components":[{"type":"Text","text":"first"}]}]})");
        write("Scenes/Deep/Second.scene.json",
              R"({"objects":[{"name":"Two","components":[{"type":"Text","text":"second"}]}]})");
        return dir;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The order of these members matters: the files must exist before rt is constructed on the
    // folder, and scenes refers into rt.
    std::filesystem::path dir = MakeData();
    Runtime rt{dir};
    SceneManager& scenes = rt.scenes();
};

TEST_F(SceneManagerTest, LoadsByNameAndIndexSingleAndAdditive) {
    ASSERT_EQ(scenes.buildScenes().size(), 2u);
    // The name is the file name without its folder and ".scene.json".
    EXPECT_EQ(scenes.buildScenes()[1].name, "Second");
    ASSERT_TRUE(scenes.LoadScene(0));
    EXPECT_EQ(scenes.ActiveScene()->name(), "First");
    EXPECT_EQ(scenes.ActiveScene()->buildIndex(), 0);
    // Additive keeps First loaded and active, so there are two scenes and two Texts; the Single
    // load below replaces both.
    ASSERT_TRUE(scenes.LoadScene("Second", LoadSceneMode::Additive));
    EXPECT_EQ(scenes.sceneCount(), 2u);
    EXPECT_EQ(scenes.ActiveScene()->name(), "First");
    EXPECT_EQ(FindObjectsOfType<Text>().size(), 2u);
    ASSERT_TRUE(scenes.LoadScene("Second"));
    EXPECT_EQ(scenes.sceneCount(), 1u);
    EXPECT_EQ(FindObjectsOfType<Text>().size(), 1u);
    EXPECT_FALSE(scenes.LoadScene("Missing"));
    EXPECT_FALSE(scenes.LoadScene(5));
}

// First is replaced, but One was marked to survive: the same object is still found, and its Text
// counts beside the one from Second.
TEST_F(SceneManagerTest, SurvivorsKeepTheirObjectsAcrossLoads) {
    scenes.LoadScene("First");
    auto* keep = scenes.FindByPath("One");
    DontDestroyOnLoad(keep);
    Ref<GameObject> ref(keep);
    scenes.LoadScene("Second");
    EXPECT_TRUE(ref);
    EXPECT_EQ(scenes.FindByPath("One"), keep);
    EXPECT_EQ(FindObjectsOfType<Text>().size(), 2u);
}

TEST_F(SceneManagerTest, AsyncLoadWaitsForActivationAndFrameLoadsAreDeferred) {
    scenes.LoadScene("First");
    auto op = scenes.LoadSceneAsync("Second");
    op->allowSceneActivation = false;
    rt.Step(1.0f / 60);
    rt.Step(1.0f / 60);
    EXPECT_FALSE(op->isDone);
    // Progress stops at 0.9 while activation is held back, however many frames pass, and the old
    // scene stays active.
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(scenes.ActiveScene()->name(), "First");
    op->allowSceneActivation = true;
    rt.Step(1.0f / 60);
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(scenes.ActiveScene()->name(), "Second");

    // Inside a frame, "at once" means at this frame's scene-load step, not under the caller.
    class Loader : public Component {
      public:
        bool sawOldScene = false;
        void Update() override {
            Runtime::Get().scenes().LoadScene("First");
            sawOldScene = Runtime::Get().scenes().ActiveScene()->name() == "Second";
        }
    };
    auto* loader = GameObject::Create("Loader")->AddComponent<Loader>();
    Ref<Loader> ref(loader);
    // One frame is enough: Update asks for First, and the load step later in that frame replaces
    // Second together with the Loader.
    rt.Step(1.0f / 60);
    EXPECT_EQ(scenes.ActiveScene()->name(), "First");
    EXPECT_FALSE(ref);  // it lived in the replaced scene
}

}  // namespace
