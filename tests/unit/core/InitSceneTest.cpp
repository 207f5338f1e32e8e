/*
 * Runs the app's first scene in a real runtime and follows it from the splash wait through the
 * fade to the hand-off to the login or home page. Boot loads the scene and then swaps in a
 * navigator that only records, so a test advances time with Frames and reads the moves. Login
 * state, update mode, preferences and the navigator are process-wide, so SetUp gives them starting
 * values, and a stored login must be written before Boot. The last test also renders each stage
 * and compares pixels.
 */
#include <gtest/gtest.h>

#include "account/LoginDataManager.h"
#include "core/GameStatic.h"
#include "core/InitScene.h"
#include "core/Navigation.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/app/SystemSettings.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Log.h"
#include "platform/object/Objects.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"
#include "unit/platform/backend/RenderTestSupport.h"

using namespace platform;

namespace {

class InitSceneTest : public ::testing::Test {
  protected:
    // The starting values differ from what the tests expect later: offline mode becomes host mode
    // and HomePage becomes LoginRegister. A pass therefore shows that the boot wrote them.
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        GameStatic::UpdateMode = UpdateMode::OfflinePlayMode;
        GameStatic::MainPackageName = "HomePage";
        GameStatic::IsLogin = false;
    }
    void TearDown() override {
        // The recorder captures the fixture, so it has to be unregistered before the fixture is
        // destroyed.
        Navigation::SetNavigator(nullptr);
        PlayerPrefs::SetStore(nullptr);
    }
    // The first scene registers its update driver; the moves are recorded in its place.
    void Boot(bool withNavigator = true) {
        // A failed ASSERT in here returns from Boot alone; the calling test carries on, with boot
        // possibly still null.
        ASSERT_TRUE(rt->scenes().LoadScene("InitScene"));
        Navigation::SetNavigator(nullptr);
        if (withNavigator)
            Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
                moves.emplace_back(package, path);
            });
        boot = FindObjectOfType<InitScene>();
        ASSERT_NE(boot, nullptr);
    }
    // At the default step 60 frames make one second. A larger dt imitates a stall.
    void Frames(int n, float dt = 1.0f / 60) {
        for (int i = 0; i < n; ++i)
            rt->Step(dt);
    }
    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(TERVANE_TEST_DATA_DIR);
    InitScene* boot = nullptr;
    // Package name first, scene path second, in the order the moves were made.
    std::vector<std::pair<std::string, std::string>> moves;
};

TEST_F(InitSceneTest, CreationSwitchesAnalyticsOffAndSetsHostMode) {
    // Switched on first, so that finding them off afterwards proves the boot did it.
    Analytics::enabled = true;
    PerformanceReporting::enabled = true;
    Boot();
    EXPECT_FALSE(Analytics::enabled);
    EXPECT_FALSE(Analytics::deviceStatsEnabled);
    EXPECT_FALSE(Analytics::initializeOnStartup);
    EXPECT_FALSE(PerformanceReporting::enabled);
    EXPECT_TRUE(StatusBar::visible);
    EXPECT_TRUE(StatusBar::drawnOverContent);
    EXPECT_EQ(GameStatic::UpdateMode, UpdateMode::HostPlayMode);
}

TEST_F(InitSceneTest, SplashWaitsOneSecondThenFadesAndHandsOffToTheLoginPage) {
    Boot();
    auto splash = boot->splashPanel;
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->gameObject()->activeSelf());
    // 59 frames are 0.983 s, just short of the one-second wait; the next frame completes it.
    Frames(59);
    EXPECT_FALSE(boot->_isPowerOn);
    Frames(1);
    EXPECT_TRUE(boot->_isPowerOn);
    // The fade has not yet taken anything off on the frame that ends the wait.
    EXPECT_FLOAT_EQ(splash->alpha, 1);
    // 29 frames of fade are 0.483 s and the splash is still up; two more reach 0.517 s, past the
    // half second at which it is hidden and the move is made.
    Frames(29);
    EXPECT_TRUE(moves.empty());
    EXPECT_TRUE(splash->gameObject()->activeSelf());
    Frames(2);
    EXPECT_FALSE(splash->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(splash->alpha, 0);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "LoginRegister");
    EXPECT_EQ(moves[0].second, MainDataManager::GetInstance().GetScenePath("LoginRegister"));
    EXPECT_EQ(GameStatic::MainPackageName, "LoginRegister");
    // Two further seconds must not produce a second move.
    Frames(120);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(InitSceneTest, StoredLoginChoosesTheHomePageAndALongFrameHandsOffOnce) {
    // Stored before Boot, because the login is read while the scene starts up.
    PlayerPrefs::SetString("MyUserInfoGameStatic", R"({"Uid":"7","Token":"tok","Phone":"13900000000"})");
    Boot();
    Frames(60);
    ASSERT_TRUE(boot->_isPowerOn);
    // A single step of 0.7 s is longer than the whole fade, so the end is overshot at once and
    // must still count as one finish.
    Frames(1, 0.7f);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "HomePage");
    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_phone, std::optional<std::string>("13900000000"));
    Frames(10, 0.7f);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(InitSceneTest, WithoutUpdateDriverTheAppStaysOnTheFirstScene) {
    // With no navigator the splash is still hidden and the next package still chosen; only the
    // scene change does not happen.
    Boot(false);
    Frames(120);
    EXPECT_EQ(rt->scenes().ActiveScene()->name(), "InitScene");
    EXPECT_FALSE(boot->splashPanel->gameObject()->activeSelf());
    EXPECT_EQ(GameStatic::MainPackageName, "LoginRegister");
}

