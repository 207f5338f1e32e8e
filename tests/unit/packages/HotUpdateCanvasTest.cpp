/*
 * Drives the progress screen of the first scene the way a user would: it shows panels, presses
 * their buttons and looks at what changed. The fixture loads InitScene in a real runtime, then
 * puts a recording navigator in place, so a button that would start an update only adds a package
 * and a path to `moves`. Answers to the failure dialog go to `answers` through OnComplete. Quit
 * requests, login state, preferences and the screen size are global, so TearDown resets what the
 * tests may leave behind.
 */
#include "packages/HotUpdateCanvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <utility>
#include <vector>

#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/device/SystemSettings.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "scenes/MainDataManager.h"

using namespace platform;

namespace {

class HotUpdateCanvasTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        // Recorded in place of the update driver that the first scene registers.
        Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
            moves.emplace_back(package, path);
        });
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        canvas = HotUpdateCanvas::Instance.Get();
        Log::TakeRecent();
    }
    void TearDown() override {
        // The recording lambda holds `this`, so it must be removed before the fixture is
        // destroyed.
        Navigation::SetNavigator(nullptr);
        PlayerPrefs::SetStore(nullptr);
        Application::ResetQuit();
        Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
    }

    // A press on a button of the progress screen, as the user makes it.
    void Press(const std::string& path) {
        GameObject* object = canvas->gameObject()->Find(path);
        ASSERT_NE(object, nullptr) << path;
        ASSERT_NE(object->GetComponent<Button>(), nullptr) << path;
        object->GetComponent<Button>()->Press();
    }
    // False for an unset reference, and false when the panel is active itself but a parent is not.
    static bool Shown(const Ref<GameObject>& panel) { return panel && panel->activeInHierarchy(); }
    // Needs the same level and the whole text, not just a part of it.
    static bool Logged(LogLevel level, const std::string& text) {
        for (auto& line : Log::TakeRecent())
            if (line.level == level && line.text == text) return true;
        return false;
    }
    // The failure dialog as the package manager shows it, with an answer handler that records.
    void ShowFailure() {
        // Has to come first, since it empties both texts and sets the slider back to 0.
        canvas->InitLoadSceneAsync();
        canvas->SetSliderVersion("课程名称:飞机大战\n版本信息:v3");
        canvas->SetSliderProgress("下载a.bundle失败：timeout");
        canvas->SetSliderProgress(0.4f);
        canvas->Show("下载服务器资源失败", "timeout", "重新加载", "退出软件");
        canvas->OnComplete = [this](HotUpdateCanvas::EventId id) { answers.push_back(id); };
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    // Not owned: the object belongs to the runtime's scenes.
    HotUpdateCanvas* canvas = nullptr;
    std::vector<std::pair<std::string, std::string>> moves;
    std::vector<HotUpdateCanvas::EventId> answers;
};

TEST_F(HotUpdateCanvasTest, FirstSceneSetsEveryReferenceAndStartsWithOnlyTheOverlayUp) {
    auto& c = *canvas;
    EXPECT_TRUE(c.LoadSceneAsync);
    EXPECT_TRUE(c.SliderProgress);
    EXPECT_TRUE(c.TextSliderProgress);
    EXPECT_TRUE(c.TextSliderVersion);
    EXPECT_TRUE(c.ImageBeiAn);
    ASSERT_TRUE(c.SpriteBeiAn);
    EXPECT_FALSE(c.SpriteBeiAn->bytes().empty());
    EXPECT_EQ(c.ImageBeiAn->sprite, c.SpriteBeiAn) << "the notice shows from the first frame";
    EXPECT_TRUE(c.HotUpdateMessage);
    EXPECT_TRUE(c.TextHotUpdateTitle);
    EXPECT_TRUE(c.TextHotUpdateContent);
    EXPECT_TRUE(c.TextHotUpdateTextOk);
    EXPECT_TRUE(c.TextHotUpdateTextNo);
    EXPECT_TRUE(c.LoginExpired);
    EXPECT_TRUE(c.QuitApp);
    ASSERT_TRUE(c.SystemSettings);
    ASSERT_NE(c.SystemSettings->GetComponent<SystemSettings>(), nullptr);
    EXPECT_TRUE(c.SystemSettings->GetComponent<SystemSettings>()->Window);
    EXPECT_TRUE(c.SystemSettings->GetComponent<SystemSettings>()->FullScreen);

    for (auto* panel :
         {&c.LoadSceneAsync, &c.HotUpdateMessage, &c.LoginExpired, &c.QuitApp, &c.SystemSettings})
        EXPECT_FALSE(Shown(*panel)) << (*panel)->name();
    // Living in the scene that is kept across loads is what lets the screen survive a change of
    // scene.
    EXPECT_EQ(c.gameObject()->scene(), rt.scenes().DontDestroyOnLoadScene());
    EXPECT_FALSE(c.OnComplete);
}

