#pragma once
// Lays its active children out in one row, left to right.
#include "platform/ui/HorizontalOrVerticalLayoutGroup.h"

namespace platform {

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  protected:
    void Arrange(const Rect& area, const std::vector<RectTransform*>& children) override {
        ArrangeAlong(Axis::Horizontal, area, children);
    }
};

}  // namespace platform
