// The strabismus self-test as published: the scene loads from its package's archive and is run by stepping
// the frame loop and pressing its buttons and toggles.
#include "eyetests/strabismus/SSGameManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/Navigation.h"
#include "eyetests/strabismus/SSData.h"
#include "platform/audio/AudioEngine.h"
#include "platform/base/Log.h"
#include "platform/reflect/JsonUtility.h"
#include "platform/ui/RectTransform.h"
#include "unit/games/PublishedScene.h"

using namespace platform;

namespace {

// Sixty steps make one simulated second, which is why the tests multiply seconds by 60 to get
// frames.
constexpr float kFrame = 1.0f / 60;
constexpr const char* kDirectionTest = "Canvas/PanelDirectionTest";
constexpr const char* kLevelTest = "Canvas/PanelLevelTest";
constexpr const char* kResult = "Canvas/PanelLevelResult";

// Drives the real scene through its buttons. The readings live in SSData, which outlives a scene,
// so they are cleared before and after each test.
class SSGameManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SSData::Clear();
        Log::TakeRecent();
        // Replaces real navigation with a list of the requested packages.
        Navigation::SetNavigator(
            [this](const std::string& package, const std::string&) { moves.push_back(package); });
    }
    void TearDown() override {
        // The navigator holds a pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        Navigation::SetNavigator({});
        SSData::Clear();
    }

    // Calling it again loads the scene anew and points gm at the manager found then. It returns
    // void, as ASSERT macros require; helpers that return a value use EXPECT instead.
    void Load() {
        ASSERT_NE(scene.Load(rt, "StrabismusSelfTest"), nullptr);
        rt.Step(kFrame);
        gm = FindObjectOfType<SSGameManager>();
        ASSERT_NE(gm, nullptr);
    }
    // A missing object fails the test here. Shown() is the quiet counterpart for objects that may
    // not be there.
    GameObject* Find(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    // Refuses to press a button the player could not see. It does not look at whether the button
    // is enabled; Usable() asks that.
    void Press(const std::string& path) {
        GameObject* o = Find(path);
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(o->activeInHierarchy()) << path;
        o->GetComponent<Button>()->Press();
    }
    bool Usable(const std::string& path) { return Find(path)->GetComponent<Button>()->IsInteractable(); }
    // A tap on an answer toggle.
    void Pick(const std::string& path) {
        GameObject* o = Find(path);
        ASSERT_TRUE(o && o->activeInHierarchy()) << path;
        o->GetComponent<Toggle>()->SetIsOn(true);
    }
    // Reports a missing object as not shown without failing, so it can be polled in a loop.
    bool Shown(const std::string& path) {
        GameObject* o = rt.scenes().FindByPath(path);
        return o && o->activeInHierarchy();
    }
    std::string TextOf(const std::string& path) { return Find(path)->GetComponent<Text>()->text; }
    // Tests before it steps, so a panel that is already open gives 0. If the panel does not open,
    // the result equals limit, and a caller that ignores it fails at the following Pick().
    int StepsUntilShown(const std::string& path, int limit) {
        int frames = 0;
        while (!Shown(path) && frames < limit) {
            rt.Step(kFrame);
            ++frames;
        }
        return frames;
    }
    // In seconds. Both runs wait for this clip, so the expected times are built on its real
    // length.
    double ReadyLength() { return AudioEngine::ClipLength(gm->GetSoundClip("SS_请做好准备")); }

    // Runs an eye's direction phase (with short steps) and picks `hour`.
    void Direction(int eye, int hour) {
        // Thirteen pictures at 0.1 s take 1.3 s after the clip, well inside the limit of 20
        // simulated seconds.
        gm->EveryDirectionTime = 0.1f;
        // Eye 0 is the left and 1 the right. The button is on the main panel, which closes once
        // used, so this helper serves only the first eye of a test.
        Press(eye == 0 ? "Canvas/PanelDirectionMain/ButtonLeftEye"
                       : "Canvas/PanelDirectionMain/ButtonRightEye");
        Press("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart");
        StepsUntilShown(kDirectionTest, 20 * 60);
        Pick(std::string(kDirectionTest) + "/Hours/Hour" + std::to_string(hour));
    }
    // Needs the level start panel to be open, so the direction phase must have been finished with
    // its button first.
    void Level(int number) {
        gm->EveryLevelTime = 0.1f;
        Press("Canvas/PanelLevelGame/EyelLevel/ButtonStart");
        StepsUntilShown(kLevelTest, 20 * 60);
        Pick(std::string(kLevelTest) + "/Numbers/Number" + std::to_string(number));
    }
    // Empties the log as it reads, so a second call returns only what was written since.
    std::vector<std::string> Warnings() {
        std::vector<std::string> out;
        for (auto& line : Log::TakeRecent())
            if (line.level == LogLevel::Warning) out.push_back(line.text);
        return out;
    }
    Rect Board() {
        return Find("Canvas/PanelLevelGame/LevelGame")->GetComponent<RectTransform>()->GetCanvasRect();
    }
    Vector2 TogglePoint(size_t j) { return SSGameManager::WorldPoint(*gm->LevelToggles[j]->gameObject()); }

    // Members are destroyed in reverse order: declared first, the runtime outlives the scene that
    // was loaded into it.
    Runtime rt{TERVANE_TEST_DATA_DIR};
    gamestest::PublishedScene scene;
    SSGameManager* gm = nullptr;
    std::vector<std::string> moves;
};

