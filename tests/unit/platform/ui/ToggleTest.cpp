/*
 * Drives toggles with simulated taps on a test canvas and checks their on state, their checkmark
 * and their change notifications, first for a lone toggle and then for three in a group. The
 * toggles a test builds append their name and new state to one shared list, so the order of
 * notifications across toggles can be asserted as well as their number.
 */
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include "platform/ui/ToggleGroup.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

class ToggleTest : public UiTest {
  protected:
    Toggle* Make(const std::string& name, float y, bool on = false) {
        GameObject* go = Box(name, canvas, {100, y, 300, 80});
        auto* check = Box("Checkmark", go, {110, y + 10, 60, 60}, false)->GetComponent<Image>();
        auto* toggle = go->AddComponent<Toggle>();
        toggle->graphic = check;
        // Set before the listener is attached, so a toggle that starts on leaves no entry in
        // `changes`.
        toggle->isOn = on;
        toggle->onValueChanged.AddListener(
            [this, name](bool v) { changes.push_back(name + (v ? " on" : " off")); });
        return toggle;
    }
    std::vector<std::string> changes;
};

TEST_F(ToggleTest, AClickFlipsItAndTheCheckmarkFollows) {
    Toggle* t = Make("Agree", 100);
    Frame();
    EXPECT_FALSE(t->graphic->enabled());
    Tap(t->gameObject());
    EXPECT_TRUE(t->isOn);
    EXPECT_TRUE(t->graphic->enabled());
    Tap(t->gameObject());
    EXPECT_FALSE(t->isOn);
    EXPECT_FALSE(t->graphic->enabled());
    t->interactable = false;
    Tap(t->gameObject());
    EXPECT_FALSE(t->isOn);
    EXPECT_EQ(changes, (std::vector<std::string>{"Agree on", "Agree off"}));
}

TEST_F(ToggleTest, AGroupKeepsItsTogglesExclusive) {
    auto* group = canvas->AddComponent<ToggleGroup>();
    Toggle* home = Make("Home", 100, true);
    Toggle* train = Make("Train", 200);
    Toggle* user = Make("User", 300, true);
    for (Toggle* t : {home, train, user})
        t->SetGroup(group);
    Frame();
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{user}) << "the last to join while on wins";
    EXPECT_FALSE(home->graphic->enabled());

    // Joining the group may have recorded changes of its own; only those of the next tap are
    // compared.
    changes.clear();
    Tap(train->gameObject());
    EXPECT_EQ(changes, (std::vector<std::string>{"User off", "Train on"}));
    EXPECT_FALSE(user->isOn);
    EXPECT_TRUE(train->graphic->enabled());
    EXPECT_FALSE(user->graphic->enabled());

    changes.clear();
    Tap(train->gameObject());
    EXPECT_TRUE(train->isOn) << "the last one on stays on";
    // Switching off from code is refused just as the tap was, and neither attempt notifies.
    train->SetIsOn(false);
    EXPECT_TRUE(train->isOn);
    EXPECT_TRUE(changes.empty());

    group->allowSwitchOff = true;
    Tap(train->gameObject());
    EXPECT_FALSE(train->isOn);
    EXPECT_FALSE(group->AnyTogglesOn());
}

}  // namespace
