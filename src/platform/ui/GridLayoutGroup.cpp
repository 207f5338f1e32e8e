/*
 * Works out how many columns and rows a grid gets, aligns the block of used cells inside the
 * padding, then places each child by its index. The constraint picks the counts, the start axis
 * decides which of them is the line length, and the start corner mirrors the positions last.
 */
#include "platform/ui/GridLayoutGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/ui/RectTransform.h"

namespace platform {
namespace {
int CeilDiv(int a, int b) {
    return b <= 0 ? a : (a + b - 1) / b;
}
// The last cell needs no gap after it, so one gap is added to the space: 320 with cells of 100 and
// gaps of 10 gives 330 / 110 = 3. The 0.001 keeps float rounding from losing a cell that just
// fits.
int FitCount(float space, float cell, float gap) {
    if (cell + gap <= 0) return INT_MAX;
    return std::max(1, static_cast<int>(std::floor((space + gap + 0.001f) / (cell + gap))));
}
}  // namespace

void GridLayoutGroup::Arrange(const Rect& area, const std::vector<RectTransform*>& children) {
    int n = static_cast<int>(children.size());
    int count = std::max(1, constraintCount);
    int columns = 0, rows = 0;
    if (constraint == Constraint::FixedColumnCount) {
        columns = count;
        rows = CeilDiv(n, count);
    } else if (constraint == Constraint::FixedRowCount) {
        rows = count;
        columns = CeilDiv(n, count);
    } else {
        columns = FitCount(area.width - padding.horizontal(), cellSize.x, spacing.x);
        rows = FitCount(area.height - padding.vertical(), cellSize.y, spacing.y);
    }
    bool horizontal = startAxis == Axis::Horizontal;
    int perLine = std::max(1, horizontal ? columns : rows);
    int usedColumns, usedRows;
    if (horizontal) {
        usedColumns = std::clamp(columns, 1, n);
        usedRows = std::clamp(rows, 1, CeilDiv(n, perLine));
    } else {
        usedRows = std::clamp(rows, 1, n);
        usedColumns = std::clamp(columns, 1, CeilDiv(n, perLine));
    }
    float needW = usedColumns * cellSize.x + (usedColumns - 1) * spacing.x;
    float needH = usedRows * cellSize.y + (usedRows - 1) * spacing.y;
    float startX = padding.left + (area.width - padding.horizontal() - needW) * AlignX();
    float startY = padding.top + (area.height - padding.vertical() - needH) * AlignY();
    // The corner's value holds two flags: odd means right, 2 or more means bottom, so LowerRight
    // (3) sets both.
    bool fromRight = static_cast<int>(startCorner) % 2 == 1;
    bool fromBottom = static_cast<int>(startCorner) / 2 == 1;
    for (int i = 0; i < n; ++i) {
        int x = horizontal ? i % perLine : i / perLine;
        int y = horizontal ? i / perLine : i % perLine;
        // Mirrors within the used cells, so a short last line hugs the start corner: in horizontal
        // lines of 3, child 3 has x 0 and moves to 2.
        if (fromRight) x = usedColumns - 1 - x;
        if (fromBottom) y = usedRows - 1 - y;
        Place(children[static_cast<size_t>(i)], startX + (cellSize.x + spacing.x) * x,
              startY + (cellSize.y + spacing.y) * y, cellSize);
    }
}

}  // namespace platform
