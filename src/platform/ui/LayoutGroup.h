#pragma once
// Base of the layouts that place an object's active children inside its rectangle, every frame before
// drawing (and as soon as it is enabled, so the first frame is already in order). A laid-out child is
// anchored at the top left of its parent and keeps its own pivot.
#include <vector>

#include "platform/base/Rect.h"
#include "platform/object/Component.h"
#include "platform/ui/RectOffset.h"
#include "platform/ui/Text.h"

namespace platform {

class RectTransform;

class LayoutGroup : public Component {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // Places the children now, for code that moved or added some and reads positions in the same frame.
    void SetLayoutNow();

  protected:
    // `area` is this object's rectangle; children are placed by offsets from its top-left corner.
    virtual void Arrange(const Rect& area, const std::vector<RectTransform*>& children) = 0;
    void OnEnable() override { SetLayoutNow(); }
    void LateUpdate() override { SetLayoutNow(); }

    // Alignment as fractions of the free space: 0 left/top, 0.5 centre, 1 right/bottom.
    float AlignX() const;
    float AlignY() const;
    // Puts a child with its top-left corner `left`, `top` from the area's top-left corner.
    static void Place(RectTransform* child, float left, float top, Vector2 size);
};

}  // namespace platform
