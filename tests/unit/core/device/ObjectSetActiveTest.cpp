/*
 * Checks the list of open panels that the back key works through: each press closes the newest
 * panel still showing, and with none left it toggles the question whether to quit. The fixture
 * feeds the key through the runtime's poll phase, so a press acts only when a frame is stepped.
 * The quit question belongs to the progress screen, which a test has to create if it expects one.
 */
#include "core/device/ObjectSetActive.h"

#include <gtest/gtest.h>

#include "packages/HotUpdateCanvas.h"
#include "platform/input/Input.h"
#include "platform/object/GameObject.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

class ObjectSetActiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // BeginFrame has to come first, as it starts the frame's input afresh and the key must be
        // fed into that new frame. The exchange clears the flag, so one Back is a press in one
        // frame only.
        rt.AddFrameHook(FramePhase::Poll, [this] {
            Input::BeginFrame();
            if (std::exchange(backPressed, false)) Input::FeedBackKey();
        });
        stack = GameObject::Create("ObjectSetActive")->AddComponent<ObjectSetActive>();
        a = Panel("A");
        b = Panel("B");
    }
    // Input is process-wide; a key left over would reach the next test.
    void TearDown() override { Input::Reset(); }

    GameObject* Panel(const std::string& name) {
        GameObject* panel = GameObject::Create(name);
        // Starts hidden, so a panel found active was shown by the stack.
        panel->SetActive(false);
        return panel;
    }
    // The progress screen with its quit panel, as the first scene brings it.
    GameObject* ProgressScreen() {
        auto* screen = GameObject::Create("HotUpdateCanvas")->AddComponent<HotUpdateCanvas>();
        GameObject* quit = GameObject::Create("QuitApp", screen->gameObject());
        quit->SetActive(false);
        screen->QuitApp = quit;
        return quit;
    }
    void Back() {
        backPressed = true;
        rt.Step(1.0f / 60);
    }

    Runtime rt;
    bool backPressed = false;
    ObjectSetActive* stack = nullptr;
    GameObject* a = nullptr;
    GameObject* b = nullptr;
};

TEST_F(ObjectSetActiveTest, APanelOpenedTwiceIsListedOnceAndOneBackPressClosesIt) {
    GameObject* quit = ProgressScreen();
    stack->OpenObject(a);
    stack->OpenObject(a);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_EQ(stack->objects().size(), 1u);
    // A frame without the key, to show that the closing below is due to the press.
    rt.Step(1.0f / 60);
    EXPECT_TRUE(a->activeSelf()) << "no back key, no change";

    Back();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(stack->objects().empty());
    EXPECT_FALSE(quit->activeSelf());
    // The list is empty now, so this press goes to the quit question. Had the panel been listed
    // twice, the press would have been spent on the second entry.
    Back();
    EXPECT_TRUE(quit->activeSelf());
}

TEST_F(ObjectSetActiveTest, BackClosesTheNewestPanelFirstThenAsksWhetherToQuit) {
    GameObject* quit = ProgressScreen();
    stack->OpenObject(a);
    stack->OpenObject(b);

    Back();
    EXPECT_FALSE(b->activeSelf());
    EXPECT_TRUE(a->activeSelf());
    Back();
    EXPECT_FALSE(a->activeSelf());
    EXPECT_FALSE(quit->activeSelf());
    Back();
    EXPECT_TRUE(quit->activeSelf());
    // Back on the question itself dismisses it, as on the phone's own dialogs.
    Back();
    EXPECT_FALSE(quit->activeSelf());
}

TEST_F(ObjectSetActiveTest, ClosingByHandLeavesTheRestOfTheStackInOrder) {
    GameObject* quit = ProgressScreen();
    stack->OpenObject(a);
    stack->OpenObject(b);
    // Removes the older entry from beneath the newer one, so the next press must still find b.
    stack->CloseObject(a);
    EXPECT_FALSE(a->activeSelf());
    ASSERT_EQ(stack->objects().size(), 1u);

    Back();
    EXPECT_FALSE(b->activeSelf());
    Back();
    EXPECT_TRUE(quit->activeSelf());
}

TEST_F(ObjectSetActiveTest, ADestroyedOrOtherwiseHiddenPanelDoesNotSwallowABackPress) {
    ProgressScreen();
    // The first round destroys b for good, which is why the second makes a new panel C to hide.
    for (bool destroy : {true, false}) {
        a->SetActive(false);
        stack->OpenObject(a);
        GameObject* top = destroy ? b : Panel("C");
        stack->OpenObject(top);
        if (destroy)
            DestroyImmediate(top);
        else
            top->SetActive(false);  // hidden by its own code, not through the stack
        // A single press has to pass over the dead or hidden top entry and close a; needing two
        // would fail.
        Back();
        EXPECT_FALSE(a->activeSelf()) << (destroy ? "destroyed" : "hidden");
    }
}

TEST_F(ObjectSetActiveTest, WithoutTheProgressScreenBackWithNothingOpenDoesNothing) {
    // A null panel is accepted and not listed.
    stack->OpenObject(nullptr);
    EXPECT_TRUE(stack->objects().empty());
    Back();
    Back();
    EXPECT_FALSE(HotUpdateCanvas::Instance);
}

}  // namespace
