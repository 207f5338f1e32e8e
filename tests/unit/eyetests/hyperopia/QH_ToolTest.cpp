// The hyperopia tables, picture sizes, date stamp and the stored history with its list.
#include "eyetests/hyperopia/QH_Tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <ostream>

#include "core/ResourceStatic.h"
#include "eyetests/hyperopia/QH_HistoryPanel.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

// Only plan and distance vary between tests. The three counts and the date stamp keep the struct's
// defaults, so a test that needs them sets them on the returned record.
QH_Data Record(std::string plan, std::string distance = "一米（小）") {
    QH_Data d;
    d.VersionDropdown = "标准E字表";
    d.DistanceDropdown = std::move(distance);
    d.PlanDropdown = std::move(plan);
    d.EyeDropdown = "左眼";
    d.EyeDistanceDropdown = "一米";
    return d;
}

// Records told apart by their date stamp: "#0", "#1", ...
std::vector<QH_Data> Numbered(const std::string& prefix, int count) {
    // Suffixes start at 0, so the index of a record read back can be compared directly with its
    // stamp.
    std::vector<QH_Data> out;
    for (int i = 0; i < count; ++i) {
        QH_Data d = Record("1.0（5.0）");
        d.DateTime = prefix + std::to_string(i);
        out.push_back(d);
    }
    return out;
}

// The preference store, the log and the clock are shared by the whole process, so they are reset
// around each test to keep one test's history or fixed time out of the next.
class QH_ToolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        // Taking the recent lines also discards them; tests that count or search log lines then
        // see only their own.
        Log::TakeRecent();
    }
    void TearDown() override {
        PlayerPrefs::SetStore(nullptr);
        Application::SetClock(nullptr);
    }
};

struct SizeCase {
    const char* label;
    float acuity;
    int pictures;
    // Expected sizes at one, two and three metres. Each row follows 25 / acuity times the metres:
    // for 0.12 that is 208.33, 416.67 and 625.
    double at100, at200, at300;
};
// GoogleTest finds this overload by its name and argument type and prints the label for a failing
// case instead of the struct's raw bytes.
void PrintTo(const SizeCase& c, std::ostream* os) {
    *os << c.label;
}

// The Part's table, to two decimals.
const SizeCase kSizes[] = {
    {"0.1（4.0）", 0.1f, 2, 250, 500, 750},
    {"0.12（4.1）", 0.12f, 2, 208.33, 416.67, 625},
    {"0.15（4.2）", 0.15f, 2, 166.67, 333.33, 500},
    {"0.2（4.3）", 0.2f, 3, 125, 250, 375},
    {"0.25（4.4）", 0.25f, 3, 100, 200, 300},
    {"0.3（4.5）", 0.3f, 3, 83.33, 166.67, 250},
    {"0.4（4.6）", 0.4f, 4, 62.5, 125, 187.5},
    {"0.5（4.7）", 0.5f, 4, 50, 100, 150},
    {"0.6（4.8）", 0.6f, 5, 41.67, 83.33, 125},
    {"0.8（4.9）", 0.8f, 5, 31.25, 62.5, 93.75},
    {"1.0（5.0）", 1.0f, 6, 25, 50, 75},
    {"1.2（5.1）", 1.2f, 6, 20.83, 41.67, 62.5},
    {"1.5（5.2）", 1.5f, 7, 16.67, 33.33, 50},
};

class QH_SizeTest : public ::testing::TestWithParam<SizeCase> {};

// One record serves all three distances. Acuity and picture count depend on the plan label, so
// they are checked once, before the distance starts to change.
TEST_P(QH_SizeTest, MatchesTheTableAtEveryDistance) {
    const SizeCase& c = GetParam();
    QH_Data d = Record(c.label);
    EXPECT_FLOAT_EQ(QH_Tool::GetEyeDate(d), c.acuity);
    EXPECT_EQ(QH_Tool::GeTLoadNumber(d), c.pictures);
    const std::pair<const char*, double> distances[] = {
        {"一米（小）", c.at100}, {"二米（中）", c.at200}, {"三米（大）", c.at300}};
    for (auto& [distance, expected] : distances) {
        d.DistanceDropdown = distance;
        // Half a unit of the table's second decimal: 25 / 0.12 is 208.3333, which is 0.0033 away
        // from the listed 208.33.
        EXPECT_NEAR(QH_Tool::GetEyeSizeTexture(d), expected, 0.005) << distance;
    }
}

