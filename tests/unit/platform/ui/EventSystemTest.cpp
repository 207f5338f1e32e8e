/*
 * Checks which object a pointer reaches and which events it then receives, in which order.
 * Recording components append "object.event" entries to one shared log, so the order between
 * different objects can be compared as a single list. Pointers come in three ways: through the
 * fixture's helpers, directly through ProcessPointer, and through Input, which the runtime polls
 * during a frame. The last test runs without an event system and shows that a button can still be
 * pressed by code.
 */
#include "platform/ui/EventSystem.h"

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/ScrollRect.h"
#include "unit/platform/ui/UiTestScene.h"

using namespace platform;
using namespace uitest;

namespace {

// Global so that several recorders write into one sequence; the fixture empties it before each
// test.
std::vector<std::string> g_log;

// Writes down every pointer event it gets, as "object.event".
class Recorder : public Component,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler {
  public:
    // A weak reference, so it does not dangle if the object it saw is destroyed.
    Ref<GameObject> lastDropSeen;
    void OnPointerEnter(PointerEventData&) override { Log("enter"); }
    void OnPointerExit(PointerEventData&) override { Log("exit"); }
    void OnPointerDown(PointerEventData&) override { Log("down"); }
    void OnPointerUp(PointerEventData&) override { Log("up"); }
    void OnPointerClick(PointerEventData&) override { Log("click"); }
    void OnBeginDrag(PointerEventData&) override { Log("begin"); }
    void OnDrag(PointerEventData&) override {
        // A run of drag events is written once, so the expected lists do not depend on how many
        // moves a helper makes. Another event in between starts a new entry, which is why the
        // drag-and-drop test sees "Source.drag" twice.
        if (g_log.empty() || g_log.back() != gameObject()->name() + ".drag") Log("drag");
    }
    void OnEndDrag(PointerEventData& e) override {
        // Read inside the handler, because the event data describes what lies under the pointer at
        // that moment.
        lastDropSeen = e.pointerCurrentRaycast.gameObject;
        Log("end");
    }
    void OnDrop(PointerEventData&) override { Log("drop"); }

  private:
    void Log(const char* what) { g_log.push_back(gameObject()->name() + "." + what); }
};

// Only presses; drags are someone else's business.
class PressRecorder : public Component,
                      public IPointerDownHandler,
                      public IPointerUpHandler,
                      public IPointerClickHandler {
  public:
    // Lacking drag handlers, this component leaves a drag that starts on it to an ancestor that
    // has them.
    void OnPointerDown(PointerEventData&) override { g_log.push_back(gameObject()->name() + ".down"); }
    void OnPointerUp(PointerEventData&) override { g_log.push_back(gameObject()->name() + ".up"); }
    void OnPointerClick(PointerEventData&) override { g_log.push_back(gameObject()->name() + ".click"); }
};

using Log = std::vector<std::string>;

class EventSystemTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        g_log.clear();
    }
    static std::string HitAt(Vector2 canvasPoint) {
        // Tests name points in canvas units, while the raycast takes screen positions, hence the
        // conversion.
        GameObject* hit = EventSystem::Raycast(EventSystem::CanvasToScreen(canvasPoint));
        return hit ? hit->name() : "";
    }
};

