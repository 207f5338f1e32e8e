#include "packages/AssetPackageRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "packages/AssetPackageMgr.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"
#include "unit/packages/FakePackageSystem.h"

using namespace platform;

namespace {

class UpdateDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        ASSERT_TRUE(AssetPackageRequest::Instance);
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        driver = AssetPackageRequest::Instance.Get();
        canvas = HotUpdateCanvas::Instance.Get();
        GameStatic::UpdateMode = UpdateMode::HostPlayMode;
        GameStatic::MainPackageName = "HomePage";
        AssetPackageMgr::SetPackageSystem(fake);
        home = fake->Add("HomePage");
        plane = fake->Add("PlaneWars");
        Log::TakeRecent();
    }
    void TearDown() override {
        AssetPackageMgr::SetPackageSystem(nullptr);
        Navigation::SetNavigator(nullptr);
        Application::ResetQuit();
    }

    static std::string PathOf(const std::string& scene) {
        return MainDataManager::GetInstance().GetScenePath(scene);
    }
    void Frame() { rt.Step(1.0f / 60); }
    bool PanelShown() const { return canvas->LoadSceneAsync->activeSelf(); }
    bool DialogShown() const { return canvas->HotUpdateMessage->activeSelf(); }
    static bool Loaded(const FakePackage& p) {
        return std::any_of(p.calls.begin(), p.calls.end(), [](auto& c) { return c.rfind("load ", 0) == 0; });
    }
    static std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (auto& line : Log::TakeRecent())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    AssetPackageRequest* driver = nullptr;
    HotUpdateCanvas* canvas = nullptr;
    std::shared_ptr<FakePackageSystem> fake = std::make_shared<FakePackageSystem>();
    std::shared_ptr<FakePackage> home;
    std::shared_ptr<FakePackage> plane;
};

TEST_F(UpdateDriverTest, UpToDateHomePageShowsItsVersionThenReplacesTheSceneAndHidesThePanel) {
    home->holdLoad.emplace();
    driver->UpdatePackage("HomePage", PathOf("HomePage"));
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");
    EXPECT_EQ(canvas->TextSliderProgress->text, "正在解压资源中，请耐心等待！");
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 1);
    EXPECT_EQ(home->calls.back(), "load " + PathOf("HomePage") + " single");

    home->holdLoad->Complete({true, ""});
    Frame();
    EXPECT_FALSE(PanelShown());
    EXPECT_EQ(home->calls.back(), "unload");
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UpdateDriverTest, VersionLineShowsTheDisplayNameOfThePackageBeingUpdated) {
    struct Case {
        const char* package;
        const char* line;
    };
    for (const Case& c : std::vector<Case>{{"PlaneWars", "课程名称:飞机大战\n版本信息:v3"},
                                           {"LoginRegister", "课程名称:登录注册\n版本信息:v3"},
                                           {"Unlisted", "课程名称:\n版本信息:v3"}}) {
        fake->Add(c.package)->holdLoad.emplace();
        driver->UpdatePackage(c.package, PathOf(c.package));
        EXPECT_EQ(canvas->TextSliderVersion->text, c.line);
    }
}

TEST_F(UpdateDriverTest, DownloadProgressReachesTheStatusLineAndTheBar) {
    plane->holdLoad.emplace();
    plane->totalCount = 3;
    plane->totalBytes = 3 * 1048576;
    plane->reports = {{1, 3 * 1048576 / 2}};
    plane->downloadResult = {false, "net down"};
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    EXPECT_EQ(canvas->TextSliderProgress->text, "正在下载第1/3个文件，总进度1.50MB/3.00MB");
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 0.5f);
    EXPECT_TRUE(DialogShown());
    EXPECT_TRUE(PanelShown()) << "stays up behind the dialog";
    EXPECT_FALSE(Loaded(*plane));
}

TEST_F(UpdateDriverTest, OnUpdateFinishLogsAnyErrorAndLoadsOnlyOnSuccess) {
    plane->version = {false, "", "offline"};
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(DialogShown());
    Log::TakeRecent();
    struct Case {
        bool result;
        std::optional<std::string> error;
        std::vector<std::string> logged;
        bool loads;
    };
    for (const Case& c : std::vector<Case>{
             {false, "下载服务器资源失败:disk full", {"OnUpdateFinish:下载服务器资源失败:disk full"}, false},
             {false, "", {"OnUpdateFinish:"}, false},
             {false, std::nullopt, {}, false},
             {true, std::nullopt, {}, true},
         }) {
        plane->calls.clear();
        driver->OnUpdateFinish(c.result, c.error);
        EXPECT_EQ(Errors(), c.logged);
        EXPECT_EQ(Loaded(*plane), c.loads);
    }
}

TEST_F(UpdateDriverTest, TheDialogsFirstButtonLogsTheFailureAndRetriesTheLoginPage) {
    plane->version = {false, "", "offline"};
    auto login = fake->Add("LoginRegister");
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    canvas->OnClickOk();
    Frame();
    std::vector<std::string> errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "OnUpdateFinish:无法获取服务器资源信息:offline"),
              errors.end());
    EXPECT_TRUE(Loaded(*login)) << "the login page was updated and loaded";
    EXPECT_EQ(home->calls.back(), "unload") << "then the main package's unused assets";
    EXPECT_FALSE(Loaded(*plane));
}

TEST_F(UpdateDriverTest, TheLatestRequestWins) {
    struct Case {
        platform::VersionResult lateVersion;
    };
    for (const Case& c : std::vector<Case>{{{true, "v9", ""}}, {{false, "", "late failure"}}}) {
        plane->calls.clear();
        home->calls.clear();
        plane->holdVersion.emplace();
        driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
        driver->UpdatePackage("HomePage", PathOf("HomePage"));
        Frame();
        EXPECT_FALSE(PanelShown());
        EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");

        // The first request's answer comes late: it reaches nothing.
        plane->holdVersion->Complete(c.lateVersion);
        for (int i = 0; i < 3; ++i)
            Frame();
        EXPECT_FALSE(Loaded(*plane));
        EXPECT_EQ(plane->calls.back(), "version 1 60") << "no manifest asked by the stopped flow";
        EXPECT_FALSE(DialogShown());
        EXPECT_FALSE(PanelShown());
        EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");
        plane->holdVersion.reset();
    }
}

TEST_F(UpdateDriverTest, AnEarlierSceneLoadDoesNotHideTheNextUpdatesPanel) {
    home->holdLoad.emplace();
    plane->holdVersion.emplace();
    driver->UpdatePackage("HomePage", PathOf("HomePage"));
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    home->holdLoad->Complete({true, ""});
    Frame();
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(canvas->TextSliderProgress->text, "");
}

TEST_F(UpdateDriverTest, EveryNavigationGoesThroughTheDriverWhileItLives) {
    ASSERT_TRUE(Navigation::HasNavigator());
    home->holdLoad.emplace();
    Navigation::Navigate("HomePage");
    EXPECT_TRUE(Loaded(*home));

    DestroyImmediate(driver->gameObject());
    EXPECT_FALSE(AssetPackageRequest::Instance);
    EXPECT_FALSE(Navigation::HasNavigator());
}

TEST_F(UpdateDriverTest, LoadingTheFirstSceneAgainKeepsTheFirstDriverRegistered) {
    ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
    Frame();
    EXPECT_EQ(AssetPackageRequest::Instance.Get(), driver);
    EXPECT_EQ(FindObjectsOfType<AssetPackageRequest>(true).size(), 1u);
    EXPECT_TRUE(Navigation::HasNavigator());
}

}  // namespace
