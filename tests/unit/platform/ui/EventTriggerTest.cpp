/*
 * Checks that an event trigger inside a scroll view claims just the events it has callbacks for,
 * and that its listeners may change or destroy it while it fires. The fixture builds a 400-unit
 * window over a 1200-unit column with the trigger on an item in it. Listeners append their names
 * to one shared list, so a test reads both which events arrived and in what order.
 */
#include "platform/ui/EventTrigger.h"

#include <gtest/gtest.h>

#include "platform/ui/ScrollRect.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

// A trigger on an item inside a scroll view, as a carousel page sits in its list.
class EventTriggerTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* view = Box("View", canvas, {100, 400, 400, 400});
        GameObject* column = GameObject::Create("Content", view);
        content = column->ReplaceTransform<RectTransform>();
        // Anchors and pivot at the top edge make anchoredPosition.y zero at the start and let it
        // grow as the content moves up.
        content->anchorMin = content->anchorMax = {0.5f, 1};
        content->pivot = {0.5f, 1};
        content->sizeDelta = {400, 1200};
        trigger = Box("Item", column, {100, 0, 400, 1200})->AddComponent<EventTrigger>();
        auto* scroll = view->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->inertia = false;
        Frame();
    }
    void Listen(EventTriggerType type, std::string name) {
        trigger->AddListener(type, [this, name](PointerEventData&) { heard.push_back(name); });
    }

    RectTransform* content = nullptr;
    EventTrigger* trigger = nullptr;
    std::vector<std::string> heard;
};

TEST_F(EventTriggerTest, ItTakesOnlyTheEventsItListensForSoTheScrollViewKeepsItsDrag) {
    Listen(EventTriggerType::PointerDown, "down");
    Listen(EventTriggerType::PointerUp, "up");
    trigger->AddListener(EventTriggerType::BeginDrag, nullptr);  // an entry without a callback takes nothing
    EXPECT_TRUE(trigger->WantsEvent(EventTriggerType::PointerDown));
    EXPECT_FALSE(trigger->WantsEvent(EventTriggerType::BeginDrag));
    EXPECT_FALSE(trigger->WantsEvent(EventTriggerType::Drag));

    // The 300 units upward lie within the 800 the content can travel (1200 - 400), and with
    // inertia off nothing moves after release, so the offset is exactly 300.
    Drag({300, 600}, {300, 900});
    Frame();
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 300) << "the scroll view moved its content";
    EXPECT_EQ(heard, (std::vector<std::string>{"down", "up"}));

    // A trigger that listens for the drag takes it from the scroll view.
    heard.clear();
    Listen(EventTriggerType::BeginDrag, "begin");
    Listen(EventTriggerType::Drag, "drag");
    Drag({300, 600}, {300, 700});
    Frame();
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 300) << "the content stayed";
    // The earlier down and up listeners are still registered, so the order is down, begin, drag,
    // up; the size check guards the indexing below.
    ASSERT_GE(heard.size(), 3u);
    EXPECT_EQ(heard[1], "begin");
    EXPECT_EQ(heard.back(), "up");
}

TEST_F(EventTriggerTest, AListenerMayDestroyTheTriggerOrAddListeners) {
    // The raw pointer dangles once the trigger is destroyed; this reference turns false instead
    // and can still be tested.
    Ref<EventTrigger> alive(trigger);
    trigger->AddListener(EventTriggerType::PointerClick, [this](PointerEventData&) {
        heard.push_back("adds");
        Listen(EventTriggerType::PointerClick, "added");
    });
    Tap(trigger->gameObject());
    EXPECT_EQ(heard, (std::vector<std::string>{"adds"}))
        << "a listener added while firing hears the next event";

    heard.clear();
    // Goes in front of the listeners left from the first half, so firing on after the destruction
    // would add their names to the list.
    trigger->triggers.insert(trigger->triggers.begin(),
                             {EventTriggerType::PointerClick, [this](PointerEventData&) {
                                  heard.push_back("destroys");
                                  DestroyImmediate(trigger);
                              }});
    Tap(alive->gameObject());
    EXPECT_FALSE(alive);
    EXPECT_EQ(heard, (std::vector<std::string>{"destroys"})) << "no listener runs after its trigger is gone";
}

}  // namespace
