/*
 * Checks that a card takes its height from two stacked labels, within a least and a greatest
 * height, and that text beyond the greatest can be reached by scrolling. The stack measures the
 * labels, sizes the column that holds them and then the card; the view is anchored to the card and
 * follows it. The test sets the texts, runs frames and compares the results with heights it
 * measures itself.
 */
#include "platform/ui/TextStack.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/TextMeasure.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

// A card like the failure dialog's: 120 units of title and buttons around a scrolling view of two labels.
class TextStackTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        card = Box("Card", canvas, {100, 400, 500, 300});
        GameObject* view = GameObject::Create("Body", card);
        auto* viewRect = view->ReplaceTransform<RectTransform>();
        viewRect->anchorMin = {0, 0};
        viewRect->anchorMax = {1, 1};
        // Inset from the card by 40 across and 120 down, so the view is 460 wide and a card of 200
        // leaves it 80 high.
        viewRect->sizeDelta = {-40, -120};
        view->AddComponent<RectMask2D>();
        view->AddComponent<Image>()->color = {1, 1, 1, 0};  // takes the wheel over the view
        GameObject* col = GameObject::Create("Column", view);
        column = col->ReplaceTransform<RectTransform>();
        first = Label("First", col, {0, 0, 100, 10});
        second = Label("Second", col, {0, 0, 100, 10});
        for (Text* t : {first, second}) {
            auto* rt = dynamic_cast<RectTransform*>(t->transform());
            rt->anchorMin = {0, 1};
            rt->anchorMax = {1, 1};
            rt->sizeDelta = {0, 0};
            t->fontSize = 20;
        }
        scroll = view->AddComponent<ScrollRect>();
        scroll->content = column;
        scroll->horizontal = false;
        stack = card->AddComponent<TextStack>();
        stack->column = column;
        stack->spacing = 10;
        // Has to match the view's 120-unit inset, so that a card of text height plus extra gives a
        // view just as tall as the texts.
        stack->extra = 120;
        stack->minHeight = 200;
        stack->maxHeight = 600;
    }
    static Rect RectOf(Component* c) { return dynamic_cast<RectTransform*>(c->transform())->GetCanvasRect(); }

    GameObject* card = nullptr;
    RectTransform* column = nullptr;
    Text* first = nullptr;
    Text* second = nullptr;
    ScrollRect* scroll = nullptr;
    TextStack* stack = nullptr;
};

TEST_F(TextStackTest, TheCardGrowsWithItsTextsUpToItsMaximumAndTheRestScrolls) {
    struct Case {
        const char* name;
        std::string first, second;
        float cardHeight;  // 0: between the bounds, as the texts need
    } cases[] = {
        {"nothing to say: the smallest card", "", "", 200},
        {"one short line: still the smallest", "无法连接服务器", "", 200},
        {"a few lines: as tall as they are", std::string(40 * 3, 'a'), "detail", 0},
        {"a very long error: the largest card", std::string(3000, 'x'), "127.0.0.1", 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->text = c.first;
        second->text = c.second;
        Frame();
        // The second frame lets sizes that depend on the first one's layout settle before they are
        // read.
        Frame();
        Rect cardRect = dynamic_cast<RectTransform*>(card->transform())->GetCanvasRect();
        // Measured at the width the label really has, so the expected values do not depend on the
        // font's metrics.
        float h1 = TextMeasure::PreferredHeight(*first, RectOf(first).width);
        float h2 = TextMeasure::PreferredHeight(*second, RectOf(second).width);
        // The gap counts just between two texts; an empty label adds no spacing.
        float stackHeight = h1 + h2 + (h1 > 0 && h2 > 0 ? 10 : 0);
        // The column keeps its full height even where the card stops at a bound; what does not fit
        // is left to scrolling.
        EXPECT_FLOAT_EQ(column->sizeDelta.y, stackHeight);
        if (c.cardHeight > 0) {
            EXPECT_FLOAT_EQ(cardRect.height, c.cardHeight);
        } else {
            EXPECT_FLOAT_EQ(cardRect.height, stackHeight + 120);
            EXPECT_GT(cardRect.height, 200);
            EXPECT_LT(cardRect.height, 600);
        }
        // Stacked from the top of the view, the second under the first.
        Rect view = RectOf(scroll);
        if (h1 > 0) {
            EXPECT_NEAR(RectOf(first).yMax(), view.yMax(), 0.5f);
        }
        if (h1 > 0 && h2 > 0) {
            EXPECT_NEAR(RectOf(second).yMax(), RectOf(first).y - 10, 0.5f);
        }
    }
    // The long one is taller than its view: the wheel reaches its end.
    Rect view = RectOf(scroll);
    // This is the state the last case left: a card of 600 gives a view of 480, and the column is
    // taller.
    ASSERT_GT(column->sizeDelta.y, view.height);
    Input::BeginFrame();
    Input::FeedPointer(EventSystem::CanvasToScreen(view.center()), false);
    Input::FeedScroll({0, -1000});
    Frame();
    Input::BeginFrame();
    Frame();
    EXPECT_NEAR(RectOf(second).y, view.y, 1) << "the last label's bottom at the view's bottom";
}

}  // namespace