TEST_F(EventSystemTest, RaycastFindsTheTopmostObjectThatTakesHits) {
    // A canvas drawn above the main one although it comes first in the scene.
    GameObject* overlay = MakeCanvas("Overlay", 5);
    Box("Top", overlay, {600, 100, 100, 100});
    GameObject* main = MakeCanvas("Main");
    // Covers the whole canvas behind everything else, so a hit on it means that the object in
    // front let the pointer through.
    Box("Back", main, Canvas::ReferenceRect());
    Box("Left", main, {100, 100, 200, 200});
    Box("Right", main, {200, 100, 200, 200});
    GameObject* parent = Box("Parent", main, {100, 500, 300, 300});
    // Rectangles are given in canvas units even for nested objects: this one spans 150 to 250
    // across, not 150 from its parent's edge.
    Box("Child", parent, {150, 550, 100, 100});
    GameObject* group = Box("Group", main, {400, 500, 300, 300});
    group->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Box("GroupChild", group, {450, 550, 100, 100});
    Box("Hidden", main, {100, 900, 200, 200})->SetActive(false);
    Box("Shape", main, {300, 900, 50, 50}, false);
    Label("Label", main, {400, 900, 100, 100});
    Label("HitLabel", main, {550, 900, 100, 100})->raycastTarget = true;
    GameObject* clip = Box("Clip", main, {100, 1200, 100, 100});
    clip->AddComponent<RectMask2D>();
    // Spans 150 to 350 across, while the mask ends at 200. So x = 160 hits it, and x = 250 lies
    // inside its rectangle but is clipped.
    Box("Overflow", clip, {150, 1200, 200, 100});
    Box("Disabled", main, {400, 1200, 100, 100})->GetComponent<Image>()->SetEnabled(false);

    struct Case {
        Vector2 point;
        const char* hit;
    } cases[] = {
        {{250, 150}, "Right"},      // overlapping siblings: the later one is on top
        {{150, 150}, "Left"},       //
        {{200, 600}, "Child"},      // a child is drawn over its parent
        {{120, 520}, "Parent"},     //
        {{500, 600}, "Back"},       // a group that does not block lets hits through, children included
        {{150, 950}, "Back"},       // hidden objects take nothing
        {{320, 920}, "Back"},       // an image that is not a raycast target
        {{450, 950}, "Back"},       // labels let taps through by default
        {{600, 950}, "HitLabel"},   // unless asked otherwise
        {{160, 1250}, "Overflow"},  // inside the mask
        {{250, 1250}, "Back"},      // clipped away by it
        {{450, 1250}, "Back"},      // a switched-off image
        {{650, 150}, "Top"},        // the higher canvas wins
    };
    for (auto& c : cases)
        EXPECT_EQ(HitAt(c.point), c.hit) << c.point.x << "," << c.point.y;

    auto all = EventSystem::RaycastAll(EventSystem::CanvasToScreen({250, 150}));
    std::vector<std::string> names;
    for (auto& r : all)
        names.push_back(r.gameObject->name());
    // All hits come back from front to back, so the first one is what the single raycast returns.
    EXPECT_EQ(names, (Log{"Right", "Left", "Back"}));
    EXPECT_EQ(HitAt({-10, 150}), "") << "outside the canvas";
}

TEST_F(EventSystemTest, ABlockingPanelStopsTheClickOnTheButtonBelow) {
    GameObject* go = Box("Button", canvas, {100, 100, 300, 100});
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    GameObject* panel = Box("Panel", canvas, Canvas::ReferenceRect());
    // Half transparent, so the button would still be seen, but what blocks is the raycast target
    // and not its opacity.
    panel->GetComponent<Image>()->color = {0, 0, 0, 0.5f};
    // Aims at the button's centre; the panel is a later sibling, lies on top and takes the tap.
    Tap(go);
    EXPECT_EQ(clicks, 0);
    panel->SetActive(false);
    Tap(go);
    EXPECT_EQ(clicks, 1);
    go->SetActive(false);
    // The same spot as the button's centre, given as a point because the object is now inactive.
    Tap(Vector2{250, 150});
    EXPECT_EQ(clicks, 1) << "a hidden button gets nothing";
}

TEST_F(EventSystemTest, EnterAndExitFollowThePointerThroughTheHierarchy) {
    GameObject* outer = Box("Outer", canvas, {100, 100, 400, 400});
    GameObject* inner = Box("Inner", outer, {200, 200, 100, 100});
    outer->AddComponent<Recorder>();
    inner->AddComponent<Recorder>();
    auto mouse = [&](Vector2 p) {
        // Released with a mouse means hovering: the pointer moves without a press, so only enter
        // and exit can occur.
        events.ProcessPointer(1, EventSystem::CanvasToScreen(p), PointerPress::Released, PointerKind::Mouse);
    };
    mouse({600, 600});
    EXPECT_TRUE(g_log.empty());
    mouse({250, 250});
    // Entering goes from the innermost object outwards, and the parent counts as entered because
    // its child is under the pointer.
    EXPECT_EQ(g_log, (Log{"Inner.enter", "Outer.enter"}));
    g_log.clear();
    mouse({150, 150});
    EXPECT_EQ(g_log, (Log{"Inner.exit"})) << "still over the outer object";
    g_log.clear();
    mouse({700, 700});
    EXPECT_EQ(g_log, (Log{"Outer.exit"}));

    // A finger is over something only while it touches.
    g_log.clear();
    Tap(Vector2{150, 150});
    // A touch enters before it presses and leaves after the click, so no hover stays behind once
    // the finger is up.
    EXPECT_EQ(g_log, (Log{"Outer.enter", "Outer.down", "Outer.up", "Outer.click", "Outer.exit"}));
}

