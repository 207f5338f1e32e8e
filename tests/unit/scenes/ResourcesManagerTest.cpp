/*
 * Checks the cache that sits between the app and the engine's resources: repeated loads, type
 * mismatches, missing paths, whole folders and release. The fixture writes a few assets to a
 * temporary folder, starts a Runtime on it and clears the cache on both sides of each test.
 * Several tests add a file after the first load; the cache must go on giving its earlier answer
 * until ClearResourecrs is called.
 */
#include "scenes/ResourcesManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/runtime/Runtime.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class ResourcesManagerTest : public ::testing::Test {
  protected:
    static fs::path DataDir() {
        return fs::temp_directory_path() / ("tervane-resources-" + std::to_string(getpid()));
    }
    static void WriteAsset(const std::string& relative, const std::string& text) {
        // Assets live under Resources, but load paths leave out that folder and the extension:
        // Templates/Box is Resources/Templates/Box.json.
        fs::path file = DataDir() / "Resources" / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    void SetUp() override {
        WriteAsset("Templates/Box.json", R"({"root": {"name": "Box"}})");
        WriteAsset("Notes/a.txt", "first");
        WriteAsset("Notes/b.txt", "second");
        rt = std::make_unique<Runtime>(DataDir());
        cache.ClearResourecrs();
    }
    void TearDown() override {
        // Lets go of cached assets while the Runtime is still there, then ends the Runtime, then
        // deletes its files.
        cache.ClearResourecrs();
        rt.reset();
        fs::remove_all(DataDir());
    }

    std::unique_ptr<Runtime> rt;
    ResourcesManager cache;
};

TEST_F(ResourcesManagerTest, SecondLoadOfAPathIsTheCachedObject) {
    auto first = cache.Load<TemplateAsset>("Templates/Box");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->root()["name"], "Box");
    EXPECT_EQ(cache.Load<TemplateAsset>("Templates/Box"), first);
}

TEST_F(ResourcesManagerTest, PathCachedAsAnotherTypeGivesNull) {
    ASSERT_TRUE(cache.Load<TemplateAsset>("Templates/Box"));
    EXPECT_EQ(cache.Load<TextAsset>("Templates/Box"), nullptr);
}

TEST_F(ResourcesManagerTest, MissingPathStaysNullUntilTheCachesAreCleared) {
    // The failed load is remembered as well, which is why the file written next stays unseen until
    // the clear.
    EXPECT_EQ(cache.Load<TemplateAsset>("Templates/Late"), nullptr);
    WriteAsset("Templates/Late.json", R"({"root": {"name": "Late"}})");
    EXPECT_EQ(cache.Load<TemplateAsset>("Templates/Late"), nullptr);
    cache.ClearResourecrs();
    EXPECT_TRUE(cache.Load<TemplateAsset>("Templates/Late"));
}

TEST_F(ResourcesManagerTest, LoadAllIsCachedPerFolder) {
    auto notes = cache.LoadAll<TextAsset>("Notes");
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->text(), "first");
    EXPECT_EQ(notes[1]->text(), "second");
    WriteAsset("Notes/c.txt", "third");
    // The elements are pointers, so this holds only if the very same two objects come back.
    EXPECT_EQ(cache.LoadAll<TextAsset>("Notes"), notes);
    cache.ClearResourecrs();
    EXPECT_EQ(cache.LoadAll<TextAsset>("Notes").size(), 3u);
}

TEST_F(ResourcesManagerTest, ClearReleasesWhatOnlyTheCacheHeld) {
    // The results are dropped at once, leaving the cache as the only holder: one template and two
    // notes make the 3 counted below.
    cache.Load<TemplateAsset>("Templates/Box");
    cache.LoadAll<TextAsset>("Notes");
    EXPECT_EQ(rt->resources().LoadedCount(), 3u);
    cache.ClearResourecrs();
    EXPECT_EQ(rt->resources().LoadedCount(), 0u);
}

TEST(ResourcesManagerNoEngineTest, LoadWithoutARunningEngineIsNullAndNotRemembered) {
    ResourcesManager cache;
    EXPECT_EQ(cache.Load<TemplateAsset>("Templates/Warning"), nullptr);
    // With no Runtime, loading a folder gives an empty list and loading a single path gives null;
    // neither may crash.
    EXPECT_TRUE(cache.LoadAll<TextAsset>("Templates").empty());
    cache.ClearResourecrs();
    Runtime rt(TERVANE_TEST_DATA_DIR);
    EXPECT_TRUE(cache.Load<TemplateAsset>("Templates/Warning"));
}

}  // namespace