TEST_F(InitSceneTest, WithoutItsSplashPanelTheFirstSceneStillHandsOffAndWarns) {
    Boot();
    // Destroy is deferred, so one frame has to pass before the panel's reference reads empty.
    Destroy(boot->splashPanel->gameObject());
    Frames(1);
    ASSERT_FALSE(boot->splashPanel);
    // Empties the log, so that only lines written from here on are searched for the warning.
    Log::TakeRecent();
    Frames(60);
    // With no splash to fade, the hand-off may come in the same frame as the end of the wait or in
    // the next, so either sign will do here.
    ASSERT_TRUE(boot->_isPowerOn || !moves.empty());
    Frames(1);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "LoginRegister");
    bool warned = false;
    // The warning is recognised by its level and by the Chinese word for splash screen, so
    // rewording the message can break this test.
    for (const LogLine& line : Log::TakeRecent())
        warned |= line.level == LogLevel::Warning && line.text.find("闪屏") != std::string::npos;
    EXPECT_TRUE(warned);
    Frames(60);
    EXPECT_EQ(moves.size(), 1u);
}

// A person sees one start: the brand picture is drawn from the first frame, stays put through the wait and
// the fade of the splash, and the loading panel the hand-off opens shows the same picture in the same place.
TEST_F(InitSceneTest, TheFirstFramesShowOneSteadyPictureUntilTheLoadingPanel) {
    Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
    HeadlessBackend screen(*rt, Screen::kDefaultWidth, Screen::kDefaultHeight,
                           TERVANE_TEST_DATA_DIR "/Fonts");
    ASSERT_TRUE(screen.ok());
    Boot(false);
    // Takes the place of the plain recorder: it also opens the loading panel, so that the last
    // comparison has one to look at.
    Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
        moves.emplace_back(package, path);
        if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->InitLoadSceneAsync();
    });
    // The logo, the name and the subtitle: screen x 75..675, y 402..872.
    auto picture = [&] {
        // Every third pixel both ways gives 157 rows of 200, or 31,400 samples. The order is
        // fixed, so equal indexes in two pictures mean the same spot on the screen.
        std::vector<rendertest::Rgba> pixels;
        for (int y = 402; y < 872; y += 3)
            for (int x = 75; x < 675; x += 3)
                pixels.push_back(rendertest::PixelAt(screen.surface(), x, y));
        return pixels;
    };
    Frames(1);
    const auto first = picture();
    int drawn = 0;
    // Counts samples that stand out from the pale background by more than the tolerance. Without
    // this floor a blank screen would pass the comparisons that follow, being equally blank each
    // time.
    for (const auto& p : first)
        drawn += !rendertest::Near(p, 0xf3, 0xf8, 0xfc, 8);
    EXPECT_GT(drawn, 1500) << "the first frame shows no logo";
    auto expectSame = [&](const char* when) {
        const auto now = picture();
        int differing = 0;
        for (size_t i = 0; i < now.size(); ++i)
            differing += !rendertest::Near(now[i], first[i].r, first[i].g, first[i].b, 6);
        EXPECT_EQ(differing, 0) << when;
    };
    // Frames run so far at each comparison: 31 in the wait, 61 as the fade begins, 76 halfway
    // through it, and 96 after the hand-off.
    Frames(30);
    expectSame("waiting");
    Frames(30);
    ASSERT_TRUE(boot->_isPowerOn);
    expectSame("fade begun");
    Frames(15);
    expectSame("fading");
    Frames(20);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_TRUE(HotUpdateCanvas::Instance);
    EXPECT_TRUE(HotUpdateCanvas::Instance->LoadSceneAsync->activeSelf());
    expectSame("loading panel");
}

}  // namespace
