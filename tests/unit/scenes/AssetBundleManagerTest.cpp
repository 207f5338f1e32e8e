/*
 * Runs AssetBundleManager on real zip archives that the fixture builds in a temporary folder. The
 * manager keeps open archives under a key, which is the path for LoadFromFile or a chosen name for
 * AddAssetBundle, and assets are looked up through that key. Unknown keys and failed opens give
 * null or nullopt and an error line, which the tests read through Log::TakeRecent.
 * UnloadAssetBundle closes what is cached and empties the assets already handed out.
 */
#include "scenes/AssetBundleManager.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>

#include "platform/assets/TextAsset.h"
#include "platform/base/Log.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

class AssetBundleManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-bundles-" + std::to_string(getpid()));
        fs::create_directories(dir);
        // Both archives contain d.png with different contents, so the bytes tell which archive
        // answered.
        first = MakeArchive("first.ab", {{"a/b/c.png", "picture c"}, {"d.png", "picture d"}});
        second = MakeArchive("second.ab", {{"d.png", "other d"}});
        // Takes out lines logged earlier, so that a test does not mistake them for its own.
        Log::TakeRecent();
    }
    // The manager is destroyed after this, so archives may still be open when their files go,
    // which POSIX allows.
    void TearDown() override { fs::remove_all(dir); }

    std::string MakeArchive(const std::string& name,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string path = (dir / name).string();
        int error = 0;
        zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        EXPECT_NE(zip, nullptr);
        for (auto& [entry, content] : entries) {
            // libzip does not copy the buffer and reads it in zip_close, so `entries` must stay
            // alive until then. The final 0 keeps libzip from freeing it.
            zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
            EXPECT_GE(zip_file_add(zip, entry.c_str(), source, ZIP_FL_ENC_UTF_8), 0);
        }
        EXPECT_EQ(zip_close(zip), 0);
        return path;
    }
    static bool LoggedError(const std::string& text) {
        // Takes the recent lines even when none match, so one call can check for just one message.
        for (auto& line : Log::TakeRecent())
            if (line.level == LogLevel::Error && line.text == text) return true;
        return false;
    }

    fs::path dir;
    std::string first, second;
    AssetBundleManager bundles;
};

TEST_F(AssetBundleManagerTest, FileIsCachedByPathAndListsBareAssetNamesInOrder) {
    ASSERT_TRUE(bundles.LoadFromFile(first));
    EXPECT_TRUE(bundles.ContainsKeyAB(first));
    EXPECT_EQ(bundles.GetAssetBundleAllFileNames(first), (std::vector<std::string>{"c.png", "d.png"}));
    // The list drops folders, but an asset can still be asked for by its full path. The content is
    // not a real picture, so loading it must not depend on decoding.
    auto picture = bundles.GetAssetBundleFileNames<Texture2D>(first, "a/b/c.png");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->bytes(), "picture c");
}

TEST_F(AssetBundleManagerTest, UnknownNameLogsThePlatformAndGivesNull) {
    EXPECT_EQ(bundles.GetAssetBundleAllFileNames("pics"), std::nullopt);
    EXPECT_TRUE(LoggedError("加载AB资源出错，检查是Android平台吗，加载包名:pics"));
    // A second kind of lookup has to log the message again for itself.
    EXPECT_EQ(bundles.SingLoadAB<Texture2D>("pics"), nullptr);
    EXPECT_TRUE(LoggedError("加载AB资源出错，检查是Android平台吗，加载包名:pics"));
    EXPECT_EQ(bundles.GetAssetBundleFileNames<Texture2D>("pics", "d.png"), nullptr);
}

TEST_F(AssetBundleManagerTest, FailedOpenIsLoggedAndNotCached) {
    std::string missing = (dir / "missing.ab").string();
    EXPECT_EQ(bundles.LoadFromFile(missing), nullptr);
    EXPECT_FALSE(bundles.ContainsKeyAB(missing));
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Error &&
                  line.text.starts_with("加载AB资源出错，检查是Android平台吗，加载路径；" + missing +
                                        "，错误日志：");
    EXPECT_TRUE(logged);
}

TEST_F(AssetBundleManagerTest, OpeningTheSamePathTwiceKeepsTheFirstArchiveCached) {
    auto opened = bundles.LoadFromFile(first);
    // The file is fine, but its path is already cached: the second open gives null and leaves the
    // first archive in use.
    EXPECT_EQ(bundles.LoadFromFile(first), nullptr);
    EXPECT_TRUE(bundles.ContainsKeyAB(first));
    EXPECT_EQ(bundles.GetAssetBundleFileNames<Texture2D>(first, "d.png")->bytes(), "picture d");
    bundles.UnloadAssetBundle();
    EXPECT_FALSE(opened->IsLoaded());
}

TEST_F(AssetBundleManagerTest, AddedNameKeepsItsFirstArchive) {
    std::shared_ptr<AssetBundle> a = AssetBundle::LoadFromFile(first, nullptr);
    std::shared_ptr<AssetBundle> b = AssetBundle::LoadFromFile(second, nullptr);
    bundles.AddAssetBundle("d", a);
    bundles.AddAssetBundle("d", b);
    // "d" is the key of the archive here, and the asset returned is d.png of the first one; the
    // second would give "other d".
    EXPECT_EQ(bundles.SingLoadAB<Texture2D>("d")->bytes(), "picture d");
    bundles.AddAssetBundle("none", nullptr);
    EXPECT_FALSE(bundles.ContainsKeyAB("none"));
    bundles.UnloadAssetBundle();
    EXPECT_FALSE(a->IsLoaded());
    EXPECT_TRUE(b->IsLoaded());  // never cached, so never unloaded here
}

TEST_F(AssetBundleManagerTest, UnloadClosesEveryArchiveAndEmptiesItsAssets) {
    bundles.UnloadAssetBundle();  // nothing cached: nothing happens
    ASSERT_TRUE(bundles.LoadFromFile(first));
    ASSERT_TRUE(bundles.LoadFromFile(second));
    auto picture = bundles.GetAssetBundleFileNames<Texture2D>(first, "d.png");
    bundles.UnloadAssetBundle();
    EXPECT_FALSE(bundles.ContainsKeyAB(first));
    EXPECT_FALSE(bundles.ContainsKeyAB(second));
    // The caller's pointer stays valid after the unload, but the bytes behind it are gone.
    EXPECT_TRUE(picture->bytes().empty());
}

}  // namespace