INSTANTIATE_TEST_SUITE_P(AcuityTable, QH_SizeTest, ::testing::ValuesIn(kSizes), [](const auto& info) {
    // "0.12（4.1）" is case Acuity0_12.
    std::string name = info.param.label;
    // The bracket is a multi-byte character. Its byte offset is where the ASCII part of the label
    // ends, so the cut leaves only the acuity.
    name = "Acuity" + name.substr(0, name.find("（"));
    // GoogleTest accepts only ASCII letters, digits and underscores in a parameter name, so the
    // dot has to go.
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
});

TEST_F(QH_ToolTest, NamedSizesAndOtherTexts) {
    EXPECT_NEAR(QH_Tool::GetEyeSizeTexture(Record("1.0（5.0）", "一米（小）")), 25.0f, 1e-3);
    EXPECT_NEAR(QH_Tool::GetEyeSizeTexture(Record("1.0（5.0）", "三米（大）")), 75.0f, 1e-3);
    EXPECT_NEAR(QH_Tool::GetEyeSizeTexture(Record("0.1（4.0）", "三米（大）")), 750.0f, 1e-3);
    // Any other distance text, an empty one included, is one metre.
    EXPECT_FLOAT_EQ(QH_Tool::GetEyeSizeTexture(Record("1.0（5.0）", "")),
                    QH_Tool::GetEyeSizeTexture(Record("1.0（5.0）", "一米（小）")));
    // The labels are exact: ASCII parentheses are another text.
    EXPECT_EQ(QH_Tool::GetEyeDate(Record("1.0(5.0)")), 0.0f);
    // An unknown label gives zero pictures as well as zero acuity.
    EXPECT_EQ(QH_Tool::GeTLoadNumber(Record("1.0(5.0)")), 0);
    // With an acuity of 0 the usual 25 / acuity would be infinite, so the size of an unknown label
    // must come out as a plain 0.
    EXPECT_EQ(QH_Tool::GetEyeSizeTexture(Record("1.0(5.0)")), 0.0f);
    // The list runs from the lowest acuity to the highest and has as many labels as kSizes has
    // rows.
    EXPECT_EQ(QH_Tool::AcuityLabels().size(), 13u);
    EXPECT_EQ(QH_Tool::AcuityLabels().front(), "0.1（4.0）");
    EXPECT_EQ(QH_Tool::AcuityLabels().back(), "1.5（5.2）");
}

TEST_F(QH_ToolTest, ChartKinds) {
    // Index, name and seconds. Valid indexes are 0 to 5; 6 and -1 are the nearest values outside
    // and must give the error text and no time.
    const std::tuple<int, const char*, int> kinds[] = {
        {0, "standard", 3}, {1, "graph", 5},        {2, "fruits", 5},     {3, "alphanumeric", 5},
        {4, "ctable", 3},   {5, "concavetable", 3}, {6, "请检查数据", 0}, {-1, "请检查数据", 0},
    };
    for (auto& [index, name, seconds] : kinds) {
        EXPECT_EQ(QH_Tool::GetSkinName(index), name) << index;
        EXPECT_EQ(QH_Tool::GetSkinTime(index), seconds) << index;
    }
    // The app's data folder, as every test that reaches the path tables sees it (they keep the first one).
    Runtime rt{TERVANE_TEST_DATA_DIR};
    // The path is the folder followed directly by the chart name, which works because the folder
    // ends in a slash, as the next check confirms.
    EXPECT_EQ(QH_Tool::GetSkinPath(4), ResourceStatic::StreamingAssets::HYPEROPIA() + "ctable");
    EXPECT_TRUE(ResourceStatic::StreamingAssets::HYPEROPIA().ends_with("/Common/Hyperopia/"));
}

TEST_F(QH_ToolTest, DateStampIsMonthDayHourMinuteWithATrailingBlank) {
    // Fixes the application clock at a local time in 2026, so the stamp can be compared as exact
    // text.
    auto at = [](int month, int day, int hour, int minute) {
        std::tm t{};
        t.tm_year = 2026 - 1900;
        // std::tm counts months from 0, so March is passed as 3 and stored as 2; years count from
        // 1900.
        t.tm_mon = month - 1;
        t.tm_mday = day;
        t.tm_hour = hour;
        t.tm_min = minute;
        // A negative value lets mktime work out daylight saving for the date. A fixed 0 could move
        // a summer time by an hour.
        t.tm_isdst = -1;
        auto point = std::chrono::system_clock::from_time_t(std::mktime(&t));
        // The point is captured by value because the clock function is called after this lambda
        // has returned.
        Application::SetClock([point] { return point; });
    };
    at(3, 7, 9, 5);
    EXPECT_EQ(QH_Tool::GetDateTime(), "03/07 09:05 ");
    at(12, 31, 23, 59);
    EXPECT_EQ(QH_Tool::GetDateTime(), "12/31 23:59 ");
}

