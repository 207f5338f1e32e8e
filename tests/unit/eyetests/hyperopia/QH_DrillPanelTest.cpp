// The hyperopia drill: the range check, the first record and level list, automatic and manual stepping
// over the levels, answers, and the records stored when the drill screen closes.
#include "eyetests/hyperopia/QH_DrillPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "clinical/ClinicalSettings.h"
#include "clinical/TrueSize.h"
#include "core/Navigation.h"
#include "eyetests/hyperopia/QH_ConfigPanel.h"
#include "eyetests/hyperopia/QH_Tool.h"
#include "eyetests/hyperopia/QH_TrueSize.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

const std::vector<std::string> kCaptions = {"E字视力表",      "儿童图形视力表", "水果视力表",
                                            "字母数字视力表", "C字视力表",      "凹字视力表"};

class QH_DrillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        Application::SeedRandom(7);
        Log::TakeRecent();

        GameObject* drill = GameObject::Create("Drill");
        drill->SetActive(false);
        panel = drill->AddComponent<QH_DrillPanel>();
        auto label = [&](const char* name) {
            return Ref<Text>(GameObject::Create(name, drill)->AddComponent<Text>());
        };
        panel->Text_Self = label("Text_Self");
        panel->Title = label("Title");
        panel->Text_Tip = label("Text_Tip");
        panel->Img_Self = Ref<Image>(GameObject::Create("Img_Self", drill)->AddComponent<Image>());
        GameObject* picture = GameObject::Create("OnlyImage", drill);
        picture->ReplaceTransform<RectTransform>();
        panel->OnlyImage = Ref<Image>(picture->AddComponent<Image>());
        auto button = [&](const char* name) {
            return Ref<Button>(GameObject::Create(name, drill)->AddComponent<Button>());
        };
        panel->But_Top = button("But_Top");
        panel->But_Down = button("But_Down");
        panel->But_True = button("But_True");
        panel->But_False = button("But_False");
        panel->OnlyImageSprites = {Picture("manual"), Picture("auto")};
        // Picture counts of the generated kinds: 8, 8, 8, 10, 8, 8.
        for (int kind = 0; kind < 6; ++kind) {
            QH_DrillPanel::Skin skin;
            skin.Name = QH_Tool::GetSkinName(kind);
            for (int i = 0; i < (kind == 3 ? 10 : 8); ++i)
                skin.Sprites.push_back(Picture(skin.Name + std::to_string(i)));
            panel->Skins.push_back(skin);
        }

        GameObject* config = GameObject::Create("Config");
        configPanel = config->AddComponent<QH_ConfigPanel>();
        auto dropdown = [&](const char* name, std::vector<std::string> options) {
            auto* d = GameObject::Create(name, config)->AddComponent<Dropdown>();
            d->AddOptions(options);
            return Ref<Dropdown>(d);
        };
        std::vector<std::string> reversed(QH_Tool::AcuityLabels().rbegin(), QH_Tool::AcuityLabels().rend());
        configPanel->VersionDropdown = dropdown("Version", kCaptions);
        configPanel->DistanceDropdown = dropdown("Distance", QH_Tool::DistanceLabels());
        configPanel->StartPlanDropdown = dropdown("Start", QH_Tool::AcuityLabels());
        configPanel->EndPlanDropdown = dropdown("End", reversed);
        configPanel->EyeDropdown = dropdown("Eye", {"左眼", "右眼", "双眼"});
        configPanel->EyeDistanceDropdown = dropdown("EyeDistance", {"一米", "二米", "三米"});
        configPanel->Text_Tip = Ref<Text>(GameObject::Create("Tip", config)->AddComponent<Text>());
        configPanel->DrillPanel = Ref<QH_DrillPanel>(panel);
        rt.Step(0.02f);
    }
    void TearDown() override {
        PlayerPrefs::SetStore(nullptr);
        Navigation::SetNavigator({});
    }

    static std::shared_ptr<Texture2D> Picture(const std::string& name) {
        auto t = std::make_shared<Texture2D>(name);
        t->SetName(name);
        return t;
    }

    // Configures and confirms: chart kind, distance, first and last level by label.
    void Start(int kind, const std::string& from, const std::string& to, int distance = 1) {
        configPanel->VersionDropdown->SetValue(kind);
        configPanel->DistanceDropdown->SetValue(distance);
        const auto& labels = QH_Tool::AcuityLabels();
        int first = static_cast<int>(std::find(labels.begin(), labels.end(), from) - labels.begin());
        int last = static_cast<int>(std::find(labels.begin(), labels.end(), to) - labels.begin());
        configPanel->StartPlanDropdown->SetValue(first);
        configPanel->EndPlanDropdown->SetValue(static_cast<int>(labels.size()) - 1 - last);
        configPanel->But_Affirm();
    }

    void Manual() {
        if (panel->Text_Self->text == "自动") panel->ButtonSelfOnClick();
        ASSERT_EQ(panel->Text_Self->text, "手动");
    }

    const QH_Data& RecordOf(const std::string& level) {
        for (auto& [l, d] : panel->Records())
            if (l == level) return d;
        throw std::runtime_error("no record for " + level);
    }

    // The picture on screen belongs to the drill's chart kind.
    void ExpectPictureOfKind(int kind) {
        const auto& sprites = panel->Skins[static_cast<size_t>(kind)].Sprites;
        ASSERT_NE(panel->OnlyImage->sprite, nullptr);
        EXPECT_NE(std::find(sprites.begin(), sprites.end(), panel->OnlyImage->sprite), sprites.end());
    }

    float Side() { return dynamic_cast<RectTransform*>(panel->OnlyImage->transform())->sizeDelta.x; }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    QH_DrillPanel* panel = nullptr;
    QH_ConfigPanel* configPanel = nullptr;
};

