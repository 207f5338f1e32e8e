#include "packages/AssetPackageMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "packages/FileStreamDecryption.h"
#include "packages/GameQueryServices.h"
#include "packages/HotUpdateCanvas.h"
#include "packages/RemoteServices.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "unit/packages/FakePackageSystem.h"

using namespace platform;

namespace {

constexpr int64_t MB = 1048576;

class RecordingUpdater : public IUpdater {
  public:
    void OnMessage(const std::string& msg) override { calls.push_back("message " + msg); }
    void OnProgress(float progress) override {
        calls.push_back("progress");
        progresses.push_back(progress);
    }
    void OnVersion(const std::string& ver) override { calls.push_back("version " + ver); }
    void OnUpdateFinish(bool result, const std::optional<std::string>& error) override {
        calls.push_back(std::string("finish ") + (result ? "true" : "false") + (error ? " " + *error : ""));
    }
    std::vector<std::string> calls;
    std::vector<float> progresses;
};

const std::string kUnpacking = "message 正在解压资源中，请耐心等待！";

class AssetPackageMgrTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        canvas = HotUpdateCanvas::Instance.Get();
        Navigation::SetNavigator(nullptr);
        GameStatic::UpdateMode = UpdateMode::HostPlayMode;
        GameStatic::MainPackageName = "HomePage";
        AssetPackageMgr::SetPackageSystem(fake);
        package = fake->Add("PlaneWars");
        Log::TakeRecent();
    }
    void TearDown() override {
        AssetPackageMgr::SetPackageSystem(nullptr);
        Navigation::SetNavigator(nullptr);
        Application::ResetQuit();
        GameStatic::MainPackageName = "HomePage";
    }

    // Runs one update to its end (the fake never waits unless told to).
    void Update(const std::string& name = "PlaneWars", IUpdater* to = nullptr) {
        rt.scheduler().Start(AssetPackageMgr::UpdatePackage(name, to ? to : &updater), nullptr, "test");
        rt.Step(1.0f / 60);
    }
    bool DialogShown() const { return canvas->HotUpdateMessage->activeSelf(); }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    HotUpdateCanvas* canvas = nullptr;
    std::shared_ptr<FakePackageSystem> fake = std::make_shared<FakePackageSystem>();
    std::shared_ptr<FakePackage> package;
    RecordingUpdater updater;
};

TEST_F(AssetPackageMgrTest, NothingToDownloadGoesStraightToTheFinishingStep) {
    Update();
    EXPECT_EQ(package->calls, (std::vector<std::string>{"init-host", "version 1 60", "manifest v3 1 60",
                                                        "downloader 10 3 60"}));
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"version v3", "progress", kUnpacking, "finish true"}));
    EXPECT_EQ(updater.progresses, std::vector<float>{1.0f});
    EXPECT_FALSE(DialogShown());
}

