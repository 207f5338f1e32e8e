/*
 * Runs the calibration as a small state machine of one layer and one percentage. Choosing a layer
 * restarts at 100, steps move the percentage, and each of these redraws through Show. Nothing
 * reaches ClinicalSettings until ButtonVanished saves the current percentage as a fraction, or
 * ButtonReset puts both layers back to 1.
 */
#include "clinical/CrosstalkPanel.h"

#include <algorithm>
#include <cmath>

#include "clinical/ClinicalSettings.h"
#include "core/tools/CommonTools.h"

using Layer = DichopticPalette::Layer;

void CrosstalkPanel::OnEnable() {
    ButtonLayer(0);
}

void CrosstalkPanel::ButtonLayer(int layer) {
    _layer = layer == 1 ? Layer::Blue : Layer::Red;
    _percent = 100;
    Show();
}

void CrosstalkPanel::ButtonStep(int percent) {
    // Clamped, so a step past either end stops there: 3 with a step of -5 becomes 0.
    _percent = std::clamp(_percent + percent, 0, 100);
    Show();
}

void CrosstalkPanel::ButtonVanished() {
    const float intensity = static_cast<float>(_percent) / 100.0f;
    if (_layer == Layer::Red) {
        ClinicalSettings::SetLayerMaxRed(intensity);
    } else {
        ClinicalSettings::SetLayerMaxBlue(intensity);
    }
    CommonTools::WarningTip(_layer == Layer::Red ? "红色已校准" : "蓝色已校准");
}

void CrosstalkPanel::ButtonReset() {
    // DichopticPalette::For treats 1 as uncalibrated and uses the pure colour.
    ClinicalSettings::SetLayerMaxRed(1);
    ClinicalSettings::SetLayerMaxBlue(1);
    ButtonLayer(0);
}

void CrosstalkPanel::Show() {
    // With the red lens on the left, the red patch is judged by the right eye with the left
    // covered; the blue patch is the reverse.
    const Eye redLens = ClinicalSettings::RedLens();
    const Eye other = redLens == Eye::Left ? Eye::Right : Eye::Left;
    // The patch of a layer must vanish for the eye that looks through the other colour's lens.
    const Eye looking = _layer == Layer::Red ? other : redLens;
    const Eye covered = looking == Eye::Left ? Eye::Right : Eye::Left;
    const char* colour = _layer == Layer::Red ? "红色" : "蓝色";
    if (Patch) Patch->color = DichopticPalette::AtIntensity(_layer, static_cast<float>(_percent) / 100.0f);
    if (TextInstruction)
        TextInstruction->text = "戴好红蓝眼镜，遮住" + ClinicalSettings::EyeCaption(covered) + "，只用" +
                                ClinicalSettings::EyeCaption(looking) + "看。\n把" + colour +
                                "方块调淡，直到看不见为止，再点“看不见了”。";
    if (TextLevel) TextLevel->text = std::string(colour) + "亮度：" + std::to_string(_percent) + "%";
}

TERVANE_COMPONENT(CrosstalkPanel);