TEST_F(QH_DrillTest, ConfirmShowsTheDrillWithItsFirstRecordLevelsAndPicture) {
    Application::SetClock([] {
        std::tm t{};
        t.tm_year = 126, t.tm_mon = 2, t.tm_mday = 7, t.tm_hour = 9, t.tm_min = 5, t.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&t));
    });
    configPanel->EyeDropdown->SetValue(1);
    configPanel->EyeDistanceDropdown->SetValue(2);
    Start(1, "0.1（4.0）", "0.2（4.3）");
    Application::SetClock(nullptr);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_FALSE(configPanel->Text_Tip->gameObject()->activeSelf());
    EXPECT_EQ(panel->Title->text, "请保持三米距离");
    EXPECT_EQ(panel->Text_Self->text, "自动");
    EXPECT_FALSE(panel->But_True->gameObject()->activeSelf());
    EXPECT_EQ(panel->Img_Self->sprite->name(), "auto");
    ASSERT_EQ(panel->Records().size(), 1u);
    const QH_Data& first = panel->Records()[0].second;
    EXPECT_EQ(first.VersionDropdown, "儿童图形视力表");
    EXPECT_EQ(first.DistanceDropdown, "二米（中）");
    EXPECT_EQ(first.PlanDropdown, "0.1（4.0）");
    EXPECT_EQ(first.EyeDropdown, "右眼");
    EXPECT_EQ(first.EyeDistanceDropdown, "三米");
    EXPECT_EQ(first.DateTime, "03/07 09:05 ");
    // The second picture of the list, at the level's size at two metres; the number line waits for a step.
    EXPECT_EQ(panel->OnlyImage->sprite->name(), "graph1");
    EXPECT_FLOAT_EQ(Side(), QH_Tool::GetEyeSizeTexture(first));
    EXPECT_NEAR(Side(), 500.0f, 0.01f);
    EXPECT_EQ(panel->Text_Tip->text, "");

    // The walk covers the range in option order.
    Manual();
    std::vector<std::string> visited;
    for (int i = 0; i < 2 + 2 + 2 + 3; ++i) {
        panel->DownOrTopOnClick(true);
        if (visited.empty() || visited.back() != panel->CurrentLevel())
            visited.push_back(panel->CurrentLevel());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"0.1（4.0）", "0.12（4.1）", "0.15（4.2）", "0.2（4.3）",
                                                 "0.1（4.0）"}));
}

