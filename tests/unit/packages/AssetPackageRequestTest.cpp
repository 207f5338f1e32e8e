/*
 * Exercises the package update flow from request to finished scene, checking what the player sees
 * on the update canvas, which errors are logged and which scene ends up loaded. A test publishes
 * packages to a fake fetcher, calls the driver, then steps the runtime frame by frame until a
 * condition holds. Holding a URL freezes the flow at a chosen point; releasing it or changing its
 * answer steers the flow into success or failure. The driver, canvas, navigator and log are
 * reached through static state, so the fixture sets that state up for each test and clears what
 * would otherwise point at destroyed objects.
 */
#include "packages/AssetPackageRequest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StepUntil.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/Navigation.h"
#include "packages/AssetPackageMgr.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/app/Application.h"
#include "platform/assets/TextAsset.h"
#include "platform/base/Log.h"
#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"
#include "unit/packages/PublishedPackages.h"
#include "unit/platform/web/FakeFetcher.h"

using namespace platform;

namespace {

// The update driver of the first scene over the real package manager and package system, with a temporary
// cache, fetching from a fake fetcher. Each package is published with one archive that holds its scene
// (a root object "<package>Root") at the path the catalogue gives.
class UpdateDriverTest : public ::testing::Test {
  protected:
    // The package system has to be registered with the runtime and the manager before InitScene
    // loads, because that load brings the driver and canvas to life and they are picked up from
    // their static Instance right after it.
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        rt.AddService(packages);
        AssetPackageMgr::SetPackageSystem(&packages);
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        ASSERT_TRUE(AssetPackageRequest::Instance);
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        driver = AssetPackageRequest::Instance.Get();
        canvas = HotUpdateCanvas::Instance.Get();
        // These are statics that outlive a test, so they are set each time rather than relied on
        // from an earlier one.
        GameStatic::UpdateMode = UpdateMode::HostPlayMode;
        GameStatic::MainPackageName = "HomePage";
        for (const char* name : {"HomePage", "PlaneWars", "LoginRegister"})
            Publish(name);
        // Drops whatever was logged while setting up, so that a test's first Errors() call sees
        // its own lines.
        Log::TakeRecent();
    }
    // Runs before the fixture's members are destroyed, so the manager does not keep a pointer to a
    // package system that is about to go. The quit request is cleared too, since one test raises
    // it and another checks that it is not set.
    void TearDown() override {
        AssetPackageMgr::SetPackageSystem(nullptr);
        Navigation::SetNavigator(nullptr);
        Application::ResetQuit();
    }

    static std::string PathOf(const std::string& scene) {
        return MainDataManager::GetInstance().GetScenePath(scene);
    }
    static std::string Folder(const std::string& package) {
        return AssetPackageMgr::GetHostServerURL(HttpsConfig::ResourceUrl(), package);
    }
    static std::string VersionUrl(const std::string& package) {
        return Folder(package) + "/" + package + ".version";
    }
    // Puts the package on the main host; nothing is published to the fallback host. A second call
    // for the same package replaces what the host offers, which is how a test brings out a new
    // version or a broken scene. An empty sceneText stands for the default one-object scene.
    void Publish(const std::string& package, const std::string& version = "v3", std::string sceneText = {}) {
        std::string path = PathOf(package);
        // With no scene path there is nothing to pack, so the package goes out with a version but
        // no archives. That is still enough for tests that look no further than the version line.
        if (path.empty()) {
            test::Publish(fetcher, Folder(package), package, version, {});
            return;
        }
        if (sceneText.empty()) sceneText = R"({"objects":[{"name":")" + package + R"(Root"}]})";
        test::PublishedArchive scene = test::ZipArchive({{path, sceneText}});
        test::Publish(fetcher, Folder(package), package, version, {scene}, {{path, scene.name}});
    }
    // Brings the package into the cache beforehand, so the driver finds it up to date.
    void Cache(const std::string& package) {
        // Shared, because both the started flow and the waiting condition hold the flag. The
        // assertion below ends this helper but not the calling test.
        auto done = std::make_shared<bool>(false);
        rt.scheduler().Start(test::Track(AssetPackageMgr::UpdatePackage(package, nullptr), done), nullptr,
                             "cache");
        ASSERT_TRUE(::test::StepUntil(rt, [done] { return *done; }));
    }
    bool Until(const std::function<bool()>& done) { return ::test::StepUntil(rt, done); }
    void Frame() { rt.Step(::test::kFrameSeconds); }
    bool PanelShown() const { return canvas->LoadSceneAsync->activeSelf(); }
    bool DialogShown() const { return canvas->HotUpdateMessage->activeSelf(); }
    bool Loaded(const std::string& package) { return rt.scenes().GetSceneByName(package) != nullptr; }
    // Reading drains the log, lines of other levels included. A bare call therefore serves to
    // discard earlier output, and two calls in a row do not return the same errors.
    static std::vector<std::string> Errors() {
        std::vector<std::string> out;
        for (auto& line : Log::TakeRecent())
            if (line.level == LogLevel::Error) out.push_back(line.text);
        return out;
    }
    // A built-in asset that nothing holds: it is gone once the main package's unused assets are unloaded.
    // A built-in asset that nothing but the built-in assets' cache holds.
    std::weak_ptr<platform::Asset> LoadUnheldAsset() {
        // The local reference ends with this function, so the weak pointer returned does not keep
        // the asset alive and expires once the cache lets go of it.
        auto asset = rt.resources().LoadAsset("Pictures/Heads/Head3", typeid(Texture2D));
        EXPECT_NE(asset, nullptr);
        return asset;
    }