TEST(SSLabels, DirectionAndDegreeTables) {
    struct Direction {
        int eye, hour;
        const char* label;
    };
    // The two eyes mirror each other: on the right half of the clock the left eye gives 外斜 and the
    // right eye 内斜, and on the left half they swap. Hours 6 and 12 are vertical for both; -1, 0
    // and 13 are no hour.
    for (Direction c : {Direction{0, 1, "外斜"},
                        {0, 3, "外斜"},
                        {0, 5, "外斜"},
                        {1, 1, "内斜"},
                        {1, 3, "内斜"},
                        {1, 5, "内斜"},
                        {0, 6, "垂直斜视"},
                        {1, 6, "垂直斜视"},
                        {0, 12, "垂直斜视"},
                        {1, 12, "垂直斜视"},
                        {0, 7, "内斜"},
                        {0, 11, "内斜"},
                        {1, 7, "外斜"},
                        {1, 9, "外斜"},
                        {1, 11, "外斜"},
                        {0, -1, "--"},
                        {1, -1, "--"},
                        {0, 0, "--"},
                        {1, 13, "--"}}) {
        SCOPED_TRACE("eye " + std::to_string(c.eye) + " hour " + std::to_string(c.hour));
        EXPECT_EQ(SSGameManager::DirectionLabel(c.eye, c.hour), c.label);
    }
    const char* inward[] = {"重度+", "重度", "重度-", "中度+", "中度", "中度-",
                            "轻度+", "轻度", "轻度-", "微小+", "微小", "微小-"};
    // The same degrees as inward in reverse order, so n for one direction matches 13 - n for the
    // other: 中度 is number 5 inward and number 8 outward.
    const char* outward[] = {"微小-", "微小", "微小+", "轻度-", "轻度", "轻度+",
                             "中度-", "中度", "中度+", "重度-", "重度", "重度+"};
    for (int num = 1; num <= 12; ++num) {
        SCOPED_TRACE(num);
        EXPECT_EQ(SSGameManager::LevelDirectionResult("内斜", num), inward[num - 1]);
        EXPECT_EQ(SSGameManager::LevelDirectionResult("外斜", num), outward[num - 1]);
        // A vertical or unknown direction has no degree, whatever number was picked.
        EXPECT_EQ(SSGameManager::LevelDirectionResult("垂直斜视", num), "--");
        EXPECT_EQ(SSGameManager::LevelDirectionResult("--", num), "--");
    }
    // 0 and 13 lie just outside the range, and -1 is the value of a number not yet picked.
    for (int num : {-1, 0, 13})
        for (const char* eye : {"内斜", "外斜"})
            EXPECT_EQ(SSGameManager::LevelDirectionResult(eye, num), "--") << num;
}

TEST(SSLabels, ResultJsonKeepsTheKeysInOrderAndEveryValueAsText) {
    // The fields are filled by position: hour, number, direction and degree of the right eye, then
    // the same for the left. The -1 and "--" values are those of an eye that was not measured.
    SSConfig config{"3", "5", "内斜", "中度", "-1", "-1", "--", "--"};
    EXPECT_EQ(JsonUtility::ToJson(config),
              R"({"RightEyeTime":"3","RightEyeButton":"5","RightEyDirection":"内斜","RightEyeDegree":"中度",)"
              R"("LeftEyeTime":"-1","LeftEyeButton":"-1","LeftEyDirection":"--","LeftEyeDegree":"--"})");
}