TEST_F(QH_DrillTest, AnEndBeforeTheStartShowsTheTipForOneSecondNotProlonged) {
    Start(0, "0.5（4.7）", "0.4（4.6）");
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_TRUE(configPanel->Text_Tip->gameObject()->activeSelf());
    for (int i = 0; i < 3; ++i)
        rt.Step(0.2f);
    configPanel->But_Affirm();  // a second press while the tip shows
    rt.Step(0.2f);
    EXPECT_TRUE(configPanel->Text_Tip->gameObject()->activeSelf());
    rt.Step(0.2f);
    rt.Step(0.2f);
    EXPECT_FALSE(configPanel->Text_Tip->gameObject()->activeSelf());
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    // Start and end on one level is a valid range.
    Start(0, "0.4（4.6）", "0.4（4.6）");
    EXPECT_TRUE(panel->gameObject()->activeSelf());
}

TEST_F(QH_DrillTest, OneLevelWrapsToItsFirstPictureAndBackToItsLast) {
    Start(0, "0.2（4.3）", "0.2（4.3）");  // three pictures per level
    Manual();
    std::vector<int> forward;
    for (int i = 0; i < 4; ++i) {
        panel->DownOrTopOnClick(true);
        forward.push_back(panel->Index());
        EXPECT_EQ(panel->CurrentLevel(), "0.2（4.3）");
        ExpectPictureOfKind(0);
    }
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 0, 1}));
    panel->DownOrTopOnClick(false);
    panel->DownOrTopOnClick(false);
    EXPECT_EQ(panel->Index(), 2);
    EXPECT_EQ(panel->Text_Tip->text, "图片序号：3       目前视力：0.2（4.3）");
    EXPECT_EQ(RecordOf("0.2（4.3）").TextureCount, 6);
    EXPECT_EQ(panel->Records().size(), 1u);
}

TEST_F(QH_DrillTest, TwoManualStepsLeaveTheFirstLevelAndTheWalkWrapsOnItsRecords) {
    Start(2, "0.1（4.0）", "0.12（4.1）");
    Manual();
    panel->DownOrTopOnClick(true);
    EXPECT_EQ(panel->CurrentLevel(), "0.1（4.0）");
    panel->DownOrTopOnClick(true);
    EXPECT_EQ(panel->CurrentLevel(), "0.12（4.1）");
    EXPECT_EQ(panel->Index(), 0);
    EXPECT_EQ(RecordOf("0.1（4.0）").TextureCount, 2);
    EXPECT_NEAR(Side(), QH_Tool::GetEyeSizeTexture(RecordOf("0.12（4.1）")), 1e-4);

    // The answer counts for the level on screen, though its step moves on: past the last level back to
    // the first, whose record goes on counting.
    panel->TrueOrFalseOnClick(true);
    panel->TrueOrFalseOnClick(false);
    EXPECT_EQ(panel->CurrentLevel(), "0.1（4.0）");
    EXPECT_EQ(RecordOf("0.12（4.1）").TrueCount, 1);
    EXPECT_EQ(RecordOf("0.12（4.1）").FalseCount, 1);
    EXPECT_EQ(RecordOf("0.12（4.1）").TextureCount, 2);
    panel->TrueOrFalseOnClick(true);
    EXPECT_EQ(RecordOf("0.1（4.0）").TrueCount, 1);
    EXPECT_EQ(RecordOf("0.1（4.0）").TextureCount, 3);
    ASSERT_EQ(panel->Records().size(), 2u);

    // Back from the first picture of the first level: the last picture of the last level.
    panel->DownOrTopOnClick(false);  // index 1 -> 0
    panel->DownOrTopOnClick(false);
    EXPECT_EQ(panel->CurrentLevel(), "0.12（4.1）");
    EXPECT_EQ(panel->Index(), 1);

    // Closing stores the batch in first-visit order, in front of what was stored.
    QH_Data older;
    older.PlanDropdown = "older";
    QH_Tool::SetPrefsData({older});
    panel->gameObject()->SetActive(false);
    auto stored = QH_Tool::GetPrefsData();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].PlanDropdown, "0.1（4.0）");
    EXPECT_EQ(stored[0].TextureCount, 5);
    EXPECT_EQ(stored[1].PlanDropdown, "0.12（4.1）");
    EXPECT_EQ(stored[2].PlanDropdown, "older");
}

