/*
 * Converts the pointer's pixel positions to canvas units through the event system.
 */
#include "platform/ui/PointerEventData.h"

#include "platform/ui/EventSystem.h"

namespace platform {

Vector2 PointerEventData::canvasPosition() const {
    return EventSystem::ScreenToCanvas(position);
}

Vector2 PointerEventData::canvasPressPosition() const {
    return EventSystem::ScreenToCanvas(pressPosition);
}

Vector2 PointerEventData::canvasDelta() const {
    // Subtracting two converted points cancels the mapping's fixed offset, which converting the
    // delta alone would keep.
    return EventSystem::ScreenToCanvas(position) - EventSystem::ScreenToCanvas(position - delta);
}

}  // namespace platform
