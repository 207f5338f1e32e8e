/*
 * Draws the dose charts from one query of the session store. Draw reads 28 days of seconds, turns
 * them into whole minutes, and compares these with the goal for the bars, the strip and the
 * summary alike, so the three agree on which days met it. Each part is skipped when its reference
 * is unset, and a chart's container is cleared before it is drawn again.
 */
#include "clinical/DoseCharts.h"

#include <algorithm>
#include <cmath>

#include "clinical/ChartCanvas.h"
#include "clinical/ClinicalClock.h"
#include "clinical/ClinicalSettings.h"
#include "clinical/ClinicalStore.h"
#include "platform/ui/RectTransform.h"

namespace {

// An object without a RectTransform counts as zero-sized.
platform::Vector2 SizeOf(const platform::GameObject* object) {
    if (auto* rect = dynamic_cast<const platform::RectTransform*>(object->transform()))
        return rect->sizeDelta;
    return {0, 0};
}

// Rounds down, so a day is not shown as meeting the goal early: 59 minutes 50 seconds counts as 59
// and misses a goal of 60.
int Minutes(double seconds) {
    return static_cast<int>(std::floor(seconds / 60.0));
}

}  // namespace

void DoseCharts::OnEnable() {
    Draw();
}

void DoseCharts::Draw() {
    const int today = ClinicalClock::Today();
    // Both ends are included, so 27 days back plus today makes the strip's 28 days, and the bars'
    // 7 lie within them.
    const auto dose = ClinicalStore::Get().DoseByDay(today - 27, today);
    // Days missing from the map count as no play.
    auto seconds = [&](int day) {
        auto it = dose.find(day);
        return it == dose.end() ? 0.0 : it->second;
    };
    const int goal = ClinicalSettings::GoalMinutes();
    const auto met = ChartCanvas::Hex(0x3aa76d), some = ChartCanvas::Hex(0xa8d5ba),
               none = ChartCanvas::Hex(0xe3e9ef);
    const auto ink = ChartCanvas::Hex(0x2d3e50), faint = ChartCanvas::Hex(0x7a8b9b);

    if (Bars) {
        ChartCanvas chart(Bars.Get());
        chart.Clear();
        const auto size = SizeOf(Bars.Get());
        const float bottom = 44, top = size.y - 40, plot = top - bottom;
        // Starting from the goal keeps its line inside the plot even when all bars are shorter.
        // With a goal of 60 and a longest day of 90, the line sits at two thirds of the plot
        // height and that day's bar fills it.
        int scaleMinutes = goal;
        for (int d = today - 6; d <= today; ++d)
            scaleMinutes = std::max(scaleMinutes, Minutes(seconds(d)));
        const float slot = size.x / 7;
        const float goalY = bottom + plot * static_cast<float>(goal) / static_cast<float>(scaleMinutes);
        for (int i = 0; i < 7; ++i) {
            const int day = today - 6 + i;
            const int minutes = Minutes(seconds(day));
            const float h = plot * static_cast<float>(minutes) / static_cast<float>(scaleMinutes);
            // The bar takes 60 % of its slot, leaving 20 % on either side.
            const float x = slot * static_cast<float>(i) + slot * 0.2f;
            // The minimum height of 3 keeps a day without play visible as a thin grey bar.
            chart.Box(x, bottom, slot * 0.6f, std::max(h, 3.0f),
                      minutes >= goal ? met
                      : minutes > 0   ? some
                                      : none,
                      6);
            chart.Label(x + slot * 0.3f, bottom + std::max(h, 3.0f) + 16, slot, std::to_string(minutes), 22,
                        ink);
            chart.Label(x + slot * 0.3f, 18, slot, ClinicalClock::DayText(day).substr(5), 20, faint);
        }
        chart.Box(0, goalY - 1, size.x, 2, ChartCanvas::Hex(0xe07a3a));
        chart.Label(70, goalY + 14, 140, "目标 " + std::to_string(goal) + " 分钟", 20,
                    ChartCanvas::Hex(0xe07a3a));
    }
    if (Strip) {
        ChartCanvas chart(Strip.Get());
        chart.Clear();
        const auto size = SizeOf(Strip.Get());
        const float cell = size.x / 14;
        for (int i = 0; i < 28; ++i) {
            const int day = today - 27 + i;
            const int minutes = Minutes(seconds(day));
            const float x = cell * static_cast<float>(i % 14);
            // The older 14 days fill the upper row and the newer 14 the lower, so today, at index
            // 27, is the last cell of the lower row.
            const float y = i < 14 ? size.y / 2 : 0;
            chart.Box(x + 3, y + 3, cell - 6, size.y / 2 - 6,
                      minutes >= goal ? met
                      : minutes > 0   ? some
                                      : none,
                      6);
            if (day == today) chart.Label(x + cell / 2, y + size.y / 4, cell, "今", 20, ink);
        }
    }
    if (TextSummary) {
        int daysMet = 0;
        for (int d = today - 6; d <= today; ++d)
            daysMet += Minutes(seconds(d)) >= goal ? 1 : 0;
        TextSummary->text = "今日 " + std::to_string(Minutes(seconds(today))) + " / " + std::to_string(goal) +
                            " 分钟，近7天有 " + std::to_string(daysMet) + " 天达到目标";
    }
}

TERVANE_COMPONENT(DoseCharts);