TEST_F(QH_DrillTest, AutomaticPaceStepsOnTheFirstFrameAfterTheKindsTime) {
    Start(1, "0.1（4.0）", "0.15（4.2）");  // five seconds a picture
    Log::TakeRecent();
    for (int frame = 0; frame < 10; ++frame)
        rt.Step(0.5f);  // 5 s exactly: not yet
    EXPECT_EQ(panel->Text_Tip->text, "");
    rt.Step(0.5f);
    EXPECT_EQ(panel->Index(), 1);
    EXPECT_EQ(panel->Text_Tip->text, "图片序号：2       目前视力：0.1（4.0）");
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged = logged || line.text == "5";
    EXPECT_TRUE(logged);
    // The timer starts again from zero; automatic steps count no pictures.
    for (int frame = 0; frame < 11; ++frame)
        rt.Step(0.5f);
    EXPECT_EQ(panel->CurrentLevel(), "0.12（4.1）");
    EXPECT_EQ(RecordOf("0.1（4.0）").TextureCount, 0);

    // Manual mode stops the pace and shows the buttons; back to automatic the timer restarts.
    panel->ButtonSelfOnClick();
    EXPECT_TRUE(panel->But_Top->gameObject()->activeSelf());
    EXPECT_TRUE(panel->But_False->gameObject()->activeSelf());
    EXPECT_EQ(panel->Img_Self->sprite->name(), "manual");
    for (int frame = 0; frame < 20; ++frame)
        rt.Step(0.5f);
    EXPECT_EQ(panel->Index(), 0);
    panel->ButtonSelfOnClick();
    for (int frame = 0; frame < 10; ++frame)
        rt.Step(0.5f);
    EXPECT_EQ(panel->Index(), 0);
    rt.Step(0.5f);
    EXPECT_EQ(panel->Index(), 1);

    // A three-second kind.
    panel->gameObject()->SetActive(false);
    Start(4, "1.0（5.0）", "1.0（5.0）");
    panel->Text_Tip->text = "";  // the line keeps the last drill's text until the first step
    for (int frame = 0; frame < 6; ++frame)
        rt.Step(0.5f);
    EXPECT_EQ(panel->Text_Tip->text, "");
    rt.Step(0.5f);
    EXPECT_NE(panel->Text_Tip->text, "");
}

TEST_F(QH_DrillTest, ClosingWithoutAStepSavesTheStartLevelAndLogsTheBatch) {
    Start(0, "0.3（4.5）", "1.5（5.2）");
    Log::TakeRecent();
    panel->gameObject()->SetActive(false);
    auto stored = QH_Tool::GetPrefsData();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].PlanDropdown, "0.3（4.5）");
    EXPECT_EQ(stored[0].TextureCount + stored[0].TrueCount + stored[0].FalseCount, 0);
    EXPECT_NE(stored[0].DateTime, "录入时间出错");
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged = logged || line.text.rfind("远视量化{\"Datas\":[{\"VersionDropdown\":\"E字视力表\"", 0) == 0;
    EXPECT_TRUE(logged);

    // Shown again, the panel starts over: automatic, no records until the next drill, nothing stored twice.
    panel->gameObject()->SetActive(true);
    EXPECT_TRUE(panel->Records().empty());
    EXPECT_EQ(panel->Text_Self->text, "自动");
    for (int frame = 0; frame < 20; ++frame)
        rt.Step(0.5f);
    panel->DownOrTopOnClick(true);
    panel->gameObject()->SetActive(false);
    EXPECT_EQ(QH_Tool::GetPrefsData().size(), 1u);
}

