#include "eyetests/hyperopia/QH_HistoryPanel.h"

#include <string>

#include "eyetests/hyperopia/QH_Tool.h"
#include "platform/base/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Text.h"

using platform::GameObject;
using platform::Text;

namespace {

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
}

TERVANE_COMPONENT(QH_HistoryPanel);
