/*
 * Drives LoadSceneManager against a live Runtime to check how scenes are matched by bare name,
 * loaded, joined and replaced. Each test gets its own data folder with a build list and two small
 * scenes, and the Runtime is started on it. Loads go in through the loader and are checked through
 * the Runtime's own scene list. Asynchronous loads and coroutines are moved on by hand with Step,
 * so their timing does not depend on the real clock.
 */
#include "scenes/LoadSceneManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Image.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class LoadSceneManagerTest : public ::testing::Test {
  protected:
    static fs::path DataDir() {
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        return fs::temp_directory_path() / ("tervane-scenes-" + std::to_string(getpid()));
    }
    static void Write(const std::string& relative, const std::string& text) {
        fs::path file = DataDir() / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void SetUp() override {
        Write("Scenes/build.json",
              R"({"scenes": ["Scenes/Courses/HomePage.scene.json", "Scenes/Other.scene.json"]})");
        Write("Scenes/Courses/HomePage.scene.json", R"({"objects": [{"name": "Home"}]})");
        Write("Scenes/Other.scene.json", R"({"objects": [{"name": "Marker"}]})");
        rt = std::make_unique<Runtime>(DataDir());
        // Drops what start-up logged, so a test that reads the log sees only later lines.
        Log::TakeRecent();
    }
    void TearDown() override {
        // The Runtime goes first, while the folder it was started on still exists.
        rt.reset();
        fs::remove_all(DataDir());
    }
    Scene* Loaded(const std::string& name) const { return rt->scenes().GetSceneByName(name); }

    std::unique_ptr<Runtime> rt;
    LoadSceneManager loader;
};

TEST_F(LoadSceneManagerTest, BuiltInSceneMatchesOnItsBareFileNameOnly) {
    EXPECT_TRUE(loader.IsGetFileNameWithoutExtension("HomePage"));
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.text == "场景名字：HomePage\n第0个\n路径位置：Scenes/Courses/HomePage.scene.json";
    EXPECT_TRUE(logged);
    EXPECT_TRUE(loader.IsGetFileNameWithoutExtension("Other"));
    EXPECT_FALSE(loader.IsGetFileNameWithoutExtension("Scenes/Courses/HomePage.scene.json"));
    EXPECT_FALSE(loader.IsGetFileNameWithoutExtension("homepage"));

    // Directories and both suffixes must go: dropping only the last one would turn
    // HomePage.scene.json into HomePage.scene.
    for (auto [path, name] :
         std::vector<std::pair<std::string, std::string>>{{"a/b/HomePage.scene.json", "HomePage"},
                                                          {"HomePage.unity", "HomePage"},
                                                          {"x/HomePage", "HomePage"}})
        EXPECT_EQ(LoadSceneManager::FileNameWithoutExtension(path), name);
}

TEST_F(LoadSceneManagerTest, LoadsReplaceOrJoinTheLoadedScenes) {
    loader.LoadScene("HomePage", false);
    EXPECT_EQ(loader.GetActiveScene(), "HomePage");
    loader.LoadScene("Other", true);
    EXPECT_TRUE(Loaded("HomePage"));
    EXPECT_TRUE(Loaded("Other"));
    // Joining a scene leaves the earlier one active.
    EXPECT_EQ(loader.GetActiveScene(), "HomePage");

    auto op = loader.LoadLocalScene();
    ASSERT_TRUE(op);
    rt->Step(1.0f / 60);
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(Loaded("HomePage"));
    EXPECT_FALSE(Loaded("Other"));

    EXPECT_EQ(loader.LoadSceneAsync("Nowhere", false), nullptr);
}

TEST_F(LoadSceneManagerTest, WaitLoadSceneWaitsThenEndsOnceTheSceneIsIn) {
    loader.LoadScene("HomePage", false);
    auto* host = rt->scenes().ActiveScene()->FindRoot("Home")->AddComponent<Image>();
    auto id = host->StartCoroutine(loader.WaitLoadScene("Other", 1, true));
    // Two half-second steps add up to the one-second wait, so the scene is still out after the
    // first and in after the second.
    rt->Step(0.5f);
    EXPECT_FALSE(Loaded("Other"));
    rt->Step(0.5f);
    EXPECT_TRUE(Loaded("Other"));
    rt->Step(1.0f / 60);
    EXPECT_FALSE(rt->scheduler().IsRunning(id));

    // A scene that does not exist must end the coroutine too, not leave it waiting for a load that
    // never comes.
    auto missing = host->StartCoroutine(loader.WaitLoadScene("Nowhere", 0, true));
    rt->Step(1.0f / 60);
    EXPECT_FALSE(rt->scheduler().IsRunning(missing));
}

}  // namespace
