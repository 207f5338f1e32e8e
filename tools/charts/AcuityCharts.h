#pragma once
// The hyperopia test's acuity-chart pictures, drawn by code: six chart kinds in chart-kind order, each a
// set of square grey pictures, black optotype on white, the optotype filling the square so that the
// picture's side is the optotype's height.
//
// Letter-like optotypes (tumbling E, letters and digits, Landolt C, the 凹 optotype) lie on a 5 x 5 grid:
// strokes one fifth of the height, gaps one stroke wide. The children's pictures and fruits are simple
// silhouettes scaled so that their larger extent spans the whole square.
#include <cstdint>
#include <string>
#include <vector>

namespace charts {

struct Picture {
    std::string name;           // file stem, unique within the package
    int size = 0;               // side in pixels
    std::vector<uint8_t> grey;  // size * size, row by row from the top; 0 black, 255 white
    // Icons are kept as white shapes on transparency (alpha = 255 - grey), for the scene to tint.
    bool icon = false;

    uint8_t At(int x, int y) const { return grey[static_cast<size_t>(y) * size + x]; }
};

// The side every picture is drawn at: the largest picture (750 canvas units, the whole canvas width) stays
// sharp on phones up to 1250 pixels wide, and each grid cell is a whole 250 pixels.
constexpr int kPictureSize = 1250;

// Folder names of the chart kinds, in chart-kind order.
const std::vector<std::string>& KindNames();

// The pictures of chart kind `kind` (0 to 5) at `size` pixels (a multiple of 5).
std::vector<Picture> DrawKind(int kind, int size = kPictureSize);

// The drill screen's icons at `size` pixels: "QH_ModeAuto" (a play triangle, shown in automatic mode),
// "QH_ModeManual" (a pointing hand's stand-in: two pause bars, shown in manual mode) and "QH_NoData" (an
// empty sheet, shown by the history list when nothing is stored).
std::vector<Picture> DrawIcons(int size = 192);

}  // namespace charts
