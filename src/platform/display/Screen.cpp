/*
 * Switches the screen size: a non-positive side is refused, and the size is recorded only once the
 * back end, if set, accepts it.
 */
#include "platform/display/Screen.h"

#include "platform/base/Log.h"

namespace platform {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    if (width <= 0 || height <= 0) {
        Log::Warning("screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
        return;
    }
    if (_apply && !_apply(width, height, fullScreen)) return;
    SetCurrentSize(width, height, fullScreen);
}

}  // namespace platform