// The board spans the canvas from its left edge; the line points are checked against values worked out by
// hand for the 750 x 750 board at y 397 to 1147 with 52 x 52 toggles.
TEST_F(SSGameManagerTest, TheLinesCrossTheRealBoardAtTheHandComputedPoints) {
    Load();
    // The hand-computed points hold only for this rectangle, so its position and size are checked
    // first; if the scene's layout changes, the failure shows up here.
    Rect board = Board();
    ASSERT_FLOAT_EQ(board.x, 0);
    ASSERT_FLOAT_EQ(board.width, 750);
    ASSERT_FLOAT_EQ(board.y, 397);
    ASSERT_FLOAT_EQ(board.height, 750);
    struct Case {
        int hour;
        Vector2 first, last;  // toggle 0 and toggle 12
        Vector2 step;         // from one toggle to the next
    };
    // Centres stay half a toggle, 26, from the edges, so a full line runs from 26 to 724: 698
    // units in 12 steps, about 58.17 each.
    const float s = 698.0f / 12;  // (750 - 52) / 12
    // Each pair holds opposite hours: the same line walked from its other end. Hour 1 goes from a
    // fifth of the width, 150, to four fifths, 600, so x grows by 450 / 12 = 37.5 per toggle while
    // y climbs the full height.
    for (Case c :
         {Case{1, {150, 423}, {600, 1121}, {37.5f, s}}, Case{7, {600, 1121}, {150, 423}, {-37.5f, -s}},
          Case{3, {26, 772}, {724, 772}, {s, 0}}, Case{9, {724, 772}, {26, 772}, {-s, 0}},
          Case{6, {375, 1121}, {375, 423}, {0, -s}}, Case{12, {375, 423}, {375, 1121}, {0, s}}}) {
        SCOPED_TRACE("hour " + std::to_string(c.hour));
        // The hour must be set before the panel opens, because opening it places the toggles from
        // this eye's hour.
        SSData::EyeLeftTime = c.hour;
        gm->OpenPanelLevelGame(0);
        for (size_t j = 0; j < 13; ++j) {
            Vector2 p = TogglePoint(j);
            EXPECT_NEAR(p.x, c.first.x + c.step.x * j, 1e-3) << j;
            EXPECT_NEAR(p.y, c.first.y + c.step.y * j, 1e-3) << j;
        }
        EXPECT_NEAR(TogglePoint(12).x, c.last.x, 1e-3);
        EXPECT_NEAR(TogglePoint(12).y, c.last.y, 1e-3);
    }
    // The builders themselves, in float arithmetic, for the shallow and steep diagonals.
    auto line = gm->Pos_8_2_Pos(false);
    // With false this line starts low on the left and rises to the right, the way hour 2 points.
    ASSERT_EQ(line.size(), 13u);
    EXPECT_FLOAT_EQ(line[0].x, 26);
    EXPECT_FLOAT_EQ(line[0].y, 547);  // 750 / 5 + 397
    // Four fifths of the height: 750 * 4 / 5 + 397 = 997.
    EXPECT_FLOAT_EQ(line[12].y, 997);
    // With true it starts at the bottom right and climbs to the left, the way hour 11 points.
    line = gm->Pos_11_5_Pos(true);
    EXPECT_FLOAT_EQ(line[0].x, 600);
    EXPECT_FLOAT_EQ(line[0].y, 423);
    EXPECT_FLOAT_EQ(line[12].y, 1121);
    // Hours outside 1 to 12 give no points at all.
    EXPECT_TRUE(gm->TimeOrNum(0).empty());
    EXPECT_TRUE(gm->TimeOrNum(13).empty());
}