TEST_F(QH_DrillTest, APositionLeftByAnEarlierDrillNeverReadsBeyondThePictures) {
    // Letters and digits hold ten pictures; leave the drill on the eighth of "1.5（5.2）" (seven a level).
    Start(3, "1.5（5.2）", "1.5（5.2）");
    Manual();
    for (int i = 0; i < 6; ++i)
        panel->DownOrTopOnClick(true);
    EXPECT_EQ(panel->Index(), 6);
    panel->gameObject()->SetActive(false);

    // A tumbling-E drill (eight pictures) on a two-picture level: the first step forward leaves the level
    // instead of walking on past its count.
    Start(0, "0.1（4.0）", "0.12（4.1）");
    ExpectPictureOfKind(0);
    Manual();
    panel->DownOrTopOnClick(true);
    EXPECT_EQ(panel->Index(), 0);
    EXPECT_EQ(panel->CurrentLevel(), "0.12（4.1）");
    ExpectPictureOfKind(0);
    panel->gameObject()->SetActive(false);

    // Carried over again, a step back lands on the level's last picture.
    Start(3, "1.5（5.2）", "1.5（5.2）");
    Manual();
    for (int i = 0; i < 6; ++i)
        panel->DownOrTopOnClick(true);
    panel->gameObject()->SetActive(false);
    Start(5, "0.2（4.3）", "0.25（4.4）");
    Manual();
    panel->DownOrTopOnClick(false);
    EXPECT_EQ(panel->Index(), 2);
    EXPECT_EQ(panel->CurrentLevel(), "0.2（4.3）");
    ExpectPictureOfKind(5);
}

TEST_F(QH_DrillTest, BackButtonHandsTheHomePageToTheNavigator) {
    configPanel->ButtonQuitTrain();  // no navigator: nothing happens
    std::vector<std::string> moves;
    Navigation::SetNavigator(
        [&](const std::string& package, const std::string&) { moves.push_back(package); });
    configPanel->ButtonQuitTrain();
    EXPECT_EQ(moves, (std::vector<std::string>{"HomePage"}));
}