    // Declaration order matters here: members are destroyed in reverse, so the runtime goes first,
    // then the package system, then the fetcher it points to, and last the folder that holds its
    // cache.
    test::TempFolder dir{"driver"};
    test::FakeFetcher fetcher;
    // Retries at once: the spacing of retries is a test of its own.
    PackageSystem packages{
        {dir.path / "cache", dir.path / "builtin", &fetcher, {}, std::chrono::milliseconds(0)}};
    // NOTE: after the package system: the flows it ends hold downloaders of that system.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    AssetPackageRequest* driver = nullptr;
    HotUpdateCanvas* canvas = nullptr;
};

TEST_F(UpdateDriverTest, UpToDateHomePageShowsItsVersionThenReplacesTheSceneAndHidesThePanel) {
    Cache("HomePage");
    Errors();
    const auto unheld = LoadUnheldAsset();
    driver->UpdatePackage("HomePage", PathOf("HomePage"));
    EXPECT_TRUE(PanelShown());
    // Stops at the moment between the finished download and the shown scene, where the panel must
    // still be up with a full bar.
    ASSERT_TRUE(Until([&] { return canvas->TextSliderProgress->text == "正在解压资源中，请耐心等待！"; }));
    EXPECT_TRUE(PanelShown()) << "up until the scene is in";
    EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 1);

    ASSERT_TRUE(Until([&] { return !PanelShown(); }));
    EXPECT_TRUE(Loaded("HomePage"));
    EXPECT_EQ(rt.scenes().GetSceneByName("InitScene"), nullptr) << "loaded in place of the others";
    EXPECT_TRUE(unheld.expired()) << "then the unused assets are unloaded";
    EXPECT_FALSE(DialogShown());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(UpdateDriverTest, VersionLineShowsTheDisplayNameOfThePackageBeingUpdated) {
    struct Case {
        const char* package;
        const char* line;
    };
    // A package with no display name still gets a version line, with the name part left blank.
    Publish("Unlisted");
    for (const Case& c : std::vector<Case>{{"PlaneWars", "课程名称:飞机大战\n版本信息:v3"},
                                           {"LoginRegister", "课程名称:登录注册\n版本信息:v3"},
                                           {"Unlisted", "课程名称:\n版本信息:v3"}}) {
        // Each update starts while the one before may still be running, so the line has to follow
        // the newest request.
        driver->UpdatePackage(c.package, PathOf(c.package));
        EXPECT_TRUE(Until([&] { return canvas->TextSliderVersion->text == c.line; })) << c.package;
    }
}

TEST_F(UpdateDriverTest, DownloadProgressReachesTheStatusLineAndTheBar) {
    test::PublishedArchive a = test::RawArchive(std::string(1048576, 'a')),
                           b = test::RawArchive(std::string(1048576, 'b')),
                           c = test::RawArchive(std::string(1048576, 'c'));
    test::Publish(fetcher, Folder("PlaneWars"), "PlaneWars", "v3", {a, b, c});
    // The first archive arrives whole, the second stops halfway and the third does not start: 1 +
    // 0.5 + 0 of 3 MB gives 1.50MB/3.00MB, one finished file of three, and a bar at 0.5.
    fetcher.Hold(Folder("PlaneWars") + "/" + b.name, 1048576 / 2);
    fetcher.Hold(Folder("PlaneWars") + "/" + c.name);
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until(
        [&] { return canvas->TextSliderProgress->text == "正在下载第1/3个文件，总进度1.50MB/3.00MB"; }));
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 0.5f);

    // The last file turns out to be missing.
    fetcher.Answer(Folder("PlaneWars") + "/" + c.name, "", 404);
    // Both hosts answer 404, so turning to the fallback host cannot rescue the download.
    fetcher.Answer(AssetPackageMgr::GetHostServerURL(HttpsConfig::FallbackUrl(), "PlaneWars") + "/" + c.name,
                   "", 404);
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    EXPECT_TRUE(PanelShown()) << "stays up behind the dialog";
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FALSE(Loaded("PlaneWars"));
}

