// The back key on every scene of the catalogue, as the app has it: the first scene's persistent canvas
// stays, the scene is loaded from its published package over it, and presses of the back key close the
// panels of the scene and of the canvas, newest first, before they bring up the quit question.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "CaseNames.h"
#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/device/ObjectSetActive.h"
#include "home/GameTip.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/input/Input.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toggle.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// A scene, and a button of it that opens one of its panels through the scene's handler once the page or
// tab that holds the button is shown.
struct PanelCase {
    std::string name;
    std::string tab;
    std::string opener;
    std::string panel;
};
void PrintTo(const PanelCase& c, std::ostream* os) {
    *os << c.name;
}

const char* const kScenes[] = {"LoginRegister", "HomePage",  "SharpnessTraining",  "TextSelect",
                               "TextLine",      "PlaneWars", "StrabismusSelfTest", "HyperopiaTest"};
// The training and test scenes, which carry the training-time reminder.
const char* const kTrainings[] = {"SharpnessTraining", "TextSelect",         "TextLine",
                                  "PlaneWars",         "StrabismusSelfTest", "HyperopiaTest"};
const PanelCase kPanels[] = {
    {"LoginRegister", "Canvas/LoginRegister/TabAccount",
     "Canvas/LoginRegister/AccountPanel/ButtonSetPassword", "Canvas/LoginPassword"},
    {"HomePage", "Canvas/BottomBar/ToggleUser", "Canvas/Pages/HomeUser/ButtonReport", "Canvas/ReportDialog"},
    {"HyperopiaTest", "", "Canvas/ConfigPanel/ButtonHistory", "Canvas/HistoryPanel"},
};

class OnScene {
  protected:
    void Open(const std::string& scene) {
        PlayerPrefs::SetStore(nullptr);
        GameStatic::TrainTime = 0;
        Navigation::SetNavigator([](const std::string&, const std::string&) {});
        rt.AddFrameHook(FramePhase::Poll, [this] {
            Input::BeginFrame();
            if (std::exchange(backPressed, false)) Input::FeedBackKey();
        });
        ASSERT_TRUE(rt.scenes().LoadScene("InitScene"));
        rt.Step(kFrame);
        ASSERT_TRUE(HotUpdateCanvas::Instance);
        canvas = HotUpdateCanvas::Instance.Get();
        ASSERT_NE(published.Load(rt, scene), nullptr);
        rt.Step(kFrame);
        ASSERT_TRUE(HotUpdateCanvas::Instance) << "the canvas survives the scene change";
        // The home page greets with its daily pop-up, which the back key would close first.
        if (GameObject* popup = rt.scenes().FindByPath("Canvas/PopupToday"); popup && popup->activeSelf()) {
            Press("Canvas/PopupToday/Body/ButtonClose");
            rt.Step(kFrame);
        }
    }
    void Close() {
        Navigation::SetNavigator({});
        PlayerPrefs::SetStore(nullptr);
        GameStatic::TrainTime = 0;
        Input::Reset();
    }

    void Back() {
        backPressed = true;
        rt.Step(kFrame);
    }
    GameObject* Object(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // A tap on a button, or on a toggle, which switches it on.
    void Press(const std::string& path) {
        GameObject* o = Object(path);
        ASSERT_NE(o, nullptr);
        if (auto* toggle = o->GetComponent<Toggle>()) {
            toggle->SetIsOn(true);
            return;
        }
        ASSERT_NE(o->GetComponent<Button>(), nullptr) << path;
        ASSERT_TRUE(o->GetComponent<Button>()->IsInteractable()) << path;
        o->GetComponent<Button>()->Press();
    }
    static bool Shown(const Ref<GameObject>& panel) { return panel && panel->activeInHierarchy(); }
    bool QuitShown() const { return Shown(canvas->QuitApp); }

    static constexpr float kFrame = 1.0f / 60;
    Runtime rt{TERVANE_TEST_DATA_DIR};
    gamestest::PublishedScene published;
    HotUpdateCanvas* canvas = nullptr;
    bool backPressed = false;
};

class BackKeyTest : public OnScene, public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override { Open(GetParam()); }
    void TearDown() override { Close(); }
};
class BackKeyPanelTest : public OnScene, public ::testing::TestWithParam<PanelCase> {
  protected:
    void SetUp() override { Open(GetParam().name); }
    void TearDown() override { Close(); }
};
class BackKeyWarmTipTest : public BackKeyTest {};

TEST_P(BackKeyTest, WithNothingOpenBackAsksWhetherToQuitAndBackAgainAnswersNo) {
    ASSERT_FALSE(QuitShown());
    Back();
    EXPECT_TRUE(QuitShown());
    Back();
    EXPECT_FALSE(QuitShown());
}

TEST_P(BackKeyTest, TheCanvasNoticeAndSettingsCloseNewestFirstBeforeTheQuitQuestion) {
    canvas->OpenLoginExpired();
    canvas->InitSystemSetting();
    ASSERT_TRUE(Shown(canvas->LoginExpired));
    ASSERT_TRUE(Shown(canvas->SystemSettings));

    Back();
    EXPECT_FALSE(Shown(canvas->SystemSettings));
    EXPECT_TRUE(Shown(canvas->LoginExpired));
    Back();
    EXPECT_FALSE(Shown(canvas->LoginExpired));
    EXPECT_FALSE(QuitShown());
    Back();
    EXPECT_TRUE(QuitShown());

    // Closed by its own button, the settings panel leaves nothing behind that would swallow a press.
    Back();
    canvas->InitSystemSetting();
    canvas->InitSystemSetting();
    ASSERT_FALSE(Shown(canvas->SystemSettings));
    Back();
    EXPECT_TRUE(QuitShown());
}

TEST_P(BackKeyPanelTest, TheScenesPanelsJoinTheSameStack) {
    const PanelCase& c = GetParam();
    GameObject* panel = Object(c.panel);
    ASSERT_NE(panel, nullptr);
    if (!c.tab.empty()) {
        Press(c.tab);
        rt.Step(kFrame);
    }
    Press(c.opener);
    ASSERT_TRUE(panel->activeInHierarchy());
    canvas->InitSystemSetting();

    Back();
    EXPECT_FALSE(Shown(canvas->SystemSettings)) << "the newest panel closes first";
    EXPECT_TRUE(panel->activeInHierarchy());
    Back();
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(QuitShown());
    Back();
    EXPECT_TRUE(QuitShown());
}

TEST_P(BackKeyWarmTipTest, TheWarmTipClosesLikeItsButtonAndCountsAgain) {
    auto* tip = FindObjectOfType<GameTip>();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(tip->WarmTip);
    tip->_trainTime = 0.1f;
    for (int i = 0; i < 30 && !tip->WarmTip->activeSelf(); ++i)
        rt.Step(kFrame);
    ASSERT_TRUE(tip->WarmTip->activeSelf());

    Back();
    EXPECT_FALSE(tip->WarmTip->activeSelf());
    EXPECT_FALSE(QuitShown());
    rt.Step(kFrame);
    EXPECT_TRUE(tip->_running) << "the count starts again";
    EXPECT_LT(tip->_timer, 0.1f);
}

INSTANTIATE_TEST_SUITE_P(EveryScene, BackKeyTest, ::testing::ValuesIn(kScenes), test::ByText{});
INSTANTIATE_TEST_SUITE_P(ScenesWithPanels, BackKeyPanelTest, ::testing::ValuesIn(kPanels), test::ByName{});
INSTANTIATE_TEST_SUITE_P(Trainings, BackKeyWarmTipTest, ::testing::ValuesIn(kTrainings), test::ByText{});

}  // namespace
