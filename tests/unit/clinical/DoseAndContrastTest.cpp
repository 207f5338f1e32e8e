// The daily dose, the contrast schedule and the symptom rules: active play time recorded across scene
// changes and the background, a killed app losing at most the flush interval, the store's schema version,
// the contrast over a week of simulated days, and when the symptom answers call for the eye doctor.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "clinical/ContrastSchedule.h"
#include "clinical/DichopticPalette.h"
#include "clinical/DoseRecorder.h"
#include "clinical/SymptomRules.h"
#include "platform/app/Application.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/storage/Database.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class ClinicalRecordsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        ClinicalStore::Use(nullptr);
        Application::SetInBackground(false);
        day0 = *ClinicalClock::ParseDay("2027-03-01");
        ClinicalClock::SetTestDay(day0);
    }
    void TearDown() override {
        ClinicalStore::Use(nullptr);
        PlayerPrefs::SetStore(nullptr);
        Application::SetClock(nullptr);
        Application::SetInBackground(false);
        if (!dir.empty()) fs::remove_all(dir);
    }

    void Scene(Runtime& rt, const std::string& name) {
        rt.scenes().LoadSceneFromText(name, name, R"({"objects":[]})", nullptr, LoadSceneMode::Single);
        rt.Step(1.0f / 60);
    }
    static void Play(Runtime& rt, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i)
            rt.Step(1.0f / 60);
    }
    // A session of `minutes` on `day`, with answers when given.
    static int64_t Session(int day, double minutes, std::optional<SymptomAnswers> answers = std::nullopt) {
        auto& store = ClinicalStore::Get();
        const int64_t id = store.BeginSession("PlaneWars", day);
        store.SetSessionSeconds(id, minutes * 60);
        if (answers) store.SetSymptoms(id, answers);
        return id;
    }

    int day0 = 0;
    fs::path dir;
};

TEST_F(ClinicalRecordsTest, DoseCountsActivePlayAcrossTrainingScenesButNotTheBackgroundOrPausedTime) {
    Runtime rt;
    Scene(rt, "HomePage");
    DoseRecorder* recorder = DoseRecorder::Install();
    // With every aid off nothing is recorded.
    Scene(rt, "PlaneWars");
    Play(rt, 5);
    EXPECT_EQ(recorder->session(), 0);
    ClinicalSettings::SetDoseGoal(true);
    Scene(rt, "HomePage");
    Play(rt, 20);  // the home page is no dose
    EXPECT_EQ(recorder->session(), 0);

    Scene(rt, "PlaneWars");
    Play(rt, 60);
    Application::SetInBackground(true);
    Play(rt, 30);
    Application::SetInBackground(false);
    Time::SetTimeScale(0);  // a panel that pauses play
    Play(rt, 15);
    Time::SetTimeScale(1);
    Scene(rt, "TextLine");  // on to another training: the same session goes on
    Play(rt, 40);
    const int64_t session = recorder->session();
    ASSERT_NE(session, 0);
    Scene(rt, "HomePage");
    Play(rt, 1);
    EXPECT_EQ(recorder->session(), 0);
    auto stored = ClinicalStore::Get().Session(session);
    ASSERT_TRUE(stored);
    EXPECT_NEAR(stored->seconds, 100, 0.2);
    EXPECT_EQ(stored->scene, "PlaneWars");
    EXPECT_EQ(stored->day, day0);
    EXPECT_NEAR(ClinicalStore::Get().DaySeconds(day0), 100, 0.2);
    // Shorter than three minutes: no symptom questions, even with them on.
    EXPECT_FALSE(SymptomRules::Pending());

    ClinicalSettings::SetSymptomCheck(true);
    Scene(rt, "HyperopiaTest");
    Play(rt, 185);
    const int64_t longer = recorder->session();
    Scene(rt, "HomePage");
    Play(rt, 1);
    EXPECT_EQ(SymptomRules::Pending(), longer);
    EXPECT_NEAR(ClinicalStore::Get().DaySeconds(day0), 285, 0.3);
}

