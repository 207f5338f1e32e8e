#pragma once
// What one pointer (the mouse, a finger, the automation driver's virtual finger) is doing, handed to every
// pointer handler. Positions are screen pixels with y down, as Input reports them; the canvas helpers
// give the same points in canvas units (y up), which is what layouts and rect transforms use.
#include <vector>

#include "platform/base/Ref.h"
#include "platform/base/Vector.h"
#include "platform/object/GameObject.h"
#include "platform/ui/RaycastResult.h"

namespace platform {

class PointerEventData {
  public:
    int pointerId = 0;
    Vector2 position{};
    Vector2 delta{};  // since the previous event of this pointer
    Vector2 pressPosition{};
    Vector2 scrollDelta{};  // mouse-wheel steps of this frame (y up: scroll towards the top)

    // The topmost hit under the pointer now, and the one at the press.
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;

    Ref<GameObject> pointerEnter;          // the deepest object the pointer is over
    Ref<GameObject> pointerPress;          // the object that took the press (down or click handler)
    Ref<GameObject> rawPointerPress;       // the object hit at the press, handler or not
    Ref<GameObject> pointerDrag;           // the object that takes the drag, if the pointer moves far enough
    std::vector<Ref<GameObject>> hovered;  // objects that had an enter and no exit yet, deepest first

    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;

    Vector2 canvasPosition() const;
    Vector2 canvasPressPosition() const;
    Vector2 canvasDelta() const;
};

}  // namespace platform
