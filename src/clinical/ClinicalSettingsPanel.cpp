#include "clinical/ClinicalSettingsPanel.h"

#include <cmath>

#include "clinical/ClinicalSettings.h"

namespace {

std::string Percent(float intensity) {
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
        TextCrosstalk->text = red >= 1 && blue >= 1
                                  ? std::string("眼镜校准：未校准")
                                  : "眼镜校准：红 " + Percent(red) + "  蓝 " + Percent(blue);
    }
}

void ClinicalSettingsPanel::ButtonRedLens() {
    ClinicalSettings::SetRedLens(ClinicalSettings::RedLens() == Eye::Left ? Eye::Right : Eye::Left);
    Refresh();
}

TERVANE_COMPONENT(ClinicalSettingsPanel);
