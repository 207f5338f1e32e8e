/*
 * Checks that a slider turns pointer positions along its 500-unit track into values from 0 to 1
 * and stretches its fill to match. Presses and drags report through onValueChanged into a shared
 * list, while after a value set by code the fill is read one frame later.
 */
#include "platform/ui/Slider.h"

#include <gtest/gtest.h>

#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class SliderTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* go = Box("Volume", canvas, {100, 400, 500, 40});
        GameObject* area = Box("Fill Area", go, {100, 400, 500, 40}, false);
        fill = Place(GameObject::Create("Fill", area), {100, 400, 0, 40});
        fill->anchorMin = {0, 0};
        fill->anchorMax = {0, 1};
        // With no size of its own the fill is as wide as its anchors span, so anchorMax.x alone
        // sets the width: 0.4 gives 200 units.
        fill->sizeDelta = {0, 0};
        slider = go->AddComponent<Slider>();
        slider->fillRect = fill;
        slider->onValueChanged.AddListener([this](float v) { values.push_back(v); });
        Frame();
    }
    Vector2 At(float fraction) const { return {100 + 500 * fraction, 420}; }
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    std::vector<float> values;
};

TEST_F(SliderTest, PressingAndDraggingSetTheValueAndTheFillFollows) {
    Down(At(0.25f));
    EXPECT_FLOAT_EQ(slider->value, 0.25f);
    MoveTo(At(0.26f));
    EXPECT_NEAR(slider->value, 0.26f, 1e-5) << "a slider follows the finger from the first pixel";
    MoveTo(At(0.75f));
    EXPECT_FLOAT_EQ(slider->value, 0.75f);
    MoveTo(At(1.5f));
    Up(At(1.5f));
    EXPECT_FLOAT_EQ(slider->value, 1);
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 1);
    EXPECT_FLOAT_EQ(fill->GetCanvasRect().width, 500);
    // One call each for 0.25, 0.26, 0.75 and 1; the release at the same point adds none.
    EXPECT_EQ(values.size(), 4u);

    slider->interactable = false;
    Drag(At(0.5f), At(0.1f));
    EXPECT_FLOAT_EQ(slider->value, 1);
    slider->value = 0.4f;  // set by code, as a progress bar is
    Frame();
    EXPECT_FLOAT_EQ(fill->anchorMax.x, 0.4f);
}

}  // namespace
