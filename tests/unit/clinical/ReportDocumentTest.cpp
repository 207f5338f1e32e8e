// The parent report: what the records give it (best level per eye and day, last results, symptom notes)
// and the files it writes, read back with poppler's tools: the text holds the nickname, the date range and
// the disclaimer, and the PDF is one A4 page.
#include "clinical/ReportDocument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalResults.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "platform/app/Application.h"
#include "platform/prefs/PlayerPrefs.h"

namespace fs = std::filesystem;

namespace {

// Runs the command through popen and returns what it wrote to standard output. A pipe that can't
// be opened gives an empty string, and the exit status is dropped when pclose runs as the deleter,
// so a tool that is missing or fails shows up only as expected text not being found.
std::string Shell(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    size_t n = 0;
    // Appends just the n bytes each fread delivered, since the last block is usually shorter than
    // the buffer; a count of 0 means end of output or a read error.
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0)
        out.append(buffer.data(), n);
    return out;
}

class ReportDocumentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::PlayerPrefs::SetStore(nullptr);
        ClinicalStore::Use(nullptr);
        // A pinned day makes the dates in the assertions constant: the report covers 28 days
        // counting both ends, so 2027-03-28 gives a range starting on 2027-03-01.
        today = *ClinicalClock::ParseDay("2027-03-28");
        ClinicalClock::SetTestDay(today);
        // The process id keeps test processes running at the same time out of each other's files,
        // and remove_all clears leftovers from an earlier process with the same id. Nothing here
        // creates the directory again, so Write is expected to make it.
        dir = fs::temp_directory_path() / ("tervane-report-" + std::to_string(::getpid()));
        fs::remove_all(dir);
    }
    void TearDown() override {
        ClinicalStore::Use(nullptr);
        platform::PlayerPrefs::SetStore(nullptr);
        platform::Application::SetClock(nullptr);
        fs::remove_all(dir);
    }
    int today = 0;
    fs::path dir;
};

TEST_F(ReportDocumentTest, BestLevelPerEyeAndDayIsTheHighestWithMoreRightThanWrong) {
    // The last two numbers of each row are the right and wrong answers. For the left eye two days
    // ago, 0.5 is the highest level but ties 2 to 2, so 0.4 with 2 to 1 wins over 0.3 with 3 to 1.
    const std::vector<AcuityResult> results = {
        {today - 2, "左眼", "0.3（4.5）", 0.3, 3, 1},
        {today - 2, "左眼", "0.5（4.7）", 0.5, 2, 2},  // a tie is no pass
        {today - 2, "左眼", "0.4（4.6）", 0.4, 2, 1},
        {today - 2, "右眼", "0.8（4.9）", 0.8, 1, 0},
        {today - 1, "左眼", "0.6（4.8）", 0.6, 4, 0},
        {today - 1, "右眼", "1.0（5.0）", 1.0, 0, 3},  // all wrong
    };
    auto best = ClinicalResults::BestPerEyeAndDay(results);
    // Three entries from six rows: the right eye's 0 to 3 yesterday leaves no entry for that day,
    // not one with an empty level.
    ASSERT_EQ(best.size(), 3u);
    // The order is part of what is checked: the right eye comes before the left, and within an eye
    // the older day comes first.
    EXPECT_EQ(best[0].eye, "右眼");
    EXPECT_EQ(best[0].level, "0.8（4.9）");
    EXPECT_EQ(best[1].eye, "左眼");
    EXPECT_EQ(best[1].day, today - 2);
    EXPECT_EQ(best[1].level, "0.4（4.6）");
    EXPECT_EQ(best[2].level, "0.6（4.8）");
}

