#include "clinical/ClinicalSettingsPanel.h"

#include <cmath>
#include <cstdio>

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
    if (TextScreen) {
        const auto pxPerMm = ClinicalSettings::PxPerMm();
        char text[64];
        if (pxPerMm)
            std::snprintf(text, sizeof text, "屏幕校准：%.2f 像素/毫米", static_cast<double>(*pxPerMm));
        TextScreen->text = pxPerMm ? std::string(text) : std::string("屏幕校准：未校准");
    }
}

void ClinicalSettingsPanel::ButtonRedLens() {
    ClinicalSettings::SetRedLens(ClinicalSettings::RedLens() == Eye::Left ? Eye::Right : Eye::Left);
    Refresh();
}

TERVANE_COMPONENT(ClinicalSettingsPanel);
