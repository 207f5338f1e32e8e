#pragma once
// The root of a UI tree. Its children are laid out in canvas units of one reference resolution (a
// portrait phone, 750 x 1624, y up, origin at the lower left), and the whole canvas is scaled uniformly to
// fit the screen and centred, so every layout keeps its proportions on any window.
#include "platform/base/Rect.h"
#include "platform/object/Component.h"

namespace platform {

class RectTransform;

class Canvas : public Component {
  public:
    static constexpr float kReferenceWidth = 750;
    static constexpr float kReferenceHeight = 1624;

    int sortingOrder = 0;

    template <class V>
    void Reflect(V& v) {
        v("sortingOrder", sortingOrder);
    }

    static Rect ReferenceRect() { return {0, 0, kReferenceWidth, kReferenceHeight}; }

    // The mapping from canvas units to screen pixels (y down) for a screen of the given size.
    struct ScreenMapping {
        float scale = 1;
        float offsetX = 0;  // pixels left of the canvas
        float offsetY = 0;  // pixels above the canvas
        float screenHeight = kReferenceHeight;
        // Canvas rect -> screen rect (x, y of the top-left corner in pixels).
        Rect ToScreen(const Rect& r) const {
            return {offsetX + r.x * scale, offsetY + (kReferenceHeight - r.yMax()) * scale, r.width * scale,
                    r.height * scale};
        }
        Vector2 ToCanvas(Vector2 screen) const {
            return {(screen.x - offsetX) / scale, kReferenceHeight - (screen.y - offsetY) / scale};
        }
    };
    static ScreenMapping MappingFor(int screenWidth, int screenHeight);
};

}  // namespace platform
