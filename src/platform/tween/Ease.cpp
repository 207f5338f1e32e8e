/*
 * Turns a tween's time fraction into its progress fraction with one closed formula per curve,
 * after clamping the input so that a fraction outside the range gives exactly the start or the
 * end.
 */
#include "platform/tween/Ease.h"

#include <algorithm>

namespace platform {

float Evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2 - t);
        case Ease::InOutQuad:
            // Two parabolas meet in the middle: 0.25 gives 0.125, 0.75 gives 0.875, and both
            // halves give 0.5 at 0.5.
            return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
        case Ease::OutCubic: {
            float u = 1 - t;
            return 1 - u * u * u;
        }
    }
    // Reached only by a value outside the named curves, which then runs linearly.
    return t;
}

}  // namespace platform
