/*
 * Turns the choices in the dropdowns into the start of a drill. Confirming converts the two level
 * selections to one index range, refuses a reversed range with a short tip, and collects the
 * captions into a first record plus the list of levels to walk. The drill panel is then shown and
 * handed both, in that order.
 */
#include "eyetests/hyperopia/QH_ConfigPanel.h"

#include <string>
#include <vector>

#include "core/Navigation.h"
#include "eyetests/hyperopia/QH_TrueSize.h"
#include "platform/object/GameObject.h"

namespace {

std::string Caption(const platform::Ref<platform::Dropdown>& dropdown) {
    return dropdown ? dropdown->SelectedOptionText() : std::string();
}

}  // namespace

void QH_ConfigPanel::Start() {
    // ShowTip returns at once while the tip is active, so a tip left visible by the scene would
    // never be hidden.
    if (Text_Tip) Text_Tip->gameObject()->SetActive(false);
}

platform::Coroutine QH_ConfigPanel::ShowTip() {
    // Confirming again while the tip is up does not prolong it.
    if (!Text_Tip || Text_Tip->gameObject()->activeSelf()) co_return;
    Text_Tip->gameObject()->SetActive(true);
    co_await platform::WaitForSeconds{1};
    // The text may have gone during the wait, so it is checked again.
    if (Text_Tip) Text_Tip->gameObject()->SetActive(false);
}

void QH_ConfigPanel::But_Affirm() {
    if (!StartPlanDropdown || !EndPlanDropdown) return;
    // The end list runs backwards, so its selection is mirrored into the start list's indices:
    // with 10 levels, value 0 becomes 9 and value 9 becomes 0. Equal start and end are accepted
    // and give a drill of one level.
    const int end = static_cast<int>(EndPlanDropdown->options.size()) - 1 - EndPlanDropdown->value;
    const int start = StartPlanDropdown->value;
    if (end < start) {
        StartCoroutine(ShowTip(), "ShowTip");
        return;
    }
    QH_Data record;
    record.VersionDropdown = Caption(VersionDropdown);
    record.DistanceDropdown = Caption(DistanceDropdown);
    record.PlanDropdown = Caption(StartPlanDropdown);
    record.EyeDropdown = Caption(EyeDropdown);
    record.EyeDistanceDropdown = Caption(EyeDistanceDropdown);
    // Only a placeholder: StartGameTran replaces it with the real stamp.
    record.DateTime = "录入时间出错";
    std::vector<std::string> levels;
    const auto& options = StartPlanDropdown->options;
    // The second bound matters if the end list is longer than the start list, from which the
    // captions are read.
    for (int i = start; i <= end && i < static_cast<int>(options.size()); ++i)
        levels.push_back(options[static_cast<size_t>(i)].text);
    if (!DrillPanel) return;
    // On a calibrated screen, a level too big for it is refused here rather than clipped in the drill.
    if (auto* trueSize = gameObject()->GetComponent<QH_TrueSize>();
        trueSize && !trueSize->Allows(record, levels))
        return;
    // Showing the drill panel empties its records, so it comes first.
    DrillPanel->gameObject()->SetActive(true);
    DrillPanel->StartGameTran(VersionDropdown ? VersionDropdown->value : 0, std::move(record),
                              std::move(levels));
}

void QH_ConfigPanel::ButtonQuitTrain() {
    Navigation::Navigate("HomePage");
}

TERVANE_COMPONENT(QH_ConfigPanel);