TEST_F(HotUpdateCanvasTest, LoadingPanelFollowsTheUpdateAndARetryStartsClean) {
    ShowFailure();
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Shown(canvas->LoadSceneAsync));
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 0.4f);
    GameObject* fill = canvas->SliderProgress->gameObject()->Find("Fill Area/Fill");
    ASSERT_NE(fill, nullptr);
    // The fill's right anchor is the fraction of the bar that is covered, so 0.4 progress puts it
    // at 0.4. Each check of it comes after a frame has been stepped.
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0.4f);

    // Stands for a retry: the texts and the 0.4 of the failed attempt must be gone while the panel
    // stays up.
    canvas->InitLoadSceneAsync();
    rt.Step(1.0f / 60);
    EXPECT_TRUE(Shown(canvas->LoadSceneAsync));
    EXPECT_EQ(canvas->TextSliderProgress->text, "");
    EXPECT_EQ(canvas->TextSliderVersion->text, "");
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 0);
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 0);

    // NaN equals nothing, not even itself, so if it were stored in the slider the next check would
    // fail.
    canvas->SetSliderProgress(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(canvas->SliderProgress->value, 0);
    canvas->SetSliderProgress(1.0f);
    rt.Step(1.0f / 60);
    EXPECT_FLOAT_EQ(fill->GetComponent<RectTransform>()->anchorMax.x, 1);
    canvas->CloseLoadSceneAsync();
    EXPECT_FALSE(Shown(canvas->LoadSceneAsync));
}

// The failed download belongs to a course, yet the reload must go to LoginRegister. The expected
// path comes from MainDataManager, so the test does not repeat it.
TEST_F(HotUpdateCanvasTest, ReloadAnswersOkLogsAndUpdatesTheLoginPageWhicheverPackageFailed) {
    ShowFailure();
    EXPECT_TRUE(Shown(canvas->HotUpdateMessage));
    EXPECT_EQ(canvas->TextHotUpdateTitle->text, "下载服务器资源失败");
    EXPECT_EQ(canvas->TextHotUpdateContent->text, "timeout");

    Press("HotUpdateMessage/Ok");
    EXPECT_EQ(answers, std::vector<HotUpdateCanvas::EventId>{HotUpdateCanvas::EventId::Ok});
    // The log line is the label that Show was given for the button, followed by a fixed ending.
    EXPECT_TRUE(Logged(LogLevel::Error, "重新加载:点击处理"));
    EXPECT_FALSE(Shown(canvas->HotUpdateMessage));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "LoginRegister");
    EXPECT_EQ(moves[0].second, MainDataManager::GetInstance().GetScenePath("LoginRegister"));
    EXPECT_FALSE(Application::QuitRequested());

    // The button is hidden with its dialog, so a second tap cannot answer twice.
    Press("HotUpdateMessage/Ok");
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(HotUpdateCanvasTest, QuitAnswersNoLogsItsLabelAndQuits) {
    ShowFailure();
    Press("HotUpdateMessage/No");
    EXPECT_EQ(answers, std::vector<HotUpdateCanvas::EventId>{HotUpdateCanvas::EventId::No});
    EXPECT_TRUE(Logged(LogLevel::Error, "退出软件:点击处理"));
    EXPECT_FALSE(Shown(canvas->HotUpdateMessage));
    // Only a request flag is set, so the test process goes on; TearDown clears it for the next
    // test.
    EXPECT_TRUE(Application::QuitRequested());
    EXPECT_TRUE(moves.empty());
}

