#pragma once
// Turns pointer input into UI events: it raycasts the canvases for the topmost object that takes hits and
// sends enter, exit, down, up, click, drag and drop to the nearest handlers, and it owns keyboard focus
// (the selected object). It runs in the frame loop's poll step; install it once per runtime.
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/base/Rect.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RaycastResult.h"

namespace platform {

class Runtime;

// A mouse keeps hovering after a release; a finger leaves the screen, so it exits what it was over.
enum class PointerKind { Mouse, Touch };
enum class PointerPress { Released, Held };

class EventSystem {
  public:
    // Creates the event system of `runtime` and hooks it into the poll step, or returns the one already
    // there. It lives as long as the runtime. Install it after the back end's input hook, so that it sees
    // the input of the same frame (installed before, it sees it one frame later).
    static EventSystem& Install(Runtime& runtime);
    // The installed event system of the current runtime, or null.
    static EventSystem* current();

    // Every object under a screen point (pixels, y down) that takes hits, topmost first, and the topmost.
    static std::vector<RaycastResult> RaycastAll(Vector2 screenPoint);
    static GameObject* Raycast(Vector2 screenPoint);
    // Whether the object itself takes hits (an enabled image or text marked as a raycast target).
    static bool IsRaycastTarget(const GameObject* object);
    static Vector2 ScreenToCanvas(Vector2 screenPoint);
    static Vector2 CanvasToScreen(Vector2 canvasPoint);

    // Input's primary pointer uses this id; other ids are further fingers or virtual pointers.
    static constexpr int kPrimaryPointer = -1;
    // Canvas units the pointer must travel while held before a drag begins.
    static constexpr float kDragThreshold = 10;

    // One report of a pointer: where it is and whether it is held. A press and a release follow from
    // changes of the state; moves while held become drags.
    void ProcessPointer(int pointerId, Vector2 screenPosition, PointerPress state,
                        PointerKind kind = PointerKind::Touch);
    // The primary pointer's kind, set by the back end (mouse on desktops).
    void SetPrimaryPointerKind(PointerKind kind) { _primaryKind = kind; }
    const PointerEventData* pointer(int pointerId) const;
    // Whether the pointer is over something that takes hits (so a game can ignore taps on its buttons).
    bool IsPointerOverGameObject(int pointerId = kPrimaryPointer) const;

    GameObject* currentSelectedGameObject() const { return _selected.Get(); }
    void SetSelectedGameObject(GameObject* object);

    // Runs `fn` at the start of the next poll step if `owner` still exists then; dropped otherwise. For
    // events that must not run inside a deactivation, which may be the start of a destruction.
    void PostLater(Component* owner, std::function<void()> fn);

    // While an input field has focus: its screen rectangle, for the back end's text input (on-screen
    // keyboard, input-method candidate window).
    std::optional<Rect> textInputArea() const;

    EventSystem() = default;
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

  private:
    void Poll();
    void Press(PointerEventData& p, GameObject* hit);
    void Release(PointerEventData& p, GameObject* hit);
    void Move(PointerEventData& p);
    void UpdateHover(PointerEventData& p, GameObject* hit);

    std::vector<std::pair<Ref<Component>, std::function<void()>>> _later;
    std::map<int, PointerEventData> _pointers;
    std::map<int, bool> _pressed;
    Ref<GameObject> _selected;
    bool _selecting = false;
    PointerKind _primaryKind = PointerKind::Mouse;
    bool _primarySeen = false;
    bool _primaryHeld = false;
};

}  // namespace platform