TEST_F(UpdateDriverTest, OnUpdateFinishLogsAnyErrorAndLoadsOnlyOnSuccess) {
    // The cached copy lets the last case load the scene although the version file on the host is
    // about to disappear.
    Cache("PlaneWars");
    fetcher.Answer(VersionUrl("PlaneWars"), "", 404);
    // A real failed update comes first, so the driver already has a package and scene path when
    // OnUpdateFinish is called directly below.
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    Log::TakeRecent();
    struct Case {
        bool result;
        std::optional<std::string> error;
        std::vector<std::string> logged;
        bool loads;
    };
    // An empty error text still logs the bare prefix, while no error at all logs nothing. The
    // successful case has to come last, because the scene it loads would make the earlier checks
    // for an unloaded scene fail.
    for (const Case& c : std::vector<Case>{
             {false, "下载服务器资源失败:disk full", {"OnUpdateFinish:下载服务器资源失败:disk full"}, false},
             {false, "", {"OnUpdateFinish:"}, false},
             {false, std::nullopt, {}, false},
             {true, std::nullopt, {}, true},
         }) {
        driver->OnUpdateFinish(c.result, c.error);
        if (c.loads) {
            EXPECT_TRUE(Until([&] { return Loaded("PlaneWars"); }));
        } else {
            // Gives a load started by mistake a few frames in which to show up.
            for (int i = 0; i < 5; ++i)
                Frame();
        }
        EXPECT_EQ(Errors(), c.logged);
        EXPECT_EQ(Loaded("PlaneWars"), c.loads);
    }
}

TEST_F(UpdateDriverTest, TheDialogsFirstButtonLogsTheFailureAndRetriesTheLoginPage) {
    fetcher.Answer(VersionUrl("PlaneWars"), "", 404);
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    // The main host is asked first and then the fallback, so the error that reaches the dialog
    // names the fallback's URL.
    const std::string versionError =
        AssetPackageMgr::GetHostServerURL(HttpsConfig::FallbackUrl(), "PlaneWars") +
        "/PlaneWars.version: HTTP status 404";
    EXPECT_EQ(canvas->TextHotUpdateContent->text, "服务器暂时无法提供课程内容，请稍后重试。");
    EXPECT_EQ(canvas->TextHotUpdateDetail->text, versionError);
    const auto unheld = LoadUnheldAsset();
    // The retry goes to the login page, not to the package that failed.
    canvas->OnClickOk();
    ASSERT_TRUE(Until([&] { return Loaded("LoginRegister") && !PanelShown(); }))
        << "the login page is updated and loaded";
    std::vector<std::string> errors = Errors();
    EXPECT_NE(
        std::find(errors.begin(), errors.end(), "OnUpdateFinish:无法获取服务器资源信息:" + versionError),
        errors.end());
    EXPECT_TRUE(unheld.expired()) << "then the main package's unused assets are unloaded";
    EXPECT_FALSE(Loaded("PlaneWars"));
}

TEST_F(UpdateDriverTest, ASceneThatDoesNotLoadShowsTheDialogAndKeepsThePreviousVersion) {
    Cache("PlaneWars");
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return Loaded("PlaneWars") && !PanelShown(); }));
    // The scene text breaks off in the middle of the JSON, so v4 downloads and unpacks normally
    // and fails only when the scene is loaded.
    Publish("PlaneWars", "v4", R"({"objects":[{"name":)");
    Errors();

    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, "场景加载失败");
    EXPECT_EQ(canvas->TextHotUpdateContent->text, "课程内容无法打开，请重新加载后再试。");
    // Copied now, because the button below starts another update and the logged line is compared
    // with this text afterwards.
    const std::string detail = canvas->TextHotUpdateDetail->text;
    EXPECT_NE(detail.find(PathOf("PlaneWars")), std::string::npos) << detail;
    EXPECT_LT(canvas->TextHotUpdateDetail->fontSize, canvas->TextHotUpdateContent->fontSize);
    EXPECT_EQ(canvas->TextHotUpdateTextOk->text, "重新加载");
    EXPECT_EQ(canvas->TextHotUpdateTextNo->text, "退出软件");
    ASSERT_NE(packages.TryGetPackage("PlaneWars"), nullptr);
    // Downloading v4 is not enough to make it the current version: both the saved and the active
    // manifest stay at v3 when its scene fails to load.
    EXPECT_EQ(packages.TryGetPackage("PlaneWars")->SavedManifestVersion(), "v3");
    EXPECT_EQ(packages.TryGetPackage("PlaneWars")->ActiveManifest()->version(), "v3");

    canvas->OnClickOk();
    ASSERT_TRUE(Until([&] { return Loaded("LoginRegister") && !PanelShown(); }));
    std::vector<std::string> errors = Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "OnUpdateFinish:场景加载失败:" + detail), errors.end());
    EXPECT_FALSE(Application::QuitRequested());

    // A later failure's dialog shows its own detail, none left from before; the second button quits.
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, "场景加载失败");
    canvas->OnClickNo();
    EXPECT_TRUE(Application::QuitRequested());
    // Switches to a different kind of failure, whose detail must replace the scene error shown
    // before.
    fetcher.Answer(VersionUrl("PlaneWars"), "", 404);
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    ASSERT_TRUE(Until([&] { return DialogShown(); }));
    EXPECT_EQ(canvas->TextHotUpdateDetail->text,
              AssetPackageMgr::GetHostServerURL(HttpsConfig::FallbackUrl(), "PlaneWars") +
                  "/PlaneWars.version: HTTP status 404");
}