TEST_F(SSGameManagerTest, ForEveryHourTheThirteenTogglesLieOnTheBoardAndTheLastPointsThatWay) {
    Load();
    Rect board = Board();
    Vector2 centre{board.x + board.width / 2, board.y + board.height / 2};
    for (int hour = 1; hour <= 12; ++hour) {
        SCOPED_TRACE("hour " + std::to_string(hour));
        // The right eye this time, so the placing is checked through the other eye's hour too.
        SSData::EyeRightTime = hour;
        gm->OpenPanelLevelGame(1);
        for (size_t j = 0; j < 13; ++j) {
            Vector2 p = TogglePoint(j);
            // Strict comparisons: a centre lying exactly on the board's edge counts as outside.
            EXPECT_TRUE(p.x > board.x && p.x < board.xMax() && p.y > board.y && p.y < board.yMax())
                << j << " at " << p.x << ", " << p.y;
        }
        Vector2 d = TogglePoint(12) - centre;
        // With x passed first, atan2 measures clockwise from straight up, as a clock does: a point
        // directly to the right, (349, 0), gives 90.
        double clockwiseFromTwelve = std::atan2(d.x, d.y) * 180 / M_PI;
        double wanted = hour * 30.0;
        // Brings the difference into -180 to 180, so that 0 and 360 count as the same direction.
        // For hour 12, 0 - 360 + 720 + 180 = 540, the remainder by 360 is 180, and taking 180 off
        // leaves 0.
        double off = std::fmod(clockwiseFromTwelve - wanted + 720 + 180, 360) - 180;
        // The slanted lines end at fifths of the board, not at exact clock angles. Hour 1 ends at
        // (225, 349) from the centre, about 32.8 degrees instead of 30.
        EXPECT_LT(std::fabs(off), 10) << clockwiseFromTwelve;
        // Rules out a last toggle near the middle, which could still have the right angle. The
        // straight lines end 349 from the centre.
        EXPECT_GT(std::hypot(d.x, d.y), 300) << "at the end of the line";
    }
    // An hour outside the clock leaves the toggles where they are.
    Vector2 before = TogglePoint(5);
    SSData::EyeRightTime = -1;
    gm->OpenPanelLevelGame(1);
    EXPECT_EQ(TogglePoint(5), before);
}

TEST_F(SSGameManagerTest, TheDirectionRunHoldsTheClipThenEachPictureForItsTime) {
    Load();
    const double ready = ReadyLength();
    ASSERT_GT(ready, 1.0);
    ASSERT_EQ(gm->TimeMangerList.size(), 13u);
    Press("Canvas/PanelDirectionMain/ButtonLeftEye");
    EXPECT_FALSE(Shown("Canvas/PanelDirectionMain"));
    EXPECT_TRUE(Shown("Canvas/PanelDirectionGame/PanelEyeDirection/ImgDirectionL"));
    EXPECT_FALSE(Shown("Canvas/PanelDirectionGame/PanelEyeDirection/ImgDirectionR"));
    Press("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart");
    EXPECT_FALSE(Shown("Canvas/PanelDirectionGame/PanelEyeDirection"));
    EXPECT_TRUE(Shown("Canvas/PanelDirectionGame/PanelTime"));
    // The frame at which each picture was first seen; -1 means not yet.
    std::vector<int> shownFrom(13, -1);
    int frames = 0;
    for (; !Shown(kDirectionTest) && frames < 90 * 60; ++frames) {
        // Sampled before the step, so frame 0 is the state straight after the button press.
        for (size_t i = 0; i < 13; ++i)
            if (shownFrom[i] < 0 && gm->TimeManger->sprite == gm->TimeMangerList[i]) shownFrom[i] = frames;
        rt.Step(kFrame);
    }
    // The first picture is up while the clip plays and then for its own 5 s, so picture 1 follows
    // at ready + 5 and picture i at ready + 5 * i.
    EXPECT_EQ(shownFrom[0], 0);
    for (int i = 1; i < 13; ++i)
        EXPECT_NEAR(shownFrom[i], (ready + 5.0 * i) * 60, 2) << "picture " << i;
    // Thirteen pictures of 5 s make 65 s after the clip. The two frames of tolerance absorb
    // rounding to whole frames.
    EXPECT_NEAR(frames, (ready + 65) * 60, 2);
    EXPECT_EQ(TextOf(std::string(kDirectionTest) + "/TextDirectionSelect"),
              "请选择<color=orange>左眼</color>坚持5秒困难的时间点");
}