// The true-size rule on a calibrated screen: round(D × tan(5/A minutes of arc) × px/mm) screen pixels for
// every acuity level at the three distances, for a desktop-like (4 px/mm) and a phone-like (15.75 px/mm)
// calibration, on two window sizes (canvas scale 1 and 0.5); without a calibration the drill's own size.
TEST_F(QH_DrillTest, CalibratedOptotypesHaveTheirTruePhysicalSize) {
    struct Row {
        const char* level;
        int pixels[2][3];  // [calibration][distance]
    };
    const Row table[] = {
        {"0.1（4.0）", {{58, 116, 175}, {229, 458, 687}}}, {"0.12（4.1）", {{48, 97, 145}, {191, 382, 573}}},
        {"0.15（4.2）", {{39, 78, 116}, {153, 305, 458}}}, {"0.2（4.3）", {{29, 58, 87}, {115, 229, 344}}},
        {"0.25（4.4）", {{23, 47, 70}, {92, 183, 275}}},   {"0.3（4.5）", {{19, 39, 58}, {76, 153, 229}}},
        {"0.4（4.6）", {{15, 29, 44}, {57, 115, 172}}},    {"0.5（4.7）", {{12, 23, 35}, {46, 92, 137}}},
        {"0.6（4.8）", {{10, 19, 29}, {38, 76, 115}}},     {"0.8（4.9）", {{7, 15, 22}, {29, 57, 86}}},
        {"1.0（5.0）", {{6, 12, 17}, {23, 46, 69}}},       {"1.2（5.1）", {{5, 10, 15}, {19, 38, 57}}},
        {"1.5（5.2）", {{4, 8, 12}, {15, 31, 46}}},
    };
    ASSERT_EQ(std::size(table), QH_Tool::AcuityLabels().size());
    const float calibrations[] = {4.0f, 15.75f};
    const int widths[] = {750, 375};
    for (int w : widths) {
        Screen::SetCurrentSize(w, w * 1624 / 750, false);
        const float scale = Canvas::MappingFor(Screen::width(), Screen::height()).scale;
        for (int c = 0; c < 2; ++c) {
            ASSERT_TRUE(ClinicalSettings::SetPxPerMm(calibrations[c]));
            for (const Row& row : table)
                for (int d = 0; d < 3; ++d) {
                    SCOPED_TRACE(std::string(row.level) + " at " + QH_Tool::DistanceLabels()[d] + ", " +
                                 std::to_string(calibrations[c]) + " px/mm, " + std::to_string(w) +
                                 " px wide");
                    QH_Data data;
                    data.PlanDropdown = row.level;
                    data.DistanceDropdown = QH_Tool::DistanceLabels()[d];
                    EXPECT_EQ(QH_TrueSize::Pixels(data), row.pixels[c][d]);
                    EXPECT_NEAR(QH_TrueSize::Side(data) * scale, row.pixels[c][d], 0.01);
                }
        }
    }
    Screen::SetCurrentSize(Screen::kDefaultWidth, Screen::kDefaultHeight, false);
    // The drill shows the picture at that side.
    ASSERT_TRUE(ClinicalSettings::SetPxPerMm(4.0f));
    Start(0, "0.1（4.0）", "0.2（4.3）", 0);
    EXPECT_NEAR(Side(), 58.0f, 0.01f);
    // Without a calibration, exactly the drill's own size.
    ClinicalSettings::ClearPxPerMm();
    QH_Data data;
    data.PlanDropdown = "0.25（4.4）";
    data.DistanceDropdown = "三米（大）";
    EXPECT_FALSE(QH_TrueSize::Pixels(data));
    EXPECT_EQ(QH_TrueSize::Side(data), QH_Tool::GetEyeSizeTexture(data));
}

TEST_F(QH_DrillTest, ALevelTooBigForTheCalibratedScreenIsRefusedBeforeTheDrill) {
    auto* guard = configPanel->gameObject()->AddComponent<QH_TrueSize>();
    guard->Text_TooBig =
        Ref<Text>(GameObject::Create("TooBig", configPanel->gameObject())->AddComponent<Text>());
    rt.Step(0.02f);
    EXPECT_FALSE(guard->Text_TooBig->gameObject()->activeSelf());

    // 20 px/mm: "0.1（4.0）" at three metres needs 873 pixels on a 750-pixel-wide screen.
    ASSERT_TRUE(ClinicalSettings::SetPxPerMm(20.0f));
    Start(0, "0.1（4.0）", "1.0（5.0）", 2);
    EXPECT_FALSE(panel->gameObject()->activeSelf());
    EXPECT_TRUE(guard->Text_TooBig->gameObject()->activeSelf());
    EXPECT_NE(guard->Text_TooBig->text.find("0.1（4.0）"), std::string::npos) << guard->Text_TooBig->text;
    EXPECT_NE(guard->Text_TooBig->text.find("873"), std::string::npos) << guard->Text_TooBig->text;
    for (int i = 0; i < 200; ++i)
        rt.Step(0.02f);
    EXPECT_FALSE(guard->Text_TooBig->gameObject()->activeSelf());

    // From "0.15（4.2）" on, every level fits (582 pixels at most): the drill starts.
    Start(0, "0.15（4.2）", "1.0（5.0）", 2);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_FALSE(guard->Text_TooBig->gameObject()->activeSelf());

    // Without a calibration the same too-big choice starts as before.
    panel->gameObject()->SetActive(false);
    ClinicalSettings::ClearPxPerMm();
    Start(0, "0.1（4.0）", "1.0（5.0）", 2);
    EXPECT_TRUE(panel->gameObject()->activeSelf());
    EXPECT_FALSE(guard->Text_TooBig->gameObject()->activeSelf());
}

}  // namespace
