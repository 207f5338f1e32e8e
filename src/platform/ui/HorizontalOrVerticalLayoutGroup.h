#pragma once
// A row or a column of children with spacing between them. Children keep their own size unless the
// layout is asked to control it: along the row (or column) the space is then shared equally, across it
// each child takes the full inner size.
#include "platform/ui/LayoutGroup.h"

namespace platform {

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childControlWidth = false;
    bool childControlHeight = false;

    template <class V>
    void Reflect(V& v) {
        v("padding", padding);
        v("childAlignment", childAlignment);
        v("spacing", spacing);
        v("childControlWidth", childControlWidth);
        v("childControlHeight", childControlHeight);
    }

  protected:
    enum class Axis { Horizontal, Vertical };
    void ArrangeAlong(Axis axis, const Rect& area, const std::vector<RectTransform*>& children);
};

}  // namespace platform
