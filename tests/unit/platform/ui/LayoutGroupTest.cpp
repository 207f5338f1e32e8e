/*
 * Checks where the grid, row and column layouts put their children, as exact rectangles in canvas
 * units with y pointing up. A test fills a 500 x 400 container, sets the layout's fields, runs a
 * frame and compares the rectangles of the active children in sibling order. Hidden children take
 * no cell and leave no gap.
 */
#include <gtest/gtest.h>

#include "platform/ui/GridLayoutGroup.h"
#include "platform/ui/HorizontalLayoutGroup.h"
#include "platform/ui/VerticalLayoutGroup.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class LayoutGroupTest : public UiTest {
  protected:
    // A 500 x 400 container at (100, 100) with `count` children of 50 x 40, the third one hidden.
    GameObject* Container(int count) {
        GameObject* box = Box("Grid", canvas, {100, 100, 500, 400}, false);
        for (int i = 0; i < count; ++i) {
            GameObject* child = Box("Cell" + std::to_string(i), box, {0, 0, 50, 40});
            if (i == 2) child->SetActive(false);
        }
        return box;
    }
    static std::vector<Rect> Rects(GameObject* box) {
        std::vector<Rect> out;
        for (size_t i = 0; i < box->childCount(); ++i)
            if (box->GetChild(i)->activeSelf())
                out.push_back(dynamic_cast<RectTransform*>(box->GetChild(i)->transform())->GetCanvasRect());
        return out;
    }
};

TEST_F(LayoutGroupTest, GridPlacesActiveChildrenInCells) {
    using G = GridLayoutGroup;
    struct Case {
        const char* name;
        G::Constraint constraint;
        // Plays no part in the flexible case, which fits as many columns as it can: 480 units are
        // left after the padding, and four cells with three gaps take 430 where a fifth would need
        // 540.
        int count;
        G::Corner corner;
        TextAnchor alignment;
        // The first cell is at x 100 + 20 = 120 and y 500 - 30 - 80 = 390, the row below at 390 -
        // 80 - 5 = 305. Centring puts the 430-wide row at 120 + (480 - 430) / 2 = 145.
        std::vector<Rect> expected;
    } cases[] = {
        // Padding left 20, top 30; cells 100 x 80 with 10 x 5 between; the top edge is at y 500.
        {"three columns",
         G::Constraint::FixedColumnCount,
         3,
         G::Corner::UpperLeft,
         TextAnchor::UpperLeft,
         {{120, 390, 100, 80}, {230, 390, 100, 80}, {340, 390, 100, 80}, {120, 305, 100, 80}}},
        {"one row",
         G::Constraint::FixedRowCount,
         1,
         G::Corner::UpperLeft,
         TextAnchor::UpperLeft,
         {{120, 390, 100, 80}, {230, 390, 100, 80}, {340, 390, 100, 80}, {450, 390, 100, 80}}},
        {"from the upper right",
         G::Constraint::FixedColumnCount,
         2,
         G::Corner::UpperRight,
         TextAnchor::UpperLeft,
         {{230, 390, 100, 80}, {120, 390, 100, 80}, {230, 305, 100, 80}, {120, 305, 100, 80}}},
        {"flexible, centred",
         G::Constraint::Flexible,
         0,
         G::Corner::UpperLeft,
         TextAnchor::MiddleCenter,
         {{145, 245, 100, 80}, {255, 245, 100, 80}, {365, 245, 100, 80}, {475, 245, 100, 80}}},
    };
    for (auto& c : cases) {
        GameObject* box = Container(5);
        auto* grid = box->AddComponent<GridLayoutGroup>();
        grid->padding = {20, 0, 30, 0};
        grid->cellSize = {100, 80};
        grid->spacing = {10, 5};
        grid->constraint = c.constraint;
        grid->constraintCount = c.count;
        grid->startCorner = c.corner;
        grid->childAlignment = c.alignment;
        Frame();
        EXPECT_EQ(Rects(box), c.expected) << c.name;
        Destroy(box);
        Frame();
    }
}

TEST_F(LayoutGroupTest, RowsAndColumnsStackChildrenWithSpacing) {
    GameObject* row = Container(3);
    auto* h = row->AddComponent<HorizontalLayoutGroup>();
    h->padding = {10, 10, 20, 20};
    h->spacing = 5;
    h->childAlignment = TextAnchor::MiddleRight;
    Frame();
    // Two children show, 50 + 5 + 50 = 105 wide, so they start at 590 - 105 = 485. The space
    // between the paddings runs from y 120 to 480; its middle, 300, less half a child gives 280.
    EXPECT_EQ(Rects(row), (std::vector<Rect>{{485, 280, 50, 40}, {540, 280, 50, 40}}));

    h->childControlWidth = h->childControlHeight = true;
    Frame();
    // Now the layout sets the sizes: (480 - 5) / 2 = 237.5 wide each and the full 360 high.
    EXPECT_EQ(Rects(row), (std::vector<Rect>{{110, 120, 237.5f, 360}, {352.5f, 120, 237.5f, 360}}));

    GameObject* column = Container(2);
    auto* v = column->AddComponent<VerticalLayoutGroup>();
    v->spacing = 8;
    v->childAlignment = TextAnchor::UpperCenter;
    Frame();
    // Centred on x 350; the first hangs from the top at 500 - 40 = 460, the second at 460 - 8 - 40
    // = 412.
    EXPECT_EQ(Rects(column), (std::vector<Rect>{{325, 460, 50, 40}, {325, 412, 50, 40}}));
}

}  // namespace
