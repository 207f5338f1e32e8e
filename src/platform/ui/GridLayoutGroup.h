#pragma once
// Lays its active children out in a grid of equal cells. The constraint fixes the number of columns or
// rows (one row: FixedRowCount with a count of 1); flexible fits as many columns as the width allows.
#include "platform/base/Vector.h"
#include "platform/ui/LayoutGroup.h"

namespace platform {

class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    template <class V>
    void Reflect(V& v) {
        v("padding", padding);
        v("childAlignment", childAlignment);
        v("startCorner", startCorner);
        v("startAxis", startAxis);
        v("cellSize", cellSize);
        v("spacing", spacing);
        v("constraint", constraint);
        v("constraintCount", constraintCount);
    }

  protected:
    void Arrange(const Rect& area, const std::vector<RectTransform*>& children) override;
};

}  // namespace platform