TEST_F(UpdateDriverTest, TheLatestRequestWins) {
    Cache("HomePage");
    struct Case {
        const char* what;
        std::string lateVersion;  // empty: the late answer is a failure
    };
    for (const Case& c : std::vector<Case>{{"late success", "v9"}, {"late failure", ""}}) {
        SCOPED_TRACE(c.what);
        fetcher.Hold(VersionUrl("PlaneWars"));
        // The count carries over from the first round, so the wait below looks for a request
        // beyond it. Without that wait the second update could start before the first had asked
        // for anything, and there would be no late answer to test.
        const int asked = fetcher.Count(VersionUrl("PlaneWars"));
        driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
        ASSERT_TRUE(Until([&] { return fetcher.Count(VersionUrl("PlaneWars")) > asked; }));
        driver->UpdatePackage("HomePage", PathOf("HomePage"));
        // In the second round HomePage is still loaded from the first, so it is the hidden panel
        // that shows the new update has finished.
        ASSERT_TRUE(Until([&] { return Loaded("HomePage") && !PanelShown(); }));
        EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");

        // The first request's answer comes late: it reaches nothing.
        fetcher.Answer(VersionUrl("PlaneWars"), c.lateVersion, c.lateVersion.empty() ? 404 : 200);
        fetcher.Release(VersionUrl("PlaneWars"));
        ASSERT_TRUE(Until([&] { return fetcher.InFlight() == 0; }));
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(Loaded("PlaneWars"));
        // A flow still alive would react to v9 by asking for that version's manifest, and to the
        // 404 by raising the dialog; the checks cover both.
        EXPECT_EQ(fetcher.Count(Folder("PlaneWars") + "/PlaneWars_v9.manifest.json"), 0)
            << "no manifest asked by the stopped flow";
        EXPECT_FALSE(DialogShown());
        EXPECT_FALSE(PanelShown());
        EXPECT_EQ(canvas->TextSliderVersion->text, "课程名称:首页\n版本信息:v3");
    }
}

TEST_F(UpdateDriverTest, AnEarlierSceneLoadDoesNotHideTheNextUpdatesPanel) {
    Cache("HomePage");
    // Keeps the second update waiting for its version, so it cannot show or hide anything on its
    // own while the frames below pass.
    fetcher.Hold(VersionUrl("PlaneWars"));
    driver->UpdatePackage("HomePage", PathOf("HomePage"));
    // The home page's scene is in; hiding the panel would come in a later frame.
    ASSERT_TRUE(Until([&] { return Loaded("HomePage"); }));
    ASSERT_TRUE(PanelShown());
    driver->UpdatePackage("PlaneWars", PathOf("PlaneWars"));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_TRUE(PanelShown());
    // The status text left by the home page's update has been cleared, and the held update has not
    // yet written its own.
    EXPECT_EQ(canvas->TextSliderProgress->text, "");
}

TEST_F(UpdateDriverTest, EveryNavigationGoesThroughTheDriverWhileItLives) {
    ASSERT_TRUE(Navigation::HasNavigator());
    Navigation::Navigate("HomePage");
    EXPECT_TRUE(Until([&] { return Loaded("HomePage"); }));

    // Destroying the driver must also withdraw it as navigator, or later navigation would reach a
    // destroyed object.
    DestroyImmediate(driver->gameObject());
    EXPECT_FALSE(AssetPackageRequest::Instance);
    EXPECT_FALSE(Navigation::HasNavigator());
}

TEST_F(UpdateDriverTest, LoadingTheFirstSceneAgainKeepsTheFirstDriverRegistered) {
    ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
    // Reloading InitScene brings a second driver with it; a frame is stepped before counting so
    // that the duplicate has gone.
    Frame();
    EXPECT_EQ(AssetPackageRequest::Instance.Get(), driver);
    EXPECT_EQ(FindObjectsOfType<AssetPackageRequest>(true).size(), 1u);
    // The duplicate's removal must not take away the navigator, although destroying the registered
    // driver does.
    EXPECT_TRUE(Navigation::HasNavigator());
}

}  // namespace