TEST_F(EventSystemTest, DragAndDropBetweenTwoObjects) {
    GameObject* source = Box("Source", canvas, {100, 100, 100, 100});
    GameObject* target = Box("Target", canvas, {400, 400, 100, 100});
    auto* recorder = source->AddComponent<Recorder>();
    target->AddComponent<Recorder>();
    Drag(Centre(source), Centre(target));
    // The source gets the drag events even after the pointer has left it. On release the order is
    // up, then drop on the target, then the end of the drag, and the target's exit comes last.
    EXPECT_EQ(g_log,
              (Log{"Source.enter", "Source.down", "Source.exit", "Source.begin", "Source.drag",
                   "Target.enter", "Source.drag", "Source.up", "Target.drop", "Source.end", "Target.exit"}));
    EXPECT_EQ(recorder->lastDropSeen.Get(), target) << "the drag's end sees what lies under the pointer";
}

TEST_F(EventSystemTest, AClickNeedsPressAndReleaseOnTheSameObjectWithoutADrag) {
    // A pressable item inside a draggable list, like a button in a scroll view.
    GameObject* list = Box("List", canvas, {100, 100, 500, 800});
    list->AddComponent<Recorder>();
    GameObject* item = Box("Item", list, {100, 700, 500, 100});
    item->AddComponent<PressRecorder>();
    GameObject* other = Box("Other", canvas, {650, 100, 80, 80});
    other->AddComponent<PressRecorder>();
    // The centre is (350, 750), inside both the item and the list, so the press goes to the item
    // and a drag can go to the list.
    Vector2 at = Centre(item);
    struct Case {
        const char* name;
        Vector2 releaseAt;
        Log expected;
    } cases[] = {
        {"same place", at, {"Item.down", "Item.up", "Item.click"}},
        {"a small slip", at + Vector2{0, 4}, {"Item.down", "Item.up", "Item.click"}},
        // Once the list takes the drag the item is released and gets no click, wherever the finger ends.
        {"dragged outside", Centre(other), {"Item.down", "List.begin", "Item.up", "List.drag", "List.end"}},
        {"dragged within",
         at + Vector2{0, -300},
         {"Item.down", "List.begin", "Item.up", "List.drag", "List.drop", "List.end"}},
    };
    for (auto& c : cases) {
        g_log.clear();
        Down(at);
        MoveTo(c.releaseAt);
        Up(c.releaseAt);
        // Enter and exit are covered by their own test and would only clutter the order compared
        // here.
        std::erase_if(g_log,
                      [](const std::string& s) { return s.ends_with(".enter") || s.ends_with(".exit"); });
        EXPECT_EQ(g_log, c.expected) << c.name;
    }
}

TEST_F(EventSystemTest, ThePrimaryPointerComesFromInputInThePollStep) {
    GameObject* go = Box("Button", canvas, {100, 100, 300, 100});
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Vector2 at = EventSystem::CanvasToScreen(Centre(go));

    // Held over two frames, then released.
    Input::BeginFrame();
    Input::FeedPointer(at, true);
    Frame();
    EXPECT_EQ(clicks, 0);
    // Nothing is fed here: the pointer stays held from the frame before, and holding must not
    // produce a click.
    Input::BeginFrame();
    Frame();
    Input::BeginFrame();
    Input::FeedPointer(at, false);
    Frame();
    EXPECT_EQ(clicks, 1);
    // Pressed and released between two frames: still a tap, and only one.
    Input::BeginFrame();
    // Both changes arrive before a single poll. Looking only at the final state would miss the
    // press, so the tap has to be kept as an event.
    Input::FeedPointer(at, true);
    Input::FeedPointer(at, false);
    Frame();
    Input::BeginFrame();
    // An extra frame without input shows that the short tap is not delivered twice.
    Frame();
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(events.IsPointerOverGameObject()) << "a mouse stays over the button";
}

TEST(EventSystemAbsentTest, ARuntimeWithoutTheEventSystemStillRuns) {
    Runtime rt;
    EXPECT_EQ(EventSystem::current(), nullptr);
    GameObject* go = Box("Button", MakeCanvas(), {0, 0, 100, 100});
    int clicks = 0;
    go->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    // A press with no event system to pass it on; only the direct Press below adds to the count,
    // so one click is expected.
    Input::FeedPointer({50, 1574}, true);
    rt.Step(1.0f / 60);
    go->GetComponent<Button>()->Press();
    rt.Step(1.0f / 60);
    // Input is static and outlives this runtime, so the press still held must be cleared or it
    // would carry over into later tests.
    Input::Reset();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
