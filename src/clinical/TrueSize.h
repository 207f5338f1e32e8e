#pragma once
// Optotypes at their true physical size on a calibrated display. An optotype for decimal acuity A seen
// from D millimetres is h = D × tan(5/A minutes of arc) tall; on a display of p pixels per millimetre it is
// drawn round(h × p) pixels tall, whatever the window's size or the canvas's scale.
#include <optional>

class TrueSize {
  public:
    // The bank card the calibration matches (ISO/IEC 7810 ID-1), in millimetres.
    static constexpr double kCardWidthMm = 85.60;
    static constexpr double kCardHeightMm = 53.98;
    static constexpr double kCardRadiusMm = 3.18;

    static double HeightMm(double distanceMm, double acuity);
    static int Pixels(double distanceMm, double acuity, double pxPerMm);
    // Screen pixels in canvas units on the current screen.
    static float CanvasUnits(double pixels);
    // Whether a square picture of that many screen pixels fits on the canvas (its full width and height).
    static bool Fits(int pixels);
    // The calibration panel's first value: the stored calibration, else the display's DPI, else 96 DPI.
    static float StartingGuess();
    // The largest px/mm the panel offers: the card still fits across the screen.
    static float MaxPxPerMm();
    static constexpr float kMinPxPerMm = 2.0f;
};
