#pragma once
// Lays its active children out in one column, top to bottom.
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

namespace platform {

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  protected:
    void Arrange(const Rect& area, const std::vector<RectTransform*>& children) override {
        ArrangeAlong(Axis::Vertical, area, children);
    }
};

}  // namespace platform