TEST_F(SSGameManagerTest, TheLevelRunHasOneQuietStepMoreAndLightsTheLineInOrder) {
    Load();
    // The level phase needs an eye with an hour, so a direction is picked first.
    Direction(0, 3);
    Press(std::string(kDirectionTest) + "/BtnDirectionTestOver");
    EXPECT_TRUE(Shown("Canvas/PanelLevelGame/EyelLevel"));
    EXPECT_FALSE(Shown("Canvas/PanelLevelGame/LevelGame"));
    const double ready = ReadyLength();
    Press("Canvas/PanelLevelGame/EyelLevel/ButtonStart");
    EXPECT_TRUE(Shown("Canvas/PanelLevelGame/LevelGame"));
    EXPECT_FLOAT_EQ(gm->LevelGame->transform()->localScale.x, 0.95f);
    // The first frame at which each toggle was seen on; -1 means not yet.
    std::vector<int> onFrom(13, -1);
    int frames = 0;
    for (; !Shown(kLevelTest) && frames < 95 * 60; ++frames) {
        for (size_t i = 0; i < 13; ++i)
            if (onFrom[i] < 0 && gm->LevelToggles[i]->isOn) onFrom[i] = frames;
        rt.Step(kFrame);
    }
    EXPECT_EQ(onFrom[0], 0);
    // Toggle 0 is lit from the start and the extra step comes before toggle 1, which lights at
    // ready + 10, where the direction run shows its picture 1 at ready + 5.
    for (int i = 1; i < 13; ++i)
        EXPECT_NEAR(onFrom[i], (ready + 5.0 + 5.0 * i) * 60, 2) << "toggle " << i;
    // Fourteen steps of 5 s make 70 s, against 65 s for the direction run.
    EXPECT_NEAR(frames, (ready + 70) * 60, 2);
    EXPECT_FALSE(Shown("Canvas/PanelLevelGame"));
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/TextLevelSelect"),
              "请选择<color=orange>左眼</color>坚持5秒困难的数字");
}

TEST_F(SSGameManagerTest, TheFinishButtonsWaitForAPickAndAnEyeWithoutAnHourCannotBeLevelled) {
    Load();
    Direction(0, 3);
    // Direction() picked already; a fresh answer panel for the other eye starts unpicked again.
    EXPECT_TRUE(Usable(std::string(kDirectionTest) + "/BtnDirectionTestOver"));
    EXPECT_EQ(SSData::EyeLeftTime, 3);
    std::string label = std::string(kDirectionTest) + "/ButtonLeftEye/Label";
    EXPECT_EQ(TextOf(label), "重新检测");
    Color black = Find(label)->GetComponent<Text>()->color;
    EXPECT_EQ(black.r + black.g + black.b, 0);
    EXPECT_EQ(black.a, 1);
    EXPECT_EQ(TextOf(std::string(kDirectionTest) + "/TextDireactionLeftEyeTime"), "方向3点");

    // The second eye is started from the answer panel, and the steps are written out because
    // Direction() would press a button on the closed main panel.
    Press(std::string(kDirectionTest) + "/ButtonRightEye");
    gm->EveryDirectionTime = 0.1f;
    Press("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart");
    StepsUntilShown(kDirectionTest, 20 * 60);
    EXPECT_FALSE(Usable(std::string(kDirectionTest) + "/BtnDirectionTestOver"));
    // Hour 3 was switched on for the left eye. It must be off again, or the right eye would seem
    // to have an answer already.
    EXPECT_FALSE(Find(std::string(kDirectionTest) + "/Hours/Hour3")->GetComponent<Toggle>()->isOn);
    Pick(std::string(kDirectionTest) + "/Hours/Hour3");  // the same hour as the left eye can be picked
    EXPECT_EQ(SSData::EyeRightTime, 3);
    EXPECT_EQ(SSData::EyeLeftTime, 3);

    // Back to one eye: the right eye's hour is dropped by a fresh scene.
    SSData::EyeRightTime = -1;
    Press(std::string(kDirectionTest) + "/BtnDirectionTestOver");
    // The level phase goes to the eye that has an hour.
    EXPECT_EQ(gm->_eyeLevel, 0) << "the left eye has an hour";
    gm->EveryLevelTime = 0.1f;
    Press("Canvas/PanelLevelGame/EyelLevel/ButtonStart");
    StepsUntilShown(kLevelTest, 20 * 60);
    EXPECT_FALSE(Usable(std::string(kLevelTest) + "/BtnLevelTest"));
    // An eye without an hour cannot be switched to: its button is disabled and its label says
    // there is no data.
    EXPECT_FALSE(Usable(std::string(kLevelTest) + "/ButLevelLRightEye"));
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/ButLevelLRightEye/Label"), "暂无数据");
    // The hour is shown at once, with dashes in place of the degree until a number is picked.
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/TextLevelLeftEye"), "方向3；程度--；");
    Pick(std::string(kLevelTest) + "/Numbers/Number5");
    EXPECT_TRUE(Usable(std::string(kLevelTest) + "/BtnLevelTest"));
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/TextLevelLeftEye"), "方向3；程度5；");
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/ButLevelLeftEye/Label"), "重新检测");
}