TEST_F(QH_ToolTest, StoredTextHasTheNineKeysInOrder) {
    EXPECT_TRUE(QH_Tool::GetPrefsData().empty());
    QH_Data a = Record("0.1（4.0）", "二米（中）");
    a.TextureCount = 2;
    a.TrueCount = 1;
    a.FalseCount = 0;
    a.DateTime = "03/07 09:05 ";
    QH_Data b = Record("0.12（4.1）", "二米（中）");
    // The counts of b are left alone, to show that untouched ones are still written out, as 0.
    b.DateTime = "03/07 09:06 ";
    QH_Tool::SetPrefsData({a, b});
    // Comparing the whole string pins the key order, the absence of spaces and the unescaped
    // Chinese text, any of which a change to the struct or the writer could alter.
    EXPECT_EQ(
        PlayerPrefs::GetString("QH_HistoryData"),
        R"({"Datas":[{"VersionDropdown":"标准E字表","DistanceDropdown":"二米（中）","PlanDropdown":"0.1（4.0）",)"
        R"("EyeDropdown":"左眼","EyeDistanceDropdown":"一米","TextureCount":2,"TrueCount":1,"FalseCount":0,)"
        R"("DateTime":"03/07 09:05 "},{"VersionDropdown":"标准E字表","DistanceDropdown":"二米（中）",)"
        R"("PlanDropdown":"0.12（4.1）","EyeDropdown":"左眼","EyeDistanceDropdown":"一米","TextureCount":0,)"
        R"("TrueCount":0,"FalseCount":0,"DateTime":"03/07 09:06 "}]})");
    auto read = QH_Tool::GetPrefsData();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].PlanDropdown, "0.1（4.0）");
    EXPECT_EQ(read[0].TextureCount, 2);
    EXPECT_EQ(read[1].DateTime, "03/07 09:06 ");
    // The first record's stamp is logged.
    bool logged = false;
    for (auto& line : Log::TakeRecent())
        logged = logged || line.text == "03/07 09:05 ";
    EXPECT_TRUE(logged);
}

TEST_F(QH_ToolTest, NewBatchGoesInFrontKeepingItsOrderAndTheHistoryStopsAt200) {
    // kept is how many old records survive: the smaller of stored and 200 - batch. For 195 stored
    // and a batch of 7 that is 193, so old193 and old194 fall off the end.
    struct Case {
        int stored, batch, kept;
    };
    for (Case c : {Case{195, 7, 193}, Case{100, 3, 100}, Case{0, 5, 0}, Case{200, 1, 199}}) {
        SCOPED_TRACE(std::to_string(c.stored) + "+" + std::to_string(c.batch));
        // Empties the history between cases. Otherwise the 103 records of the second case would
        // still be there for the third, which expects none.
        PlayerPrefs::SetStore(nullptr);
        if (c.stored) QH_Tool::SetPrefsData(Numbered("old", c.stored));
        QH_Tool::SetPrefsData(Numbered("new", c.batch));
        auto read = QH_Tool::GetPrefsData();
        ASSERT_EQ(read.size(), static_cast<size_t>(c.batch + c.kept));
        for (int i = 0; i < c.batch; ++i)
            EXPECT_EQ(read[i].DateTime, "new" + std::to_string(i));
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(read[c.batch + i].DateTime, "old" + std::to_string(i));
    }
}

TEST_F(QH_ToolTest, UnreadableHistoryIsSetAsideLoggedWithoutItsTextAndReadsAsEmpty) {
    // Well-formed JSON, but a count holds text, so the fault lies in the field's type and not in
    // the syntax.
    const std::string broken = R"({"Datas":[{"TextureCount":"secret-looking text"}]})";
    PlayerPrefs::SetString("QH_HistoryData", broken);
    EXPECT_TRUE(QH_Tool::GetPrefsData().empty());
    EXPECT_EQ(PlayerPrefs::GetString("QH_HistoryData_Unreadable"), broken);
    // The bad text is moved, not copied: with the key gone, the next read finds no history instead
    // of failing again.
    EXPECT_FALSE(PlayerPrefs::HasKey("QH_HistoryData"));
    int warnings = 0;
    for (auto& line : Log::TakeRecent()) {
        // Lines of every level are searched, since the stored text must not leak through an info
        // or error line either.
        EXPECT_EQ(line.text.find("secret-looking"), std::string::npos);
        warnings += line.level == LogLevel::Warning;
    }
    EXPECT_EQ(warnings, 1);

    // A drill after it starts a new history; a second fault is kept beside the first.
    QH_Tool::SetPrefsData(Numbered("new", 2));
    EXPECT_EQ(QH_Tool::GetPrefsData().size(), 2u);
    PlayerPrefs::SetString("QH_HistoryData", "not json");
    // No read comes between the bad text and this call, so here it is the write that meets the
    // fault and sets the text aside.
    QH_Tool::SetPrefsData(Numbered("next", 1));
    EXPECT_EQ(PlayerPrefs::GetString("QH_HistoryData_Unreadable"), broken);
    // The second fault gets a numbered key, so the first one is not overwritten.
    EXPECT_EQ(PlayerPrefs::GetString("QH_HistoryData_Unreadable.2"), "not json");
    auto read = QH_Tool::GetPrefsData();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].DateTime, "next0");
}

