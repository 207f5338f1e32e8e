/*
 * Checks how a button turns its state into clicks and into the colour of its image. The fixture
 * builds a blue button inside a panel and counts clicks; the tests then change flags, press,
 * release and recolour. State set by code shows after a Frame, while a press or release shows
 * without one.
 */
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include "platform/ui/CanvasGroup.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class ButtonTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        // The panel takes no hits itself; it is there so that a CanvasGroup can be put above the
        // button.
        panel = Box("Panel", canvas, {0, 0, 750, 800}, false);
        GameObject* go = Box("Button", panel, {100, 100, 300, 100});
        image = go->GetComponent<Image>();
        image->color = kBlue;
        button = go->AddComponent<Button>();
        button->onClick.AddListener([this] { ++clicks; });
    }
    // The shown colour is the image's own colour multiplied by the tint, channel by channel, alpha
    // included.
    static Color Times(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
    static constexpr Color kBlue{0.2f, 0.5f, 1, 1};
    GameObject* panel = nullptr;
    Image* image = nullptr;
    Button* button = nullptr;
    int clicks = 0;
};

TEST_F(ButtonTest, ClicksOnlyWhileInteractableAndShowsItsState) {
    // Default values, matching a button whose colours have not been changed.
    ColorBlock tints;
    struct Case {
        const char* name;
        bool interactable;
        bool groupInteractable;
        int clicks;
        Color shown;
    } cases[] = {
        {"usable", true, true, 1, Times(kBlue, tints.normalColor)},
        {"not interactable", false, true, 0, Times(kBlue, tints.disabledColor)},
        {"in a group that is not", true, false, 0, Times(kBlue, tints.disabledColor)},
    };
    // The group sits on the parent, so the third case shows a button disabled from above while its
    // own flag is still true.
    auto* group = panel->AddComponent<CanvasGroup>();
    for (auto& c : cases) {
        clicks = 0;
        button->interactable = c.interactable;
        group->interactable = c.groupInteractable;
        // The tint follows the flags during a frame, so the colour is read only after one has run.
        Frame();
        EXPECT_EQ(image->color, c.shown) << c.name;
        Tap(button->gameObject());
        EXPECT_EQ(clicks, c.clicks) << c.name;
    }
}

TEST_F(ButtonTest, PressedTintWhileHeldAndCodeColoursAreKept) {
    ColorBlock tints;
    Down(Centre(button->gameObject()));
    EXPECT_EQ(image->color, Times(kBlue, tints.pressedColor));
    Up(Centre(button->gameObject()));
    // The exact blue is back, not a value worked back from the darker one.
    EXPECT_EQ(image->color, kBlue);
    EXPECT_EQ(clicks, 1);

    // Code recolours the button: the tint now applies to the new colour.
    Color red{1, 0, 0, 1};
    image->color = red;
    Frame();
    EXPECT_EQ(image->color, red);
    button->interactable = false;
    Frame();
    // The image's colour holds the tinted result, so the button has to keep the untinted colour
    // apart. Otherwise this tint would still use blue, or the red below would come back already
    // dimmed.
    EXPECT_EQ(image->color, Times(red, tints.disabledColor));
    button->interactable = true;
    Frame();
    EXPECT_EQ(image->color, red);
}

}  // namespace
