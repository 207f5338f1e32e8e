// The stored settings of the clinical aids: defaults while nothing is stored, the accepted ranges, damaged
// entries, and the local day numbers of the clock the aids count by.
#include "clinical/ClinicalSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "clinical/ClinicalClock.h"
#include "platform/app/Application.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"

using platform::PlayerPrefs;

namespace {

// The preference store and the application clock are both process-wide, so each test starts on a
// fresh store and TearDown drops the test day as well.
class ClinicalSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override { PlayerPrefs::SetStore(nullptr); }
    void TearDown() override {
        PlayerPrefs::SetStore(nullptr);
        platform::Application::SetClock(nullptr);
    }
};

TEST_F(ClinicalSettingsTest, EverythingIsOffOrAtItsDefaultUntilSet) {
    EXPECT_FALSE(ClinicalSettings::PxPerMm());
    EXPECT_EQ(ClinicalSettings::RedLens(), Eye::Left);
    EXPECT_EQ(ClinicalSettings::LayerMaxRed(), 1.0f);
    EXPECT_EQ(ClinicalSettings::LayerMaxBlue(), 1.0f);
    EXPECT_FALSE(ClinicalSettings::Treatment());
    EXPECT_EQ(ClinicalSettings::GoalMinutes(), 30);
    EXPECT_EQ(ClinicalSettings::StepPoints(), 5);
    // Reading a default must not write it back: after all the getters above, the store is still
    // empty.
    EXPECT_TRUE(PlayerPrefs::Store().All().empty());
}

TEST_F(ClinicalSettingsTest, ValuesOutsideTheirRangesAreRefusedAndDamagedEntriesReadAsUnset) {
    struct Case {
        const char* name;
        bool accepted;
        bool (*set)();
    };
    // The cases run in order on one store, so each setting ends at its last accepted value. Goals
    // of 10 and 120 are taken and 9 and 121 refused, which leaves 120. Step points are not a plain
    // range: 0 and 10 pass, yet 7 between them is refused.
    const Case cases[] = {
        {"4 px/mm", true, [] { return ClinicalSettings::SetPxPerMm(4.0f); }},
        {"0.5 px/mm", false, [] { return ClinicalSettings::SetPxPerMm(0.5f); }},
        {"NaN px/mm", false, [] { return ClinicalSettings::SetPxPerMm(std::nanf("")); }},
        {"goal 10", true, [] { return ClinicalSettings::SetGoalMinutes(10); }},
        {"goal 120", true, [] { return ClinicalSettings::SetGoalMinutes(120); }},
        {"goal 9", false, [] { return ClinicalSettings::SetGoalMinutes(9); }},
        {"goal 121", false, [] { return ClinicalSettings::SetGoalMinutes(121); }},
        {"step 0", true, [] { return ClinicalSettings::SetStepPoints(0); }},
        {"step 10", true, [] { return ClinicalSettings::SetStepPoints(10); }},
        {"step 7", false, [] { return ClinicalSettings::SetStepPoints(7); }},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.set(), c.accepted) << c.name;
    // A refused call must leave the earlier value alone, so the 4.0 survives both 0.5 and NaN.
    EXPECT_EQ(*ClinicalSettings::PxPerMm(), 4.0f);
    EXPECT_EQ(ClinicalSettings::GoalMinutes(), 120);
    EXPECT_EQ(ClinicalSettings::StepPoints(), 10);

    // Writes past the setters to imitate damaged entries. Trailing letters spoil the whole number
    // instead of yielding 4.0.
    PlayerPrefs::SetString("ClinicalPxPerMm", "4.0abc");
    EXPECT_FALSE(ClinicalSettings::PxPerMm());
    PlayerPrefs::SetString("ClinicalLayerMaxRed", "-3");
    EXPECT_EQ(ClinicalSettings::LayerMaxRed(), 1.0f);
    // An out-of-range entry falls back to the default of 30; it is not clamped to the upper limit
    // of 120.
    PlayerPrefs::SetInt("ClinicalGoalMinutes", 5000);
    EXPECT_EQ(ClinicalSettings::GoalMinutes(), 30);
}

TEST_F(ClinicalSettingsTest, DaysAreLocalCalendarDaysAcrossMonthsAndYears) {
    const auto day = ClinicalClock::ParseDay("2026-12-31");
    ASSERT_TRUE(day);
    // Days are consecutive numbers, so adding one crosses the end of a year, and below it reaches
    // 29 February in the leap year 2028.
    EXPECT_EQ(ClinicalClock::DayText(*day + 1), "2027-01-01");
    EXPECT_EQ(ClinicalClock::DayText(*ClinicalClock::ParseDay("2028-02-28") + 1), "2028-02-29");
    // In turn: a day its month lacks, a thirteenth month, a two-digit year, a trailing character
    // and an empty text.
    for (const char* bad : {"2026-02-30", "2026-13-01", "26-01-01", "2026-01-01x", ""})
        EXPECT_FALSE(ClinicalClock::ParseDay(bad)) << bad;
    // The test clock moves every reader of the local date, the home page's daily pop-up key included.
    ClinicalClock::SetTestDay(*day);
    EXPECT_EQ(ClinicalClock::Today(), *day);
    const std::tm local = platform::Application::LocalTime();
    // The tm fields count years from 1900 and months from 0, so December 2026 is held as 126 and
    // 11.
    EXPECT_EQ(local.tm_year + 1900, 2026);
    EXPECT_EQ(local.tm_mon + 1, 12);
    EXPECT_EQ(local.tm_mday, 31);
}

}  // namespace