TEST_F(QH_ToolTest, ParseAcceptsOnlyAHistory) {
    EXPECT_FALSE(QH_Tool::ParseHistory(""));
    EXPECT_FALSE(QH_Tool::ParseHistory("[]"));
    EXPECT_FALSE(QH_Tool::ParseHistory(R"({"Datas":{}})"));
    EXPECT_FALSE(QH_Tool::ParseHistory(R"({"Datas":[{"TrueCount":1.5}]})"));
    // Three thousand million is a whole number but exceeds 2147483647, the largest 32-bit int; it
    // must be refused, not wrapped.
    EXPECT_FALSE(QH_Tool::ParseHistory(R"({"Datas":[{"TrueCount":3000000000}]})"));
    // A missing list counts as an empty history, while a list of the wrong type, as above, is
    // refused.
    auto empty = QH_Tool::ParseHistory("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Datas.empty());
}

TEST_F(QH_ToolTest, HistoryPanelFillsRowsOfTenLabelsOrShowsTheNoDataPicture) {
    Runtime rt{TERVANE_TEST_DATA_DIR};
    GameObject* panelObject = GameObject::Create("History");
    // The panel stays inactive while it is built, so its references are set before the activation
    // that fills it.
    panelObject->SetActive(false);
    GameObject* row = GameObject::Create("Row", panelObject);
    for (int c = 0; c < 10; ++c)
        GameObject::Create("Cell" + std::to_string(c), row)->AddComponent<Text>();
    // The template is hidden, yet the rows made from it must be active, which cells() checks.
    row->SetActive(false);
    GameObject* noData = GameObject::Create("NoData", panelObject);
    GameObject* content = GameObject::Create("Content", panelObject);
    auto* panel = panelObject->AddComponent<QH_HistoryPanel>();
    panel->RowTemplate = Ref<GameObject>(row);
    panel->Image_NoData = Ref<GameObject>(noData);
    panel->Content = Ref<GameObject>(content);

    panelObject->SetActive(true);
    EXPECT_TRUE(noData->activeSelf());
    EXPECT_EQ(content->childCount(), 0u);
    // The list is filled on activation, so the panel has to be hidden before it can be shown with
    // new data.
    panelObject->SetActive(false);

    auto batch = Numbered("t", 2);
    batch[1].TextureCount = 4;
    batch[1].TrueCount = 3;
    batch[1].FalseCount = 1;
    QH_Tool::SetPrefsData(batch);
    panelObject->SetActive(true);
    EXPECT_FALSE(noData->activeSelf());
    ASSERT_EQ(content->childCount(), 2u);
    // Returns a row's ten texts and checks its name on the way. Names count from 1, so child 0 is
    // "Row1".
    auto cells = [&](size_t r) {
        std::vector<std::string> out;
        GameObject* line = content->GetChild(r);
        EXPECT_EQ(line->name(), "Row" + std::to_string(r + 1));
        EXPECT_TRUE(line->activeSelf());
        for (size_t c = 0; c < line->childCount(); ++c)
            out.push_back(line->GetChild(c)->GetComponent<Text>()->text);
        return out;
    };
    // Row number, the five choices, the three counts and the stamp. Index 1 is the second record,
    // hence the leading "2".
    EXPECT_EQ(cells(1), (std::vector<std::string>{"2", "标准E字表", "一米（小）", "1.0（5.0）", "左眼",
                                                  "一米", "4", "3", "1", "t1"}));
    panelObject->SetActive(false);

    // Shown again after a new drill: the rows are reused and one is added.
    QH_Tool::SetPrefsData(Numbered("u", 1));
    panelObject->SetActive(true);
    ASSERT_EQ(content->childCount(), 3u);
    EXPECT_EQ(cells(0)[9], "u0");
    // The order is now u0, t0, t1: the older records move down one row and are renumbered, so t1
    // goes from row 2 to row 3.
    EXPECT_EQ(cells(2)[0], "3");
    EXPECT_EQ(cells(2)[9], "t1");
}

}  // namespace
