/*
 * Checks the lookup of built-in content files by package and file name against a list kept in a
 * JSON file. The fixture writes that list into a temporary data folder, starts a runtime on the
 * folder, and clears what ResourcesManager and StreamingAssetsHelper remember. Both hold state
 * that outlives a single test, so it is dropped before and after each one. The list has to be on
 * disk before the first lookup, since that is when the index is built for good.
 */
#include "packages/StreamingAssetsHelper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "packages/GameQueryServices.h"
#include "platform/runtime/Runtime.h"
#include "scenes/ResourcesManager.h"

namespace fs = std::filesystem;

namespace {

class StreamingAssetsHelperTest : public ::testing::Test {
  protected:
    static fs::path DataDir() {
        // The process id keeps test programs running at the same time out of each other's folder.
        return fs::temp_directory_path() / ("tervane-buildin-" + std::to_string(getpid()));
    }
    void WriteList(const std::string& json) {
        fs::path file = DataDir() / "Resources" / "Configs" / "BuildinFileManifest.json";
        fs::create_directories(file.parent_path());
        // The unnamed stream is flushed and closed at the end of the statement, so a following
        // lookup reads the whole list.
        std::ofstream(file, std::ios::binary) << json;
    }
    void SetUp() override {
        WriteList(R"({"type":"BuildinFileManifest","BuildinFiles":[
            {"PackageName":"HomePage","FileName":"a.bundle","FileCRC32":"123"},
            {"PackageName":"HomePage","FileName":"b.bundle","FileCRC32":"456"},
            {"PackageName":"PlaneWars","FileName":"c.bundle","FileCRC32":"789"}]})");
        rt = std::make_unique<platform::Runtime>(DataDir());
        ResourcesManager::GetInstance().ClearResourecrs();
        StreamingAssetsHelper::Reset();
    }
    void TearDown() override {
        // The flag is static and the table test ends with it on; left so, it would make
        // CompareFileCrcIsOffByDefault depend on test order.
        GameQueryServices::CompareFileCRC = false;
        StreamingAssetsHelper::Reset();
        ResourcesManager::GetInstance().ClearResourecrs();
        rt.reset();
        fs::remove_all(DataDir());
    }
    std::unique_ptr<platform::Runtime> rt;
};

TEST_F(StreamingAssetsHelperTest, FilesAreFoundOnlyUnderTheirOwnPackage) {
    struct Case {
        const char* package;
        const char* file;
        const char* crc;
        bool compareCrc;
        bool found;
    };
    // With the comparison off, "999" still finds a.bundle, listed with 123; with it on, "457"
    // misses b.bundle, listed with 456.
    for (const Case& c : std::vector<Case>{
             {"HomePage", "a.bundle", "123", false, true},
             {"HomePage", "a.bundle", "999", false, true},
             {"HomePage", "a.bundle", "", false, true},
             {"PlaneWars", "a.bundle", "123", false, false},
             {"HomePage", "c.bundle", "789", false, false},
             {"Nope", "a.bundle", "123", false, false},
             {"HomePage", "z.bundle", "123", false, false},
             {"HomePage", "b.bundle", "456", true, true},
             {"HomePage", "b.bundle", "457", true, false},
         }) {
        GameQueryServices::CompareFileCRC = c.compareCrc;
        EXPECT_EQ(StreamingAssetsHelper::FileExists(c.package, c.file, c.crc), c.found)
            << c.package << "/" << c.file << " crc " << c.crc << " compare " << c.compareCrc;
        EXPECT_EQ(GameQueryServices().Query(c.package, c.file, c.crc), c.found);
    }
}

TEST_F(StreamingAssetsHelperTest, CompareFileCrcIsOffByDefault) {
    EXPECT_FALSE(GameQueryServices::CompareFileCRC);
}

TEST_F(StreamingAssetsHelperTest, TheIndexIsBuiltOnceEvenWhenTheListIsMissing) {
    StreamingAssetsHelper::Init();
    // The list is emptied and the cached resource dropped, so a file that is still found can only
    // come from the index built by Init.
    WriteList(R"({"type":"BuildinFileManifest","BuildinFiles":[]})");
    ResourcesManager::GetInstance().ClearResourecrs();
    EXPECT_TRUE(StreamingAssetsHelper::FileExists("HomePage", "a.bundle", "123")) << "not rebuilt";

    StreamingAssetsHelper::Reset();
    fs::remove(DataDir() / "Resources" / "Configs" / "BuildinFileManifest.json");
    // This failed lookup counts as the one build: putting the list back afterwards changes nothing
    // until the next Reset.
    EXPECT_FALSE(StreamingAssetsHelper::FileExists("HomePage", "a.bundle", "123"));
    WriteList(R"({"type":"BuildinFileManifest","BuildinFiles":[
        {"PackageName":"HomePage","FileName":"a.bundle","FileCRC32":"123"}]})");
    ResourcesManager::GetInstance().ClearResourecrs();
    EXPECT_FALSE(StreamingAssetsHelper::FileExists("HomePage", "a.bundle", "123")) << "not looked for again";
}

}  // namespace
