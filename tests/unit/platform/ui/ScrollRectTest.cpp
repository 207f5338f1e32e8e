/*
 * Checks that dragging, flicking and the mouse wheel move a scroll view's content and stop at its
 * two ends. The fixture puts a 1200-unit column, pinned by its top edge, behind a 400-unit window,
 * so anchoredPosition.y runs from 0 at the top to 800 at the end. The tests feed pointer or wheel
 * input, run frames and read that offset, along with the normalized position, the velocity or the
 * indicator bar derived from it.
 */
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include "platform/ui/RectMask2D.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class ScrollRectTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // A 400 x 400 window onto a column three times as tall, its top at the window's top.
        GameObject* view = Box("View", canvas, {100, 400, 400, 400});
        view->AddComponent<RectMask2D>();
        GameObject* column = GameObject::Create("Content", view);
        content = column->ReplaceTransform<RectTransform>();
        content->anchorMin = content->anchorMax = {0.5f, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {400, 1200};
        Box("Item", column, {100, 0, 400, 1200});
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
        Frame();
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollRectTest, DraggingMovesTheContentWithinTheViewport) {
    struct Case {
        const char* name;
        // The cases build on one another: each drag starts from where the last one left the
        // content, so the sideways drag must leave the 300 as it was.
        Vector2 by;
        float y;
        // 1 at the top and 0 at the end, over the 800 units of travel: at 300 it is 1 - 300 / 800
        // = 0.625.
        float normalized;
    } cases[] = {
        {"up a little", {0, 300}, 300, 0.625f},
        {"sideways is off", {200, 0}, 300, 0.625f},
        {"far up stops at the end", {0, 3000}, 800, 0},
        {"far down stops at the top", {0, -5000}, 0, 1},
    };
    // With inertia the content could glide on after release and miss the exact positions.
    scroll->inertia = false;
    for (auto& c : cases) {
        Drag({300, 600}, Vector2{300, 600} + c.by);
        Frame();
        EXPECT_FLOAT_EQ(content->anchoredPosition.y, c.y) << c.name;
        EXPECT_FLOAT_EQ(content->anchoredPosition.x, 0) << c.name;
        EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), c.normalized) << c.name;
    }
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 400);
}

TEST_F(ScrollRectTest, AFlickGlidesOnAndStaysInBounds) {
    Down({300, 500});
    // Sixty units a frame give the release a speed, and 300 in all leave room to glide before the
    // end at 800.
    for (int i = 1; i <= 5; ++i) {
        MoveTo({300, 500 + 60.f * i});
        Frame();
    }
    Up({300, 800});
    float released = content->anchoredPosition.y;
    Frame();
    EXPECT_GT(content->anchoredPosition.y, released) << "inertia carries it on";
    for (int i = 0; i < 600; ++i)
        Frame();
    EXPECT_LE(content->anchoredPosition.y, 800);
    // The speed has to reach exactly zero, not merely become small.
    EXPECT_EQ(scroll->velocity(), Vector2{});
}

// The mouse wheel over the window (or over what lies in it), as the back end reports it in a frame.
TEST_F(ScrollRectTest, TheWheelScrollsWithinTheContentAndTheIndicatorFollows) {
    scroll->showIndicator = true;
    auto wheel = [this](Vector2 canvasPoint, float steps) {
        Input::BeginFrame();
        Input::FeedPointer(EventSystem::CanvasToScreen(canvasPoint), false);
        Input::FeedScroll({0, steps});
        Frame();
        // Clears the wheel step, so the second frame, which lets the indicator settle, does not
        // scroll again.
        Input::BeginFrame();
        Frame();
    };
    Frame();
    GameObject* bar = scroll->indicator();
    ASSERT_NE(bar, nullptr) << "more content than the window shows";
    EXPECT_TRUE(bar->activeSelf());
    Rect view{100, 400, 400, 400};
    auto barRect = [bar] { return dynamic_cast<RectTransform*>(bar->transform())->GetCanvasRect(); };
    EXPECT_NEAR(barRect().yMax(), view.yMax(), 1) << "at the top";
    EXPECT_NEAR(barRect().xMax(), view.xMax() - 4, 1);
    float atTop = barRect().y;

    wheel({300, 600}, -2);  // towards the end
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 2 * scroll->scrollSensitivity);
    EXPECT_LT(barRect().y, atTop);
    wheel({150, 450}, -50);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800) << "stops at the end";
    EXPECT_NEAR(barRect().y, view.y, 1);
    wheel({300, 200}, 5);  // outside the window: nothing moves
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800);
    wheel({300, 600}, 1);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 800 - scroll->scrollSensitivity);

    // Content that fits has nothing more to show.
    content->sizeDelta = {400, 300};
    Frame();
    // The bar is deactivated, not destroyed, so the pointer taken earlier can still be read.
    EXPECT_FALSE(bar->activeSelf());
}

}  // namespace