TEST_F(ClinicalRecordsTest, AKillDuringPlayLosesAtMostTheFlushInterval) {
    dir = fs::temp_directory_path() / ("tervane-dose-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    ClinicalStore store(dir / "clinical.db");
    EXPECT_FALSE(fs::exists(dir / "clinical.db")) << "made on first use only";
    ASSERT_TRUE(store.IsPersistent());
    ClinicalStore::Use(&store);
    ClinicalSettings::SetDoseGoal(true);
    int64_t session = 0;
    {
        Runtime rt;
        Scene(rt, "PlaneWars");
        DoseRecorder* recorder = DoseRecorder::Install();
        Play(rt, 150);
        session = recorder->session();
        // What another process reads from the file at this moment is what a kill would leave.
        ClinicalStore reader(dir / "clinical.db");
        auto stored = reader.Session(session);
        ASSERT_TRUE(stored);
        EXPECT_GE(stored->seconds, 150 - DoseRecorder::kFlushSeconds - 0.1);
        EXPECT_LE(stored->seconds, 150.1);
    }
    // Leaving (here the runtime going away) writes the rest.
    ClinicalStore reader(dir / "clinical.db");
    EXPECT_NEAR(reader.Session(session)->seconds, 150, 0.2);
}

TEST_F(ClinicalRecordsTest, TheStoreHasAVersionedSchemaAndLeavesANewerFileAlone) {
    dir = fs::temp_directory_path() / ("tervane-schema-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    {
        ClinicalStore store(dir / "clinical.db");
        EXPECT_TRUE(store.IsPersistent());
    }
    {
        auto db = Database::Open(dir / "clinical.db");
        ASSERT_TRUE(db);
        EXPECT_EQ(db->UserVersion(), ClinicalStore::kSchemaVersion);
        ASSERT_TRUE(db->SetUserVersion(ClinicalStore::kSchemaVersion + 1));
    }
    ClinicalStore newer(dir / "clinical.db");
    EXPECT_FALSE(newer.IsPersistent());
    newer.SetContrast(day0, 30);  // kept in memory only
    auto db = Database::Open(dir / "clinical.db");
    EXPECT_EQ(db->UserVersion(), ClinicalStore::kSchemaVersion + 1);
    int rows = -1;
    db->Query("SELECT COUNT(*) FROM contrast", {},
              [&](const Database::Row& r) { rows = static_cast<int>(Database::Int(r[0])); });
    EXPECT_EQ(rows, 0);
}

TEST_F(ClinicalRecordsTest, ContrastRuleFromOneDayToTheNext) {
    struct Case {
        const char* name;
        int previous;
        ContrastSchedule::Day day;
        bool held;
        int step;
        int expected;
    };
    const Case cases[] = {
        {"goal met: one step up", 20, {true, false}, false, 5, 25},
        {"goal met, step 10", 40, {true, false}, false, 10, 50},
        {"goal met, step 0", 40, {true, false}, false, 0, 40},
        {"goal missed: stays", 40, {false, false}, false, 10, 40},
        {"clear symptom: ten down", 40, {true, true}, false, 10, 30},
        {"clear symptom never below 20", 25, {false, true}, false, 5, 20},
        {"never above 100", 95, {true, false}, false, 10, 100},
        {"notice up: held", 40, {true, false}, true, 10, 40},
        {"notice up and a clear symptom: still ten down", 40, {false, true}, true, 10, 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContrastSchedule::Next(c.previous, c.day, c.held, c.step), c.expected) << c.name;
}

// A simulated week and a bit with a 10-minute goal and a step of 10 points: the value each day, stored.
TEST_F(ClinicalRecordsTest, ContrastOverSimulatedDays) {
    ClinicalSettings::SetTreatment(true);
    ClinicalSettings::SetGoalMinutes(10);
    ClinicalSettings::SetStepPoints(10);
    const SymptomAnswers headache{Symptom::Clear, Symptom::None, Symptom::None};
    struct DayPlan {
        double minutes;
        bool clearSymptom;
        int expectedToday;  // the contrast on this day, before its play
    };
    const DayPlan week[] = {
        {12, false, 20},  // starts at 20
        {10, false, 30},  // yesterday met: up
        {4, false, 40},   // met again
        {15, true, 40},   // yesterday missed: stays; today a clear headache
        {11, false, 30},  // ten down
        {10, false, 40},  //
        {0, false, 50},   // nothing played today
        {10, false, 50},  // yesterday nothing: stays
    };
    for (size_t i = 0; i < std::size(week); ++i) {
        const int day = day0 + static_cast<int>(i);
        ClinicalClock::SetTestDay(day);
        EXPECT_EQ(ContrastSchedule::Today(), week[i].expectedToday) << "day " << i;
        if (week[i].minutes > 0)
            Session(day, week[i].minutes, week[i].clearSymptom ? std::optional(headache) : std::nullopt);
        if (week[i].clearSymptom) SymptomRules::DismissNotice();
    }
    // Days not asked for are filled in when a later day is: skipping three days keeps the value.
    ClinicalClock::SetTestDay(day0 + 11);
    EXPECT_EQ(ContrastSchedule::Today(), 60);
    EXPECT_EQ(ClinicalStore::Get().Contrasts().size(), 12u);
    EXPECT_EQ(ClinicalStore::Get().Contrast(day0 + 9), 60);

    // The palette draws the fellow eye (weaker right, red lens left: the red layer) at today's contrast.
    ClinicalSettings::SetWeakerEye(Eye::Right);
    const Color background{0.1f, 0.1f, 0.1f, 1};
    const auto colours = DichopticPalette::For(background);
    EXPECT_NEAR(colours.red.r, 0.1f + 0.6f * 0.9f, 1e-5);
    EXPECT_NEAR(colours.red.g, 0.04f, 1e-5);
    EXPECT_EQ(colours.blue, (Color{0, 0, 1, 1}));
}

TEST_F(ClinicalRecordsTest, SevenDaysAtFullContrastReachTheModesGoal) {
    ClinicalSettings::SetTreatment(true);
    ClinicalSettings::SetGoalMinutes(10);
    ClinicalSettings::SetStepPoints(10);
    ClinicalStore::Get().SetContrast(day0, 90);
    // 90 % on day 0, 100 % from day 1: day 7 is the seventh day at 100 %.
    for (int i = 0; i <= 8; ++i) {
        ClinicalClock::SetTestDay(day0 + i);
        EXPECT_EQ(ContrastSchedule::Today(), i == 0 ? 90 : 100) << "day " << i;
        EXPECT_EQ(ContrastSchedule::GoalReached(), i >= 7) << "day " << i;
        Session(day0 + i, 10);
    }
}

TEST_F(ClinicalRecordsTest, SymptomRulesCallForTheNotice) {
    const SymptomAnswers none{}, little{Symptom::None, Symptom::ALittle, Symptom::None},
        clear{Symptom::None, Symptom::None, Symptom::Clear};
    struct Case {
        const char* name;
        std::vector<SymptomAnswers> answers;  // oldest first
        bool notice;
    };
    const std::vector<Case> cases = {
        {"one clear", {clear}, true},
        {"clear long ago, none since", {clear, none}, false},
        {"a little twice", {little, little}, false},
        {"a little three times in a row", {little, little, little}, true},
        {"a little on 3 of the last 5", {little, none, little, none, little}, true},
        {"a little on 3 of the last 6 but only 2 of the last 5",
         {little, little, none, none, little, none},
         false},
        {"a clear one counts as a complaint too", {clear, none, none, little, little}, true},
        {"three long ago, then a quiet session", {little, little, little, none}, false},
    };
    for (const auto& c : cases) {
        ClinicalStore::Use(nullptr);
        bool shown = false;
        for (const auto& a : c.answers) {
            const int64_t id = ClinicalStore::Get().BeginSession("PlaneWars", day0);
            SymptomRules::SetPending(id);
            SymptomRules::Answer(id, a);
            EXPECT_FALSE(SymptomRules::Pending());
            shown = SymptomRules::NoticeShown();
            if (&a != &c.answers.back()) SymptomRules::DismissNotice();
        }
        EXPECT_EQ(shown, c.notice) << c.name;
    }
    // Skipped panels count for nothing and are stored as skipped.
    ClinicalStore::Use(nullptr);
    const int64_t id = ClinicalStore::Get().BeginSession("TextLine", day0);
    SymptomRules::Answer(id, std::nullopt);
    EXPECT_TRUE(ClinicalStore::Get().Session(id)->skipped);
    EXPECT_FALSE(ClinicalStore::Get().Session(id)->symptoms);
    EXPECT_FALSE(SymptomRules::NoticeShown());
}

}  // namespace
