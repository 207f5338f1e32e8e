/*
 * Turns an acuity level and a viewing distance into a height in millimetres, then pixels, and
 * converts pixels to canvas units. It also bounds the calibration guess. The canvas mapping is
 * read anew on each call, so results follow the current screen size.
 */
#include "clinical/TrueSize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "clinical/ClinicalSettings.h"
#include "platform/display/Screen.h"
#include "platform/ui/Canvas.h"

namespace {

platform::Canvas::ScreenMapping Mapping() {
    return platform::Canvas::MappingFor(platform::Screen::width(), platform::Screen::height());
}

}  // namespace

double TrueSize::HeightMm(double distanceMm, double acuity) {
    if (acuity <= 0 || distanceMm <= 0) return 0;
    // The height spans 5 arc minutes at acuity 1.0 and 10 at 0.5. At 5000 mm, acuity 1.0 gives
    // about 7.27 mm, or 29 pixels at 4 pixels per millimetre.
    const double arcMinutes = 5.0 / acuity;
    return distanceMm * std::tan(arcMinutes / 60.0 * std::numbers::pi / 180.0);
}

int TrueSize::Pixels(double distanceMm, double acuity, double pxPerMm) {
    return static_cast<int>(std::lround(HeightMm(distanceMm, acuity) * pxPerMm));
}

float TrueSize::CanvasUnits(double pixels) {
    const float scale = Mapping().scale;
    // At a scale of 2, 100 pixels are 50 units.
    return scale > 0 ? static_cast<float>(pixels / scale) : static_cast<float>(pixels);
}

bool TrueSize::Fits(int pixels) {
    const auto m = Mapping();
    return pixels <= std::lround(platform::Canvas::kReferenceWidth * m.scale) &&
           pixels <= std::lround(platform::Canvas::kReferenceHeight * m.scale);
}

float TrueSize::MaxPxPerMm() {
    const auto m = Mapping();
    const double width = platform::Canvas::kReferenceWidth * m.scale;
    // Keeps the card within 95 % of the reference width. The lower bound leaves a usable range
    // even on a tiny window.
    return std::max(kMinPxPerMm + 1, static_cast<float>(0.95 * width / kCardWidthMm));
}

float TrueSize::StartingGuess() {
    if (auto stored = ClinicalSettings::PxPerMm()) return *stored;
    // An inch is 25.4 mm, so the fallback of 96 DPI gives about 3.78 pixels per millimetre.
    const float dpi = platform::Screen::dpi() > 0 ? platform::Screen::dpi() : 96.0f;
    return std::clamp(dpi / 25.4f, kMinPxPerMm, MaxPxPerMm());
}
