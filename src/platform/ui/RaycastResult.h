#pragma once
// One object under a screen point that takes pointer hits, as the event system's raycast reports it.
#include "platform/math/Vector.h"
#include "platform/object/GameObject.h"
#include "platform/object/Ref.h"

namespace platform {

struct RaycastResult {
    Ref<GameObject> gameObject;
    Vector2 screenPosition{};  // pixels, y down
    // Place in draw order across all canvases: higher is drawn later, so on top.
    int depth = 0;
};

}  // namespace platform
