/*
 * Lays out the report on a single page in millimetres, with y growing downwards, and writes it to
 * disk. Build places three charts at fixed heights, then the text sections, where a running y
 * moves down with each line. The charts share DayX, so a given day stands at the same x in all
 * three. Write builds the page once and renders both files from it, the PDF first.
 */
#include "clinical/ReportDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "platform/app/Application.h"

using platform::Color;
using platform::PageDocument;

namespace {

constexpr Color kInk{0.18f, 0.24f, 0.31f, 1};
constexpr Color kFaint{0.48f, 0.55f, 0.61f, 1};
constexpr Color kGrid{0.89f, 0.91f, 0.94f, 1};
constexpr Color kMet{0.23f, 0.65f, 0.43f, 1};
constexpr Color kSome{0.66f, 0.84f, 0.73f, 1};
constexpr Color kGoal{0.88f, 0.48f, 0.23f, 1};
constexpr Color kWarn{0.71f, 0.28f, 0.18f, 1};
constexpr Color kEyes[] = {{0.18f, 0.5f, 0.78f, 1}, {0.85f, 0.35f, 0.3f, 1}, {0.45f, 0.4f, 0.7f, 1}};

// The margins are equal: 18 + 174 + 18 makes the 210 mm width of the page.
constexpr double kLeft = 18, kWidth = 174;

void Section(PageDocument& page, double y, const std::string& title) {
    page.Text(kLeft, y, kWidth, title, 12, kInk, true);
}

// Days along x: the centre of day `i` of `count` in [x, x + width].
double DayX(int i, int count, double x, double width) {
    // The half step centres a day in its slot. With 28 days over 174 mm a slot is about 6.2 mm, so
    // day 0 stands 3.1 mm in from the left edge.
    return x + width * (i + 0.5) / count;
}

}  // namespace