TEST_F(HotUpdateCanvasTest, ADialogButtonWithoutAnswerHandlerStillDoesItsOwnPart) {
    // Calls Show directly instead of ShowFailure, so OnComplete is still unset, as the first test
    // establishes. The button must still close the dialog and start the reload.
    canvas->Show("无法获取服务器资源", "", "重新加载", "退出软件");
    Press("HotUpdateMessage/Ok");
    EXPECT_FALSE(Shown(canvas->HotUpdateMessage));
    EXPECT_EQ(moves.size(), 1u);
}

TEST_F(HotUpdateCanvasTest, LoginExpiredTwiceEndsTheSessionOnce) {
    // Sets up both halves of a session, the stored user record and the flag in memory, because
    // both must be gone afterwards.
    PlayerPrefs::SetString("MyUserInfoGameStatic", R"({"Uid":"7","Token":"tok","Phone":"13900000000"})");
    GameStatic::IsLogin = true;
    // Two requests failing together can each report the expired login. The panel opens twice and
    // its button is pressed twice, and still there must be a single move to the login page.
    canvas->OpenLoginExpired();
    canvas->OpenLoginExpired();
    EXPECT_TRUE(Shown(canvas->LoginExpired));

    Press("LoginExpired/Ok");
    Press("LoginExpired/Ok");
    EXPECT_FALSE(Shown(canvas->LoginExpired));
    EXPECT_FALSE(GameStatic::IsLogin);
    EXPECT_FALSE(PlayerPrefs::HasKey("MyUserInfoGameStatic"));
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].first, "LoginRegister");
}

TEST_F(HotUpdateCanvasTest, SettingsButtonOpensTheWindowSettingsAndItsButtonsWork) {
    canvas->InitLoadSceneAsync();
    Press("LoadSceneAsync/ButtonSetting");
    EXPECT_TRUE(Shown(canvas->SystemSettings));
    auto* settings = canvas->SystemSettings->GetComponent<SystemSettings>();
    // The full-screen button is offered only while the window is not full screen already.
    EXPECT_EQ(settings->FullScreen->gameObject()->activeSelf(), !Screen::fullScreen());
    Press("SystemSettings/Close");
    EXPECT_FALSE(Shown(canvas->SystemSettings));

    // Opens the panel again through the canvas itself, since Close has just hidden it.
    canvas->InitSystemSetting();
    Press("SystemSettings/Quit");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(HotUpdateCanvasTest, QuitPanelButtonsQuitOrCloseIt) {
    // The panel is opened by hand because the test is only about its buttons. Cancel goes first,
    // as the quit flag would stay set after Quit.
    canvas->QuitApp->SetActive(true);
    Press("QuitApp/Cancel");
    EXPECT_FALSE(Shown(canvas->QuitApp));
    EXPECT_FALSE(Application::QuitRequested());

    canvas->QuitApp->SetActive(true);
    Press("QuitApp/Quit");
    EXPECT_TRUE(Application::QuitRequested());
}

TEST_F(HotUpdateCanvasTest, LoadingTheFirstSceneAgainKeepsTheFirstScreenAndItsState) {
    canvas->InitLoadSceneAsync();
    canvas->SetSliderProgress("正在下载第1/3个文件，总进度1.50MB/3.00MB");
    // The scene brings its own HotUpdateCanvas, so the second one has to give way to the one
    // already kept, without disturbing its texts or its open panel.
    ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
    rt.Step(1.0f / 60);

    EXPECT_EQ(HotUpdateCanvas::Instance.Get(), canvas);
    EXPECT_EQ(FindObjectsOfType<HotUpdateCanvas>(true).size(), 1u);
    EXPECT_EQ(canvas->TextSliderProgress->text, "正在下载第1/3个文件，总进度1.50MB/3.00MB");
    EXPECT_TRUE(Shown(canvas->LoadSceneAsync));
    EXPECT_EQ(rt.scenes().ActiveScene()->FindRoot("HotUpdateCanvas"), nullptr);
    // Finding the new InitScene root proves that the scene really was loaded, so the missing
    // canvas root above is not due to a load that did nothing.
    EXPECT_NE(rt.scenes().ActiveScene()->FindRoot("InitScene"), nullptr);
}

}  // namespace
