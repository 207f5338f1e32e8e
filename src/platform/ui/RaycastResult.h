#pragma once
// One object under a screen point that takes pointer hits, as the event system's raycast reports it.
#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/object/GameObject.h"

namespace platform {

struct RaycastResult {
    Ref<GameObject> gameObject;
    Vector2 screenPosition{};  // pixels, y down
    // Place in draw order across all canvases: higher is drawn later, so on top.
    int depth = 0;
};

}  // namespace platform