TEST_F(ReportDocumentTest, TheReportIsOneA4PageWithTheNicknameDateRangeResultsAndDisclaimer) {
    platform::PlayerPrefs::SetString("MyUserInfoNickName", "小明");
    // Has to come before the Record calls below, because results are dropped while no aid is in
    // use.
    ClinicalSettings::SetDoseGoal(true);
    auto& store = ClinicalStore::Get();
    // Sessions of 12 to 16 minutes, today back to four days ago. Only yesterday's (d == 1) has
    // symptom answers, which is why the single note is dated 03-27; its two None answers add no
    // note.
    for (int d = 0; d < 5; ++d) {
        const int64_t id = store.BeginSession("PlaneWars", today - d);
        store.SetSessionSeconds(id, 60.0 * (12 + d));
        if (d == 1) store.SetSymptoms(id, SymptomAnswers{Symptom::None, Symptom::ALittle, Symptom::None});
    }
    ClinicalResults::RecordAcuity({{0, "右眼", "0.6（4.8）", 0.6, 3, 1}});
    ClinicalResults::RecordStrabismus("外斜", "轻度", "--", "--");

    const ReportData data = ReportData::Collect();
    EXPECT_EQ(data.nickname, "小明");
    EXPECT_EQ(data.DateRange(), "2027-03-01 至 2027-03-28");
    ASSERT_EQ(data.symptomNotes.size(), 1u);
    EXPECT_EQ(data.symptomNotes[0], "03-27 看东西重影：有一点");

    // The PNG has no text to read back, so its size is checked instead: 210 x 297 mm at 6 px/mm is
    // 1260 x 1782 pixels.
    const fs::path pdf = dir / "report.pdf", png = dir / "report.png";
    std::string error;
    ASSERT_TRUE(ReportDocument::Write(data, pdf, png, &error)) << error;
    const std::string text = Shell("pdftotext -layout '" + pdf.string() + "' -");
    for (const char* expected :
         {"训练报告", "小明", "2027-03-01 至 2027-03-28", "本应用不能代替医生的检查和诊断",
          "远视量化 右眼：0.6（4.8）", "斜视自测 左眼：外斜 轻度", "看东西重影：有一点"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;

    const std::string info = Shell("pdfinfo '" + pdf.string() + "'");
    EXPECT_NE(info.find("Pages:"), std::string::npos) << info;
    EXPECT_NE(info.find(" 1\n", info.find("Pages:")), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;
    // pdftoppm draws the one page: an A4 page at 72 dpi is 595.3 x 841.9 points, 596 x 842 pixels.
    Shell("pdftoppm -r 72 -png '" + pdf.string() + "' '" + (dir / "page").string() + "'");
    std::vector<fs::path> pages;
    // pdftoppm writes one numbered file per page, so counting names that start with "page" counts
    // the pages; report.png in the same directory doesn't match the prefix.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("page", 0) == 0) pages.push_back(e.path());
    ASSERT_EQ(pages.size(), 1u);
    const std::string size = Shell("file '" + pages[0].string() + "'");
    EXPECT_NE(size.find("596 x 842"), std::string::npos) << size;
    // The PNG of the same page: 6 px/mm.
    EXPECT_NE(Shell("file '" + png.string() + "'").find("1260 x 1782"), std::string::npos);
}

TEST_F(ReportDocumentTest, ResultsAreKeptOnlyOnceTheAidsAreInUse) {
    ClinicalResults::RecordStrabismus("内斜", "中度", "--", "--");
    ClinicalResults::RecordAcuity({{0, "左眼", "0.5（4.7）", 0.5, 2, 0}});
    EXPECT_TRUE(ClinicalStore::Get().StrabismusResults().empty());
    EXPECT_TRUE(ClinicalStore::Get().AcuityResults().empty());
    // Setting the screen scale alone counts as using the aids. The size of 1 below also shows that
    // the result recorded earlier is not added afterwards.
    ClinicalSettings::SetPxPerMm(4);
    ClinicalResults::RecordStrabismus("内斜", "中度", "--", "--");
    EXPECT_EQ(ClinicalStore::Get().StrabismusResults().size(), 1u);
}

}  // namespace
