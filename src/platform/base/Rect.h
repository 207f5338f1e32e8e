#pragma once
// An axis-aligned rectangle: x, y of its lower-left corner, width and height.
#include "platform/base/Vector.h"

namespace platform {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    Vector2 center() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    friend bool operator==(const Rect& a, const Rect& b) = default;
};

}  // namespace platform
