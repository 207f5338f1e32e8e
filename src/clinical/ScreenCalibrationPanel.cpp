/*
 * Holds a guess of the display's pixels per millimetre and redraws the card outline whenever it
 * changes. Dragging is picked up by polling in Update, while the fine buttons go through SetGuess;
 * both end in Layout. The stored calibration changes only on save or clear, so leaving the panel
 * without saving drops the guess.
 */
#include "clinical/ScreenCalibrationPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "clinical/ClinicalSettings.h"
#include "clinical/TrueSize.h"
#include "core/tools/CommonTools.h"
#include "platform/ui/RectTransform.h"

namespace {

void Size(const platform::Ref<platform::Image>& image, float width, float height) {
    if (!image) return;
    if (auto* rect = dynamic_cast<platform::RectTransform*>(image->transform()))
        rect->sizeDelta = {width, height};
}

}  // namespace

void ScreenCalibrationPanel::OnEnable() {
    SetGuess(TrueSize::StartingGuess());
}

void ScreenCalibrationPanel::Update() {
    // SetGuess writes the same number to the slider and to _sliderValue, so a move made by code is
    // not taken for a drag.
    if (!SliderSize || SliderSize->value == _sliderValue) return;
    const float min = TrueSize::kMinPxPerMm, max = TrueSize::MaxPxPerMm();
    _sliderValue = SliderSize->value;
    // Maps 0..1 linearly onto the allowed range: if that were 2 to 12, a slider at 0.25 would give
    // 4.5.
    _pxPerMm = min + std::clamp(_sliderValue, 0.0f, 1.0f) * (max - min);
    Layout();
}

void ScreenCalibrationPanel::ButtonFine(int hundredths) {
    SetGuess(_pxPerMm + static_cast<float>(hundredths) / 100.0f);
}

void ScreenCalibrationPanel::ButtonSave() {
    if (ClinicalSettings::SetPxPerMm(_pxPerMm)) CommonTools::WarningTip("屏幕已校准");
    Layout();
}

void ScreenCalibrationPanel::ButtonClear() {
    ClinicalSettings::ClearPxPerMm();
    // With the stored value gone, the starting guess now comes from the display's DPI.
    SetGuess(TrueSize::StartingGuess());
}

void ScreenCalibrationPanel::SetGuess(float pxPerMm) {
    const float min = TrueSize::kMinPxPerMm, max = TrueSize::MaxPxPerMm();
    _pxPerMm = std::clamp(pxPerMm, min, max);
    // The inverse of the mapping in Update. MaxPxPerMm is at least kMinPxPerMm + 1, so the divisor
    // is never zero.
    _sliderValue = (_pxPerMm - min) / (max - min);
    if (SliderSize) SliderSize->SetValueWithoutNotify(_sliderValue);
    Layout();
}

void ScreenCalibrationPanel::Layout() {
    // Millimetres times pixels per millimetre give screen pixels, which CanvasUnits converts so
    // that the canvas scale does not alter the size on the glass.
    const float width = TrueSize::CanvasUnits(TrueSize::kCardWidthMm * _pxPerMm);
    const float height = TrueSize::CanvasUnits(TrueSize::kCardHeightMm * _pxPerMm);
    const float radius = TrueSize::CanvasUnits(TrueSize::kCardRadiusMm * _pxPerMm);
    Size(CardOutline, width, height);
    if (CardOutline) CardOutline->cornerRadius = radius;
    // The border is taken off on both sides but only once from the radius, which keeps its width
    // even around the corners.
    Size(CardInner, std::max(0.0f, width - 2 * kBorder), std::max(0.0f, height - 2 * kBorder));
    if (CardInner) CardInner->cornerRadius = std::max(0.0f, radius - kBorder);
    if (TextValue) {
        char text[64];
        std::snprintf(text, sizeof text, "每毫米 %.2f 像素", static_cast<double>(_pxPerMm));
        TextValue->text = text;
    }
    if (TextState) {
        const auto stored = ClinicalSettings::PxPerMm();
        TextState->text = stored ? "已校准" : "未校准";
    }
}

TERVANE_COMPONENT(ScreenCalibrationPanel);
