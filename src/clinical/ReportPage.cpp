/*
 * Shows the report's results on screen and starts its export. Each time the page is enabled, Draw
 * collects fresh data and fills the widgets that are assigned. ButtonGenerate collects again
 * instead of reusing what was drawn, so the files hold the records as they stand at the tap. The
 * charts here measure y upwards from the bottom, the reverse of ReportDocument.
 */
#include "clinical/ReportPage.h"

#include <algorithm>

#include "clinical/ChartCanvas.h"
#include "clinical/ClinicalClock.h"
#include "clinical/ReportData.h"
#include "clinical/ReportDocument.h"
#include "core/tools/CommonTools.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/ui/RectTransform.h"

namespace {

// Falls back to a zero size when the object has no RectTransform.
platform::Vector2 SizeOf(const platform::GameObject* object) {
    if (auto* rect = dynamic_cast<const platform::RectTransform*>(object->transform()))
        return rect->sizeDelta;
    return {0, 0};
}

// Decided when the program is built, not while it runs.
bool OnAPhone() {
#if defined(__ANDROID__) || defined(TERVANE_IOS)
    return true;
#else
    return false;
#endif
}

}  // namespace

void ReportPage::OnEnable() {
    Draw();
}

void ReportPage::Draw() {
    const ReportData data = ReportData::Collect();
    const int days = data.toDay - data.fromDay + 1;
    const platform::Color eyeColours[] = {ChartCanvas::Hex(0x2f80c8), ChartCanvas::Hex(0xd9594c),
                                          ChartCanvas::Hex(0x7366b3)};
    const auto faint = ChartCanvas::Hex(0x7a8b9b), grid = ChartCanvas::Hex(0xe3e9ef);
    if (Acuity) {
        ChartCanvas chart(Acuity.Get());
        // Draw runs again each time the page is shown, so the earlier shapes have to go first or
        // they would pile up.
        chart.Clear();
        const auto size = SizeOf(Acuity.Get());
        // Leaves 60 on the left for the scale labels, 30 below for the legend and 10 at the top
        // and right. A chart 400 high keeps 360 for the plot.
        const float left = 60, bottom = 30, plotW = size.x - left - 10, plotH = size.y - bottom - 10;
        for (float v : {0.5f, 1.0f, 1.5f}) {
            // With a plot height of 360, the line for 0.5 lies at 30 + 360 * 0.5 / 1.5 = 150.
            const float y = bottom + plotH * v / 1.5f;
            chart.Box(left, y, plotW, 1, grid);
            chart.Label(left / 2, y, left, v == 1.0f ? "1.0" : v == 0.5f ? "0.5" : "1.5", 18, faint);
        }
        chart.Box(left, bottom, plotW, 2, faint);
        std::vector<std::string> eyes;
        for (const auto& a : data.acuity)
            if (std::find(eyes.begin(), eyes.end(), a.eye) == eyes.end()) eyes.push_back(a.eye);
        for (size_t e = 0; e < eyes.size(); ++e) {
            const auto colour = eyeColours[e % 3];
            for (const auto& a : data.acuity) {
                if (a.eye != eyes[e]) continue;
                // The added 0.5 puts the dot in the middle of its day's slot, as DayX does in the
                // document.
                const float x = left + plotW * (static_cast<float>(a.day - data.fromDay) + 0.5f) /
                                           static_cast<float>(days);
                // Levels above 1.5 are held at the top line so the dot stays inside the plot.
                const float y = bottom + plotH * static_cast<float>(std::min(a.acuity, 1.5)) / 1.5f;
                // A radius of half the side turns the 14-unit box into a round dot, and the - 7
                // centres it on the point.
                chart.Box(x - 7, y - 7, 14, 14, colour, 7);
            }
            // Legend entries are 130 apart: the first is placed at 120, the second at 250.
            chart.Label(left + 60 + 130 * static_cast<float>(e), 12, 130, "● " + eyes[e], 20, colour);
        }
        if (eyes.empty()) chart.Label(size.x / 2, size.y / 2, size.x, "这段时间没有远视量化结果", 22, faint);
    }
    if (TextResults) {
        std::string text;
        for (const auto& line : data.LastResults())
            text += (text.empty() ? "" : "\n") + line;
        TextResults->text = text;
    }
    if (Contrast) {
        ChartCanvas chart(Contrast.Get());
        chart.Clear();
        const auto size = SizeOf(Contrast.Get());
        chart.Box(0, 0, size.x, 2, faint);
        for (auto [day, percent] : data.contrast) {
            const float slot = size.x / static_cast<float>(days);
            const float x = slot * static_cast<float>(day - data.fromDay);
            // The bar takes the middle 70 % of its slot. At a width of 560 with 28 days a slot is
            // 20, so the last day starts at 540 and its bar runs from 543 to 557. It stands on the
            // 2-unit base line, and 100 % ends 2 below the top.
            chart.Box(x + slot * 0.15f, 2, slot * 0.7f, (size.y - 4) * static_cast<float>(percent) / 100.0f,
                      eyeColours[0], 3);
        }
    }
    if (TextContrast)
        TextContrast->text =
            data.treatment && !data.contrast.empty()
                ? "对侧眼对比度（今天 " + std::to_string(data.contrast.rbegin()->second) + "%）"
                : std::string("对侧眼对比度：治疗模式未开启");
    if (TextSymptoms) {
        std::string text = data.symptomNotes.empty() ? "不适记录：没有" : "不适记录：";
        // Shows at most three notes, taken from the end of the list; the document has room for
        // more.
        for (size_t i = 0; i < data.symptomNotes.size() && i < 3; ++i)
            text += "\n" + data.symptomNotes[data.symptomNotes.size() - 1 - i];
        TextSymptoms->text = text;
    }
}

void ReportPage::ButtonGenerate() {
    const ReportData data = ReportData::Collect();
    // Named after the last day of the collected data, so the file name and the date range inside
    // it agree even if midnight passes meanwhile.
    const auto pdf = ReportDocument::DefaultPdf(data.toDay);
    auto png = pdf;
    png.replace_extension(".png");
    std::string error;
    if (!ReportDocument::Write(data, pdf, png, &error)) {
        // The detailed reason goes to the log, while the parent sees a short message.
        platform::Log::Error("报告生成失败：" + error);
        CommonTools::WarningTip("报告生成失败");
        return;
    }
    if (TextPath) TextPath->text = "已保存：" + pdf.string();
    CommonTools::WarningTip("报告已生成");
    // On a phone the saved path is shown but the file is not opened.
    if (!OnAPhone()) platform::Application::OpenFile(pdf);
}

TERVANE_COMPONENT(ReportPage);