TEST_F(AssetPackageMgrTest, ProgressReportsShowTheStatusLineAndTheBar) {
    package->totalCount = 3;
    package->totalBytes = 3 * MB;
    package->reports = {{1, 3 * MB / 2}};
    Update();
    EXPECT_EQ(updater.calls,
              (std::vector<std::string>{"version v3", "message 发现3个资源有更新，总计需要下载 3.00MB",
                                        "message 正在下载第1/3个文件，总进度1.50MB/3.00MB", "progress",
                                        "progress", kUnpacking, "finish true"}));
    EXPECT_EQ(updater.progresses, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(AssetPackageMgrTest, ProgressIsRoundedToTwoDecimalsWithTiesToEven) {
    struct Case {
        int64_t done;
        int64_t total;
        float shown;
    };
    for (const Case& c : std::vector<Case>{{1, 8, 0.12f},
                                           {3, 8, 0.38f},
                                           {5, 8, 0.62f},
                                           {7, 8, 0.88f},
                                           {1, 3, 0.33f},
                                           {2, 3, 0.67f},
                                           {8, 8, 1.0f}}) {
        RecordingUpdater u;
        package->totalCount = 1;
        package->totalBytes = c.total;
        package->reports = {{0, c.done}};
        Update("PlaneWars", &u);
        ASSERT_EQ(u.progresses.size(), 2u);
        EXPECT_FLOAT_EQ(u.progresses[0], c.shown) << c.done << "/" << c.total;
    }
}

TEST_F(AssetPackageMgrTest, AFailedFileShowsItsLineAndTheDownloadGoesOn) {
    package->totalCount = 2;
    package->totalBytes = 2048;
    package->fileErrors = {{"a.bundle", "timeout"}};
    Update();
    EXPECT_EQ(updater.calls[2], "message 下载a.bundle失败：timeout");
    EXPECT_EQ(updater.calls.back(), "finish true");
}

TEST_F(AssetPackageMgrTest, VersionOrManifestFailureShowsTheDialogWithItsOwnError) {
    struct Case {
        VersionResult version;
        OperationResult manifest;
        std::string shown;
        bool versionReported;
    };
    for (const Case& c : std::vector<Case>{
             {{true, "v3", ""}, {false, "manifest 404"}, "manifest 404", true},
             {{false, "", "version timeout"}, {true, ""}, "version timeout", false},
             {{true, "v3", "ignored"}, {false, ""}, "ignored", true},
             {{false, "", ""}, {true, ""}, "", false},
         }) {
        RecordingUpdater u;
        package->version = c.version;
        package->manifest = c.manifest;
        package->calls.clear();
        Update("PlaneWars", &u);
        ASSERT_TRUE(DialogShown()) << c.shown;
        EXPECT_EQ(canvas->TextHotUpdateTitle->text, "无法获取服务器资源");
        EXPECT_EQ(canvas->TextHotUpdateContent->text, c.shown);
        EXPECT_EQ(canvas->TextHotUpdateTextOk->text, "重新加载");
        EXPECT_EQ(canvas->TextHotUpdateTextNo->text, "退出软件");
        EXPECT_EQ(u.calls,
                  c.versionReported ? std::vector<std::string>{"version v3"} : std::vector<std::string>{});
        EXPECT_EQ(std::count_if(package->calls.begin(), package->calls.end(),
                                [](const std::string& call) { return call.rfind("manifest", 0) == 0; }),
                  c.version.ok ? 1 : 0)
            << "no manifest asked after a failed version";

        ASSERT_TRUE(canvas->OnComplete);
        canvas->OnComplete(HotUpdateCanvas::EventId::Ok);
        EXPECT_EQ(u.calls.back(), "finish false 无法获取服务器资源信息:" + c.shown);
        EXPECT_FALSE(Application::QuitRequested());
        canvas->HotUpdateMessage->SetActive(false);
    }
}

TEST_F(AssetPackageMgrTest, DownloadFailureShowsItsDialogAndItsSecondButtonQuits) {
    package->totalCount = 1;
    package->totalBytes = 10;
    package->downloadResult = {false, "disk full"};
    Update();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, "下载服务器资源失败");
    EXPECT_EQ(canvas->TextHotUpdateContent->text, "disk full");
    EXPECT_NE(updater.calls.back().rfind("finish", 0), 0u) << "nothing finished yet";

    canvas->OnComplete(HotUpdateCanvas::EventId::No);
    EXPECT_TRUE(Application::QuitRequested());
    canvas->OnComplete(HotUpdateCanvas::EventId::Ok);
    EXPECT_EQ(updater.calls.back(), "finish false 下载服务器资源失败:disk full");
}

TEST_F(AssetPackageMgrTest, SetUpCreatesInitialisesOnceAndLogsTheAddresses) {
    GameStatic::MainPackageName = "HomePage";
    Update("HomePage");
    auto home = fake->Add("HomePage");
    EXPECT_EQ(fake->created, std::vector<std::string>{"HomePage"});
    EXPECT_EQ(fake->defaultPackage, "HomePage");
    ASSERT_TRUE(home->host);
    ASSERT_TRUE(home->host->remoteServices && home->host->buildinQueryServices &&
                home->host->decryptionServices);
    std::string main = AssetPackageMgr::GetHostServerURL(HttpsConfig::ResourceUrl(), "HomePage");
    std::string fallback = AssetPackageMgr::GetHostServerURL(HttpsConfig::FallbackUrl(), "HomePage");
    EXPECT_EQ(home->host->remoteServices->GetRemoteMainURL("a.bundle"), main + "/a.bundle");
    EXPECT_EQ(home->host->remoteServices->GetRemoteFallbackURL("a.bundle"), fallback + "/a.bundle");
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged |= line.level == LogLevel::Info &&
                  line.text == "平台Android\n主要地址:" + main + "\n备用地址:" + fallback;
    EXPECT_TRUE(logged);

    Update("HomePage");
    EXPECT_EQ(std::count(home->calls.begin(), home->calls.end(), "init-host"), 1);
    EXPECT_EQ(std::count(home->calls.begin(), home->calls.end(), "version 1 60"), 2)
        << "asked again each time";

    // Not the main package: not made the default. A failed initialisation is tried again.
    package->initializeSucceeds = false;
    Update();
    Update();
    EXPECT_EQ(fake->defaultPackage, "HomePage");
    EXPECT_EQ(std::count(package->calls.begin(), package->calls.end(), "init-host"), 2);
}

TEST_F(AssetPackageMgrTest, OfflineModeSetsUpWithoutServicesAndOnlyFinishes) {
    GameStatic::UpdateMode = UpdateMode::OfflinePlayMode;
    Update();
    EXPECT_EQ(package->calls, std::vector<std::string>{"init-offline"});
    EXPECT_EQ(updater.calls, (std::vector<std::string>{"progress", kUnpacking, "finish true"}));
    EXPECT_TRUE(Log::TakeRecent().empty()) << "no addresses in the other modes";
}

TEST_F(AssetPackageMgrTest, NullUpdaterIsSkipped) {
    package->totalCount = 1;
    package->totalBytes = 4;
    package->reports = {{1, 4}};
    package->fileErrors = {{"a.bundle", "x"}};
    rt.scheduler().Start(AssetPackageMgr::UpdatePackage("PlaneWars", nullptr), nullptr, "test");
    EXPECT_EQ(package->calls.back(), "begin");
}

TEST_F(AssetPackageMgrTest, SceneLoadsFromTheNamedPackageThenUnloadsTheMainPackage) {
    auto home = fake->Add("HomePage");
    rt.scheduler().Start(AssetPackageMgr::LoadSceneAsync("Assets/x.scene.json", false, "PlaneWars"), nullptr,
                         "t");
    EXPECT_EQ(package->calls, std::vector<std::string>{"load Assets/x.scene.json single"});
    EXPECT_EQ(home->calls, std::vector<std::string>{"unload"});
    rt.scheduler().Start(AssetPackageMgr::LoadSceneAsync("Assets/y.scene.json", true), nullptr, "t");
    EXPECT_EQ(home->calls,
              (std::vector<std::string>{"unload", "load Assets/y.scene.json additive", "unload"}));

    AssetPackageMgr::ClearPackageSandbox("PlaneWars");
    EXPECT_EQ(package->calls.back(), "clear");
    // Packages that do not exist: nothing happens.
    AssetPackageMgr::RemoveUnusedAssets("Nope");
    AssetPackageMgr::ClearPackageSandbox("Nope");
    rt.scheduler().Start(AssetPackageMgr::LoadSceneAsync("Assets/z.scene.json", false, "Nope"), nullptr, "t");
    EXPECT_EQ(home->calls.size(), 3u);
}

TEST(AssetPackageServicesTest, FolderUrlGetsTheSuffixOnceAndRemoteFilesLieUnderIt) {
    const std::string suffix = "/Tervane/Android/" + CommonTools::GetVersion() + "/PlaneWars";
    struct Case {
        std::string base;
        std::string folder;
    };
    for (const Case& c : std::vector<Case>{
             {"http://cdn.example", "http://cdn.example" + suffix},
             {"http://cdn.example" + suffix, "http://cdn.example" + suffix},
             {"http://cdn.example" + suffix + "/x", "http://cdn.example" + suffix + "/x" + suffix},
             {"", suffix}})
        EXPECT_EQ(AssetPackageMgr::GetHostServerURL(c.base, "PlaneWars"), c.folder) << c.base;

    RemoteServices remote("http://a/P", "http://b/P");
    EXPECT_EQ(remote.GetRemoteMainURL("f.bundle"), "http://a/P/f.bundle");
    EXPECT_EQ(remote.GetRemoteFallbackURL("f.bundle"), "http://b/P/f.bundle");
    EXPECT_EQ(FileStreamDecryption::GetManagedReadBufferSize(), 1024u);
}

}  // namespace