TEST_F(SSGameManagerTest, OnlyTheRightEyeMeasuredGivesMinusOneAndDashesForTheLeft) {
    Load();
    Direction(1, 3);
    Press(std::string(kDirectionTest) + "/BtnDirectionTestOver");
    // With no hour for the left eye, the level phase starts at the right one.
    EXPECT_EQ(gm->_eyeLevel, 1);
    EXPECT_TRUE(Shown("Canvas/PanelLevelGame/ImgLevelR"));
    EXPECT_FALSE(Shown("Canvas/PanelLevelGame/ImgLevelL"));
    Level(5);
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/ButLevelLeftEye/Label"), "暂无数据");
    EXPECT_FALSE(Usable(std::string(kLevelTest) + "/ButLevelLeftEye"));
    Press(std::string(kLevelTest) + "/BtnLevelTest");
    EXPECT_TRUE(Shown(kResult));
    // These follow the label tables: hour 3 on the right eye is 内斜, and number 5 of the inward
    // list is 中度.
    EXPECT_EQ(TextOf(std::string(kResult) + "/TextDirectionResultRight"), "内斜");
    EXPECT_EQ(TextOf(std::string(kResult) + "/TextLevelResultRight"), "中度");
    EXPECT_EQ(TextOf(std::string(kResult) + "/TextDirectionResultLeft"), "--");
    EXPECT_EQ(TextOf(std::string(kResult) + "/TextLevelResultLeft"), "--");
    // Drops earlier lines, so the single warning counted below is the one written by the finish
    // button.
    Log::TakeRecent();
    Press(std::string(kResult) + "/BtnLevelResult");
    auto warnings = Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              R"(斜视自测上传数据：{"RightEyeTime":"3","RightEyeButton":"5","RightEyDirection":"内斜",)"
              R"("RightEyeDegree":"中度","LeftEyeTime":"-1","LeftEyeButton":"-1","LeftEyDirection":"--",)"
              R"("LeftEyeDegree":"--"})");
    // Finishing from the result panel clears the readings, unlike leaving with the back button.
    EXPECT_EQ(SSData::EyeRightTime, -1);
    EXPECT_EQ(SSData::EyeRightNumber, -1);
}

TEST_F(SSGameManagerTest, ReadingsStayAcrossATripHomeUntilTheTestRestarts) {
    Load();
    Direction(0, 9);
    Press(std::string(kDirectionTest) + "/BtnDirectionTestOver");
    Level(2);
    Press("Canvas/Back");
    EXPECT_EQ(moves, std::vector<std::string>{"HomePage"});
    // Comparing the whole list also shows that the run up to here wrote no other warning.
    EXPECT_EQ(Warnings(), std::vector<std::string>{"本次训练结束"});
    EXPECT_EQ(SSData::EyeLeftTime, 9);
    EXPECT_EQ(SSData::EyeLeftNumber, 2);
    // Coming back later: the old readings are still there for the next level answer panel.
    Load();
    SSData::EyeRightTime = -1;
    // The answer panel is opened directly, without a level run, so the current eye has to be set
    // by hand.
    gm->_eyeLevel = 0;
    gm->OpenPanelLevelTest();
    EXPECT_EQ(TextOf(std::string(kLevelTest) + "/TextLevelLeftEye"), "方向9；程度2；");
    // Restarting the test is what clears the readings; loading the scene again did not.
    gm->LoadScene();
    EXPECT_EQ(SSData::EyeLeftTime, -1);
    EXPECT_EQ(SSData::EyeLeftNumber, -1);
    // Without the update driver the player stays; the line is still written and nothing is cleared.
    Navigation::SetNavigator({});
    SSData::EyeLeftTime = 4;
    // The hour set just before must survive, as the player is still in the test.
    gm->BackNative();
    EXPECT_EQ(SSData::EyeLeftTime, 4);
}

