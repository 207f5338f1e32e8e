/*
 * Shows the clinical settings as rows of text and changes them from button handlers. A handler
 * reads the stored value, writes the next one and calls Refresh, which rebuilds the rows from
 * ClinicalSettings, so the panel holds no copy of its own. Rebuilding every row matters because
 * switching treatment mode also changes how the goal and symptom rows read. A row without its text
 * object is skipped.
 */
#include "clinical/ClinicalSettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clinical/ClinicalSettings.h"

namespace {

std::string Percent(float intensity) {
    // Rounds to the nearest whole percent: 0.456 shows as 46%, where a plain cast would give 45%.
    return std::to_string(static_cast<int>(std::lround(intensity * 100))) + "%";
}

}  // namespace

void ClinicalSettingsPanel::OnEnable() {
    Refresh();
}

void ClinicalSettingsPanel::Refresh() {
    if (TextRedLens)
        TextRedLens->text = "红色镜片：" + ClinicalSettings::EyeCaption(ClinicalSettings::RedLens());
    if (TextCrosstalk) {
        const float red = ClinicalSettings::LayerMaxRed(), blue = ClinicalSettings::LayerMaxBlue();
        // One layer below full intensity is enough to show both figures: red 0.8 with blue 1 reads
        // as 80% and 100%.
        TextCrosstalk->text = red >= 1 && blue >= 1
                                  ? std::string("眼镜校准：未校准")
                                  : "眼镜校准：红 " + Percent(red) + "  蓝 " + Percent(blue);
    }
    if (TextScreen) {
        const auto pxPerMm = ClinicalSettings::PxPerMm();
        char text[64];
        if (pxPerMm)
            std::snprintf(text, sizeof text, "屏幕校准：%.2f 像素/毫米", static_cast<double>(*pxPerMm));
        // The buffer is filled only when there is a calibration, so it is read under the same
        // condition.
        TextScreen->text = pxPerMm ? std::string(text) : std::string("屏幕校准：未校准");
    }
    const bool treatment = ClinicalSettings::Treatment();
    auto onOff = [](bool on) { return std::string(on ? "开" : "关"); };
    if (TextTreatment) TextTreatment->text = "治疗模式：" + onOff(treatment);
    if (TextWeakerEye)
        TextWeakerEye->text = "弱视眼：" + ClinicalSettings::EyeCaption(ClinicalSettings::WeakerEye());
    if (TextStep)
        TextStep->text = "对比度每日升幅：" + std::to_string(ClinicalSettings::StepPoints()) + " 点";
    // Treatment mode needs the goal and the questions; they read as on while it is.
    if (TextDoseGoal)
        TextDoseGoal->text =
            "每日训练目标：" + onOff(ClinicalSettings::DoseGoal()) + (treatment ? "（治疗模式）" : "");
    if (TextGoalMinutes)
        TextGoalMinutes->text = "目标时长：" + std::to_string(ClinicalSettings::GoalMinutes()) + " 分钟";
    if (TextSymptomCheck)
        TextSymptomCheck->text =
            "训练后询问不适：" + onOff(ClinicalSettings::SymptomCheck()) + (treatment ? "（治疗模式）" : "");
}

void ClinicalSettingsPanel::ButtonTreatment() {
    ClinicalSettings::SetTreatment(!ClinicalSettings::Treatment());
    Refresh();
}

void ClinicalSettingsPanel::ButtonWeakerEye() {
    // WeakerEye() returns left for any unknown entry, so the first tap then stores right.
    ClinicalSettings::SetWeakerEye(ClinicalSettings::WeakerEye() == Eye::Left ? Eye::Right : Eye::Left);
    Refresh();
}

void ClinicalSettingsPanel::ButtonStep() {
    const int step = ClinicalSettings::StepPoints();
    // StepPoints() returns only 0, 5 or 10, so the last branch stands for 10.
    ClinicalSettings::SetStepPoints(step == 0 ? 5 : step == 5 ? 10 : 0);
    Refresh();
}

void ClinicalSettingsPanel::ButtonDoseGoal() {
    ClinicalSettings::SetDoseGoal(!ClinicalSettings::DoseGoal());
    Refresh();
}

void ClinicalSettingsPanel::ButtonGoal(int minutes) {
    // SetGoalMinutes refuses values out of range, so the clamp is what lets a tap reach the limit:
    // 115 plus 10 becomes 120, and 15 minus 10 becomes 10.
    ClinicalSettings::SetGoalMinutes(std::clamp(ClinicalSettings::GoalMinutes() + minutes,
                                                ClinicalSettings::kGoalMinutesMin,
                                                ClinicalSettings::kGoalMinutesMax));
    Refresh();
}

void ClinicalSettingsPanel::ButtonSymptomCheck() {
    ClinicalSettings::SetSymptomCheck(!ClinicalSettings::SymptomCheck());
    Refresh();
}

void ClinicalSettingsPanel::ButtonRedLens() {
    // Only the lens entry changes; the weaker eye is a separate setting and stays as it is.
    ClinicalSettings::SetRedLens(ClinicalSettings::RedLens() == Eye::Left ? Eye::Right : Eye::Left);
    Refresh();
}

TERVANE_COMPONENT(ClinicalSettingsPanel);
