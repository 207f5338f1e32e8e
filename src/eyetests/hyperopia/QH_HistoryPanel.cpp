/*
 * Fills a scrolling list from the stored drill history. Each time the panel is enabled it reads
 * the records through QH_Tool, reuses the rows already under Content, clones RowTemplate where
 * rows are lacking and writes ten texts into each row. FitContent then sets the scroll height from
 * the finished rows, so it has to run after the loop.
 */
#include "eyetests/hyperopia/QH_HistoryPanel.h"

#include <algorithm>
#include <string>

#include "eyetests/hyperopia/QH_Tool.h"
#include "platform/base/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/VerticalLayoutGroup.h"

using platform::GameObject;
using platform::Text;

namespace {

// Looks on the cell itself first, then below it. A row with fewer children than asked gives null,
// and Refresh then leaves that column out.
Text* Label(GameObject* row, size_t index) {
    if (index >= row->childCount()) return nullptr;
    GameObject* cell = row->GetChild(index);
    if (auto* text = cell->GetComponent<Text>()) return text;
    return cell->GetComponentInChildren<Text>(true);
}

}  // namespace

void QH_HistoryPanel::OnEnable() {
    Refresh();
}

void QH_HistoryPanel::Refresh() {
    const std::vector<QH_Data> datas = QH_Tool::GetPrefsData();
    if (Image_NoData) Image_NoData->SetActive(datas.empty());
    if (!Content) return;
    for (size_t i = 0; i < datas.size(); ++i) {
        GameObject* row = nullptr;
        if (i < Content->childCount()) {
            row = Content->GetChild(i);
        } else {
            if (!RowTemplate) {
                platform::Log::Error("远视量化历史列表缺少行模板");
                return;
            }
            row = platform::Instantiate(RowTemplate.Get(), Content.Get());
            // Named by number, so that a row can be found by its path.
            row->SetName("Row" + std::to_string(i + 1));
            // Switched on explicitly, so that the row shows even when the template is kept
            // inactive.
            row->SetActive(true);
        }
        const QH_Data& d = datas[i];
        const std::string cells[10] = {std::to_string(i + 1),
                                       d.VersionDropdown,
                                       d.DistanceDropdown,
                                       d.PlanDropdown,
                                       d.EyeDropdown,
                                       d.EyeDistanceDropdown,
                                       std::to_string(d.TextureCount),
                                       std::to_string(d.TrueCount),
                                       std::to_string(d.FalseCount),
                                       d.DateTime};
        for (size_t c = 0; c < 10; ++c)
            if (Text* label = Label(row, c)) label->text = cells[c];
    }
    FitContent();
}

// The scroll view scrolls over Content's height: make it as tall as the column of rows it holds.
void QH_HistoryPanel::FitContent() {
    auto* content = dynamic_cast<platform::RectTransform*>(Content->transform());
    auto* row = RowTemplate ? dynamic_cast<platform::RectTransform*>(RowTemplate->transform()) : nullptr;
    // Without a template there is no row height to multiply, so Content keeps the height it has.
    if (!content || !row) return;
    const float rows = static_cast<float>(Content->childCount());
    float height = rows * row->sizeDelta.y;
    // Five rows of 60 with spacing 10 and padding 20 above and below give 300 + 40 + 40 = 380. The
    // max keeps an empty list from subtracting one spacing.
    if (auto* column = Content->GetComponent<platform::VerticalLayoutGroup>())
        height += std::max(rows - 1, 0.0f) * column->spacing + column->padding.top + column->padding.bottom;
    content->sizeDelta.y = height;
}

TERVANE_COMPONENT(QH_HistoryPanel);
