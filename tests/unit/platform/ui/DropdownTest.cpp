/*
 * Checks a dropdown from opening to picking, including taps beside it and values set by code. The
 * fixture places it in a panel and puts a second button on the canvas, which tells whether a tap
 * got past the open list. Picks are collected through onValueChanged, and the caption is compared
 * with the option that should be current.
 */
#include "platform/ui/Dropdown.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class DropdownTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // Inside a panel, so the open list has to leave it to be drawn above the rest.
        GameObject* panel = Box("Panel", canvas, {0, 600, 750, 400}, false);
        GameObject* go = Box("Skin", panel, {100, 800, 400, 80});
        caption = Label("Label", go, {120, 800, 300, 80});
        dropdown = go->AddComponent<Dropdown>();
        dropdown->captionText = caption;
        dropdown->AddOptions({"中文", "英文", "算术"});
        dropdown->onValueChanged.AddListener([this](int v) { picked.push_back(v); });
        // Lies outside the dropdown's rectangle and counts its clicks; it receives a tap only when
        // no list is open.
        GameObject* other = Box("Start", canvas, {100, 100, 300, 100});
        other->AddComponent<Button>()->onClick.AddListener([this] { ++startClicks; });
        // Lets the dropdown write its first option into the caption before a test reads it.
        Frame();
    }
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    std::vector<int> picked;
    int startClicks = 0;
};

TEST_F(DropdownTest, APickedRowSetsTheValueAndCloses) {
    EXPECT_EQ(caption->text, "中文");
    Tap(dropdown->gameObject());
    ASSERT_TRUE(dropdown->IsExpanded());
    // Rows are numbered from 0 in the order of the options, so this is the third.
    GameObject* row = dropdown->GetItem(2);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetComponentInChildren<Text>()->text, "算术");
    GameObject* list = canvas->GetChild(canvas->childCount() - 1);
    EXPECT_TRUE(IsChildOf(row, list)) << "the list is the canvas's last child, drawn above everything";

    Tap(row);
    EXPECT_EQ(dropdown->value, 2);
    EXPECT_EQ(caption->text, "算术");
    EXPECT_EQ(picked, std::vector<int>{2});
    // Closing and destroying are separate moments: the dropdown reports closed at once, while the
    // list object lives on until the frame ends.
    EXPECT_FALSE(dropdown->IsExpanded());
    // Taken while the list still exists; the raw pointer could not be tested after the frame.
    Ref<GameObject> gone(list);
    Frame();
    EXPECT_FALSE(gone) << "the list is destroyed at the frame's end";
}

TEST_F(DropdownTest, ATapOutsideClosesTheListAndReachesNothingElse) {
    Tap(dropdown->gameObject());
    ASSERT_TRUE(dropdown->IsExpanded());
    // This point lies within the Start button, yet the open list uses the tap up for closing. The
    // same tap repeated afterwards does reach the button.
    Tap(Vector2{250, 150});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(startClicks, 0);
    EXPECT_TRUE(picked.empty());
    Tap(Vector2{250, 150});
    EXPECT_EQ(startClicks, 1);
}

TEST_F(DropdownTest, TheCaptionFollowsValuesSetByCode) {
    dropdown->value = 1;
    // Writing the field alone does not touch the caption; the next frame brings it up to date.
    // SetValue below needs no frame.
    Frame();
    EXPECT_EQ(caption->text, "英文");
    dropdown->SetValue(9);
    // With three options the highest index is 2, so 9 ends there.
    EXPECT_EQ(dropdown->value, 2) << "clamped to the options";
    EXPECT_EQ(caption->text, "算术");
}

}  // namespace