PageDocument ReportDocument::Build(const ReportData& d) {
    PageDocument page;
    const int days = d.toDay - d.fromDay + 1;
    page.Text(kLeft, 14, kWidth, "训练报告", 20, kInk, true);
    page.Text(kLeft, 26, kWidth, "孩子：" + d.nickname + "        日期：" + d.DateRange(), 11, kInk);
    page.Text(kLeft, 33, kWidth, ClinicalSettings::kDisclaimer, 10, kWarn);

    // Daily play time against the goal.
    Section(page, 42, "每日训练时长（分钟，目标 " + std::to_string(d.goalMinutes) + " 分钟）");
    const double chartTop = 50, chartHeight = 36, chartBottom = chartTop + chartHeight;
    // The scale starts at the goal and grows with longer days, so the goal line and the tallest
    // bar both stay inside the chart.
    double maxMinutes = d.goalMinutes;
    for (auto [day, seconds] : d.doseSeconds)
        maxMinutes = std::max(maxMinutes, seconds / 60.0);
    page.Rect(kLeft, chartBottom, kWidth, 0.3, kFaint);
    for (int i = 0; i < days; ++i) {
        const int day = d.fromDay + i;
        auto it = d.doseSeconds.find(day);
        // A day without a record still takes its slot, with a bar of height 0. Minutes are rounded
        // down as on the home tab, so both agree on whether the goal was met.
        const double minutes = it == d.doseSeconds.end() ? 0 : std::floor(it->second / 60.0);
        // With a goal of 30 and no longer day, 10 minutes give 36 * 10 / 30 = 12 mm.
        const double h = chartHeight * minutes / maxMinutes;
        const double x = DayX(i, days, kLeft, kWidth);
        // The bar starts at its top edge, chartBottom - h, because y grows downwards; x - 2
        // centres its 4 mm on the day.
        page.Rect(x - 2, chartBottom - h, 4, h, minutes >= d.goalMinutes ? kMet : kSome);
        // Dates stand under days 0, 7, 14, 21 and the last one, 27. The closest two are six slots
        // or about 37 mm apart, so the 16 mm labels do not overlap.
        if (i % 7 == 0 || i == days - 1)
            page.Text(x - 8, chartBottom + 1, 16, ClinicalClock::DayText(day).substr(5), 7, kFaint, false,
                      PageDocument::Align::Center);
    }
    // Drawn after the bars so that the line stays visible across them.
    const double goalY = chartBottom - chartHeight * d.goalMinutes / maxMinutes;
    page.Line(kLeft, goalY, kLeft + kWidth, goalY, 0.4, kGoal);

    // The hyperopia drill's best level per eye and day.
    Section(page, 96, "远视量化：每天答对多于答错的最好视力（每只眼）");
    const double aTop = 104, aHeight = 34, aBottom = aTop + aHeight;
    page.Rect(kLeft, aBottom, kWidth, 0.3, kFaint);
    for (double v : {0.5, 1.0, 1.5}) {
        // The axis runs from 0 to 1.5 over 34 mm, so 1.0 lies about 22.7 mm above the base line.
        const double y = aBottom - aHeight * v / 1.5;
        page.Line(kLeft, y, kLeft + kWidth, y, 0.15, kGrid);
        char label[16];
        std::snprintf(label, sizeof label, "%.1f", v);
        page.Text(kLeft - 9, y - 2, 8, label, 7, kFaint, false, PageDocument::Align::Right);
    }
    // Eyes are listed in order of first appearance, which fixes each one's colour and legend
    // place. ReportPage builds its list in the same way, so the order matches there.
    std::vector<std::string> eyes;
    for (const auto& a : d.acuity)
        if (std::find(eyes.begin(), eyes.end(), a.eye) == eyes.end()) eyes.push_back(a.eye);
    for (size_t e = 0; e < eyes.size(); ++e) {
        const Color color = kEyes[e % std::size(kEyes)];
        // A negative px means there is no earlier point to join; real points lie at kLeft or
        // further right.
        double px = -1, py = -1;
        for (const auto& a : d.acuity) {
            if (a.eye != eyes[e]) continue;
            const double x = DayX(a.day - d.fromDay, days, kLeft, kWidth);
            // A level above 1.5 is drawn on the top line instead of running into the section
            // above.
            const double y = aBottom - aHeight * std::min(a.acuity, 1.5) / 1.5;
            // Joins one result to the next however many days lie between, so a gap shows as a long
            // straight line.
            if (px >= 0) page.Line(px, py, x, y, 0.5, color);
            page.Rect(x - 1, y - 1, 2, 2, color);
            px = x;
            py = y;
        }
        page.Text(kLeft + static_cast<double>(e) * 30, aBottom + 2, 30, "■ " + eyes[e], 8, color);
    }
    if (eyes.empty())
        page.Text(kLeft, aTop + 14, kWidth, "这段时间没有远视量化结果", 9, kFaint, false,
                  PageDocument::Align::Center);

    // The contrast curve.
    Section(page, 148, "治疗模式：弱视眼对侧眼的对比度");
    const double cTop = 156, cHeight = 26, cBottom = cTop + cHeight;
    // The empty map is ruled out here too, because rbegin() below needs at least one entry.
    if (d.treatment && !d.contrast.empty()) {
        page.Rect(kLeft, cBottom, kWidth, 0.3, kFaint);
        double px = -1, py = -1;
        for (auto [day, percent] : d.contrast) {
            const double x = DayX(day - d.fromDay, days, kLeft, kWidth);
            // 100 % reaches the top of the chart, cTop, and 0 % lies on the base line.
            const double y = cBottom - cHeight * percent / 100.0;
            if (px >= 0) page.Line(px, py, x, y, 0.5, kEyes[0]);
            page.Rect(x - 0.8, y - 0.8, 1.6, 1.6, kEyes[0]);
            px = x;
            py = y;
        }
        page.Text(kLeft - 9, cTop - 2, 8, "100%", 7, kFaint, false, PageDocument::Align::Right);
        page.Text(kLeft - 9, cBottom - 3, 8, "0%", 7, kFaint, false, PageDocument::Align::Right);
        // The map is sorted by day, so its last entry is the latest one collected.
        page.Text(kLeft, cBottom + 2, kWidth, "今天 " + std::to_string(d.contrast.rbegin()->second) + "%", 8,
                  kFaint);
    } else {
        page.Text(kLeft, cTop + 8, kWidth, "治疗模式未开启", 9, kFaint, false, PageDocument::Align::Center);
    }

    // Last results per eye, the strabismus self-tests and the symptom notes.
    double y = 192;
    Section(page, y, "最近结果");
    y += 8;
    // Each line pushes the rest of the page down by 6 mm, so more results leave less room for the
    // symptom notes.
    for (const auto& line : d.LastResults()) {
        page.Text(kLeft, y, kWidth, line, 9.5, kInk);
        y += 6;
    }
    // LastResults prints a single self-test, so the number is added once there are more.
    if (d.strabismus.size() > 1) {
        page.Text(kLeft, y, kWidth, "斜视自测共 " + std::to_string(d.strabismus.size()) + " 次", 9, kFaint);
        y += 6;
    }
    y += 3;
    Section(page, y, "不适记录");
    y += 8;
    if (d.symptomNotes.empty()) {
        page.Text(kLeft, y, kWidth, "没有记录到不适", 9.5, kFaint);
        y += 6;
    }
    // Walks the list from its end and stops before the footer line at 280, so when space runs out
    // the notes at the front of the list are dropped. With one result line and no self-test count,
    // y starts at 217 and ten notes fit, the last at 271.
    for (size_t i = 0; i < d.symptomNotes.size() && y < 272; ++i) {
        page.Text(kLeft, y, kWidth, d.symptomNotes[d.symptomNotes.size() - 1 - i], 9.5, kInk);
        y += 6;
    }
    page.Line(kLeft, 280, kLeft + kWidth, 280, 0.2, kGrid);
    page.Text(kLeft, 283, kWidth,
              std::string(ClinicalSettings::kDisclaimer) + "。本报告由家庭训练记录生成，仅供参考。", 9, kWarn,
              false, PageDocument::Align::Center);
    return page;
}

bool ReportDocument::Write(const ReportData& data, const std::filesystem::path& pdf,
                           const std::filesystem::path& png, std::string* error) {
    const PageDocument page = Build(data);
    // A failed PDF ends the work before the PNG is tried. If just the PNG fails, the result is
    // also false although the PDF has been written. An empty png path skips the picture and counts
    // as success.
    if (!page.WritePdf(pdf, error)) return false;
    // 6 px/mm: 1260 x 1782, sharp on a phone and small enough to share.
    return png.empty() || page.WritePng(png, 6, error);
}

// Only puts the path together and does not create the folder. The name depends on the day alone,
// so a second report on the same day goes to the same path.
std::filesystem::path ReportDocument::DefaultPdf(int day) {
    return platform::Application::PersistentDataPath() / "reports" /
           ("训练报告-" + ClinicalClock::DayText(day) + ".pdf");
}