TEST_F(SSGameManagerTest, ClipsAreFoundByTheirNamesAndAWrongEyeIsLoggedWhilePanelsStillSwitch) {
    Load();
    for (std::string name :
         {"SS_请做好准备", "左眼斜视方向结束", "右眼斜视方向结束", "左眼斜视程度结束", "右眼斜视程度结束"}) {
        auto clip = gm->GetSoundClip(name);
        ASSERT_NE(clip, nullptr) << name;
        // The name taken from the clip must equal the name it was looked up by.
        EXPECT_EQ(SSGameManager::ClipName(*clip), name);
        EXPECT_GT(AudioEngine::ClipLength(clip), 1.0f) << name;
    }
    // Clips named 0 to 12 exist, and 13 is the first name without one.
    for (int i = 0; i < 13; ++i)
        EXPECT_NE(gm->GetSoundClip(std::to_string(i)), nullptr) << i;
    EXPECT_EQ(gm->GetSoundClip("13"), nullptr);
    gm->PlaySoundClip("13");  // nothing to play

    Log::TakeRecent();
    // 2 is neither eye, yet the panels must change as they do for a valid one.
    gm->BtnSelectLeftRightEye(2);
    EXPECT_TRUE(Shown("Canvas/PanelDirectionGame/PanelEyeDirection"));
    EXPECT_FALSE(Shown("Canvas/PanelDirectionMain"));
    gm->EmpToggleTrans(4);
    // The picked hour, 4, must not end up in either eye's reading.
    EXPECT_EQ(SSData::EyeLeftTime, -1);
    EXPECT_EQ(SSData::EyeRightTime, -1);
    int errors = 0;
    for (auto& line : Log::TakeRecent())
        errors += line.level == LogLevel::Error && line.text == "_eyeNum数据出错：2";
    // One line from choosing the eye and one from picking the hour.
    EXPECT_EQ(errors, 2);
}

// What the scene might lack never stops a run: without the get-ready clip both runs start at once (and say
// so), and fewer toggles than steps are lit as far as they go.
TEST_F(SSGameManagerTest, AMissingReadyClipOrTooFewTogglesStillEndTheRuns) {
    Load();
    // Removes the clip from the loaded scene's list, so looking it up by name finds nothing.
    std::erase_if(gm->SoundClips,
                  [](auto& clip) { return SSGameManager::ClipName(*clip) == "SS_请做好准备"; });
    gm->EveryDirectionTime = 0.5f;
    Log::TakeRecent();
    Press("Canvas/PanelDirectionMain/ButtonLeftEye");
    Press("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart");
    // With no clip to wait for, the run is just 13 steps of 0.5 s: 390 frames.
    EXPECT_NEAR(StepsUntilShown(kDirectionTest, 60 * 60), 13 * 0.5 * 60, 2);
    int errors = 0;
    for (auto& line : Log::TakeRecent())
        errors += line.level == LogLevel::Error && line.text == "斜视自测缺少提示音：SS_请做好准备";
    EXPECT_EQ(errors, 1);
    // Any hour would do; without a pick the finish button stays disabled.
    Pick(std::string(kDirectionTest) + "/Hours/Hour8");
    Press(std::string(kDirectionTest) + "/BtnDirectionTestOver");

    // Five toggles for fourteen steps: lighting has to stop at the end of the list while the run
    // goes on.
    gm->LevelToggles.resize(5);
    gm->EveryLevelTime = 0.5f;
    Press("Canvas/PanelLevelGame/EyelLevel/ButtonStart");
    // The number of steps sets the length, not the number of toggles: 14 * 0.5 s is 420 frames.
    EXPECT_NEAR(StepsUntilShown(kLevelTest, 60 * 60), 14 * 0.5 * 60, 2);
    for (auto& toggle : gm->LevelToggles)
        EXPECT_TRUE(toggle->isOn);
}

}  // namespace
