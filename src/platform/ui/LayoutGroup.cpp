/*
 * Collects the active direct children that have a RectTransform, in child order, and hands them
 * with this object's rectangle to the subclass's Arrange, which can use AlignX, AlignY and Place.
 */
#include "platform/ui/LayoutGroup.h"

#include "platform/ui/RectTransform.h"

namespace platform {

void LayoutGroup::SetLayoutNow() {
    auto* own = dynamic_cast<RectTransform*>(transform());
    if (!own || !IsActiveAndEnabled()) return;
    std::vector<RectTransform*> children;
    for (size_t i = 0; i < gameObject()->childCount(); ++i) {
        GameObject* child = gameObject()->GetChild(i);
        if (!child->activeSelf()) continue;
        if (auto* rt = dynamic_cast<RectTransform*>(child->transform())) children.push_back(rt);
    }
    if (!children.empty()) Arrange(own->GetCanvasRect(), children);
}

float LayoutGroup::AlignX() const {
    // The remainder picks the column and the quotient the row: value 5 gives 1 across and 0.5
    // down.
    return static_cast<float>(static_cast<int>(childAlignment) % 3) * 0.5f;
}

float LayoutGroup::AlignY() const {
    return static_cast<float>(static_cast<int>(childAlignment) / 3) * 0.5f;
}

void LayoutGroup::Place(RectTransform* child, float left, float top, Vector2 size) {
    child->anchorMin = {0, 1};
    child->anchorMax = {0, 1};
    child->sizeDelta = size;
    // Anchored positions refer to the pivot: left 10, width 100, pivot 0.5 give x 60.
    child->anchoredPosition = {left + size.x * child->pivot.x, -(top + size.y * (1 - child->pivot.y))};
}

}  // namespace platform
