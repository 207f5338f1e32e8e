/*
 * Turns polled input into pointer, drag, scroll and focus events for UI components. Poll runs
 * postponed calls, takes the focus from an inactive object and passes the primary pointer to
 * ProcessPointer. That casts into the canvases and compares the held state with the previous one
 * to choose between press, move, release and hover. These steps share one event record per
 * pointer, which carries the pressed object, the drag object and the click eligibility from press
 * to release. Handlers may destroy objects along the way, so the record's references are read
 * again after handlers have run.
 */
#include "platform/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>

#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/input/Input.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {
namespace {

// Pairs the event system with the runtime it was installed on; the weak reference leaves its
// lifetime to the frame hook.
struct Installed {
    std::weak_ptr<EventSystem> system;
    const Runtime* runtime = nullptr;
};
Installed g_installed;

template <class I>
bool Handles(GameObject* object, EventTriggerType type) {
    // Implementing the interface is not enough: the component must be active and want this type of
    // event. One that does not want it lets the search go on to the ancestors.
    if (!object || !object->activeInHierarchy()) return false;
    for (auto& c : object->components())
        if (auto* h = dynamic_cast<I*>(c.get()); h && c->IsActiveAndEnabled() && h->WantsEvent(type))
            return true;
    return false;
}

// The object itself or its nearest ancestor with an interested handler.
template <class I>
GameObject* FindHandler(GameObject* from, EventTriggerType type) {
    for (GameObject* o = from; o; o = o->parent())
        if (Handles<I>(o, type)) return o;
    return nullptr;
}

GameObject* FindDragHandler(GameObject* from) {
    // One of the three drag interfaces is enough to make an object the drag target, so an object
    // that handles just the end of a drag is found too.
    for (GameObject* o = from; o; o = o->parent())
        if (Handles<IBeginDragHandler>(o, EventTriggerType::BeginDrag) ||
            Handles<IDragHandler>(o, EventTriggerType::Drag) ||
            Handles<IEndDragHandler>(o, EventTriggerType::EndDrag))
            return o;
    return nullptr;
}

// Calls every interested handler on the object. A handler may destroy objects or load scenes, so each
// one is looked up again before its call; one that throws is logged and the others still run.
template <class I, class Fn>
void Execute(GameObject* object, EventTriggerType type, Fn fn) {
    if (!object || !object->activeInHierarchy()) return;
    // Collected before the first call, because a handler may add or remove components and so
    // change the list that this loop walks.
    std::vector<Ref<Component>> targets;
    for (auto& c : object->components())
        if (auto* h = dynamic_cast<I*>(c.get()); h && c->IsActiveAndEnabled() && h->WantsEvent(type))
            targets.emplace_back(c.get());
    for (auto& ref : targets) {
        Component* c = ref.Get();
        if (!c || !c->IsActiveAndEnabled()) continue;
        try {
            fn(*dynamic_cast<I*>(c));
        } catch (const std::exception& e) {
            Log::Error("UI event handler of '" + c->gameObject()->Path() + "' failed: " + e.what());
        }
    }
}

// An object counts as its own ancestor here, so a press on the focused object itself keeps the
// focus.
bool IsSelfOrAncestor(const GameObject* ancestor, const GameObject* object) {
    for (const GameObject* o = object; o; o = o->parent())
        if (o == ancestor) return true;
    return false;
}

struct UiRoot {
    GameObject* object;
    int sortingOrder;
};

// Canvases in scene order, as the renderer draws them: the outermost objects with an enabled Canvas; a
// canvas inside another one is part of it.
void CollectRoots(GameObject* object, std::vector<UiRoot>& out) {
    // The walk starts at the scene roots and stops at an inactive object, so whatever lies below
    // it is left out.
    if (!object->activeSelf()) return;
    if (auto* canvas = object->GetComponent<Canvas>(); canvas && canvas->enabled()) {
        out.push_back({object, canvas->sortingOrder});
        // The walk ends at the outermost canvas; CollectHits later goes through the canvases
        // nested inside it.
        return;
    }
    for (size_t i = 0; i < object->childCount(); ++i)
        CollectRoots(object->GetChild(i), out);
}

// Gives false when the overlap has no area, as with rectangles that merely touch; `out` then has
// zero width or height.
bool Intersect(const Rect& a, const Rect& b, Rect& out) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    out = {x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0)};
    return x1 > x0 && y1 > y0;
}

// An object under the point with its place in drawing order: the larger depth lies on top.
struct Hit {
    GameObject* object;
    int depth;
};

// Visits a parent before its children and earlier siblings before later ones, which is drawing
// order. `depth` is shared by all canvases and keeps growing, while `clip` is passed by value, so
// a mask narrows it for its own subtree and not for its siblings.
void CollectHits(GameObject* object, Vector2 point, std::optional<Rect> clip, std::vector<Hit>& hits,
                 int& depth) {
    if (!object->activeSelf()) return;
    // One enabled group that does not block hits removes the object and everything below it,
    // whatever groups further down say.
    for (auto* group : object->GetComponents<CanvasGroup>())
        if (group->enabled() && !group->blocksRaycasts) return;
    ++depth;
    if (auto* rt = dynamic_cast<RectTransform*>(object->transform())) {
        Rect rect = rt->GetCanvasRect();
        bool inside = rect.Contains(point) && (!clip || clip->Contains(point));
        // A miss does not end the walk: children may reach beyond their parent's rectangle, and
        // only a mask cuts them off.
        if (inside && EventSystem::IsRaycastTarget(object)) hits.push_back({object, depth});
        if (auto* mask = object->GetComponent<RectMask2D>(); mask && mask->enabled()) {
            Rect clipped = rect;
            // Nested masks narrow each other: a clip from 0 to 100 and a mask from 50 to 200 leave
            // 50 to 100. With no overlap left, or with the point outside this mask, nothing below
            // can be hit and the branch ends.
            if (clip && !Intersect(*clip, rect, clipped)) return;
            if (!rect.Contains(point)) return;
            clip = clipped;
        }
    }
    for (size_t i = 0; i < object->childCount(); ++i)
        CollectHits(object->GetChild(i), point, clip, hits, depth);
}

}  // namespace

EventSystem& EventSystem::Install(Runtime& runtime) {
    // Installing again on the same runtime returns the existing system; a second one would add
    // another hook and deliver the input twice.
    if (auto existing = g_installed.system.lock(); existing && g_installed.runtime == &runtime)
        return *existing;
    auto system = std::make_shared<EventSystem>();
    g_installed = {system, &runtime};
    // NOTE: the hook owns the event system, so it lives exactly as long as the runtime's frame loop.
    runtime.AddFrameHook(FramePhase::Poll, [system] { system->Poll(); });
    return *system;
}

EventSystem* EventSystem::current() {
    auto system = g_installed.system.lock();
    // A system left from another runtime counts as none, even while something still holds it.
    if (!system || g_installed.runtime != Runtime::TryGet()) return nullptr;
    return system.get();
}

bool EventSystem::IsRaycastTarget(const GameObject* object) {
    if (!object) return false;
    // An enabled image or text that accepts raycasts makes the object a target; an object with
    // neither lets the pointer through to what lies behind.
    if (auto* image = object->GetComponent<Image>(); image && image->enabled() && image->raycastTarget)
        return true;
    auto* text = object->GetComponent<Text>();
    return text && text->enabled() && text->raycastTarget;
}

Vector2 EventSystem::ScreenToCanvas(Vector2 screenPoint) {
    return Canvas::MappingFor(Screen::width(), Screen::height()).ToCanvas(screenPoint);
}

Vector2 EventSystem::CanvasToScreen(Vector2 canvasPoint) {
    auto m = Canvas::MappingFor(Screen::width(), Screen::height());
    // Canvas y grows upwards and screen y downwards, so y is flipped. At scale 0.5 without
    // offsets, canvas point (100, 1624) becomes (50, 0) and (100, 0) becomes (50, 812).
    return {m.offsetX + canvasPoint.x * m.scale,
            m.offsetY + (Canvas::kReferenceHeight - canvasPoint.y) * m.scale};
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) {
    std::vector<RaycastResult> out;
    Runtime* runtime = Runtime::TryGet();
    if (!runtime) return out;
    std::vector<UiRoot> roots;
    for (Scene* scene : runtime->scenes().AllScenes())
        for (GameObject* root : scene->GetRootGameObjects())
            CollectRoots(root, roots);
    // The sort has to be stable: canvases with the same sorting order keep their scene order, so
    // the later one stays on top.
    std::stable_sort(roots.begin(), roots.end(),
                     [](const UiRoot& a, const UiRoot& b) { return a.sortingOrder < b.sortingOrder; });
    Vector2 point = ScreenToCanvas(screenPoint);
    std::vector<Hit> hits;
    int depth = 0;
    for (auto& root : roots) {
        // A layer under an inactive or non-blocking ancestor takes no hits either.
        bool reachable = root.object->activeInHierarchy();
        // CollectHits looks at groups from the canvas downwards, so those above it have to be
        // asked here.
        for (GameObject* o = root.object->parent(); o && reachable; o = o->parent())
            for (auto* group : o->GetComponents<CanvasGroup>())
                if (group->enabled() && !group->blocksRaycasts) reachable = false;
        if (reachable) CollectHits(root.object, point, std::nullopt, hits, depth);
    }
    // Hits were gathered from back to front, so the reverse order puts the topmost first, where
    // Raycast and the pointer code take it.
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        out.push_back({Ref<GameObject>(it->object), screenPoint, it->depth});
    return out;
}

GameObject* EventSystem::Raycast(Vector2 screenPoint) {
    auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
}

const PointerEventData* EventSystem::pointer(int pointerId) const {
    // Looks up without creating an entry, so asking about an unknown pointer gives null and leaves
    // no trace.
    auto it = _pointers.find(pointerId);
    return it == _pointers.end() ? nullptr : &it->second;
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto* p = pointer(pointerId);
    return p && p->pointerCurrentRaycast.gameObject;
}

void EventSystem::PostLater(Component* owner, std::function<void()> fn) {
    // A call without an owner or a function is dropped at once. Poll checks the owner again, since
    // it may be gone by then.
    if (owner && fn) _later.emplace_back(owner, std::move(fn));
}

void EventSystem::Poll() {
    // Taken out of the member first, so that a call posted by one of these waits for the next Poll
    // and does not grow the list being walked.
    auto later = std::move(_later);
    // A moved-from vector is valid but its content is unspecified, hence the explicit clear.
    _later.clear();
    for (auto& [owner, fn] : later)
        if (owner) fn();
    if (_selected && !_selected->activeInHierarchy()) SetSelectedGameObject(nullptr);

    // Input keeps "down" and "up" until the back end starts the next frame of input, so a press and a
    // release are taken from the held state; a tap that began and ended within one frame shows only as
    // the two flags.
    Vector2 position = Input::pointerPosition();
    bool held = Input::GetPointer();
    if (!_primarySeen) {
        // Until input shows a first sign of life, a position of zero is no real pointer; without
        // this, objects at that corner would be hovered from the start.
        if (!held && !Input::GetPointerDown() && !Input::GetPointerUp() && position == Vector2{}) return;
        _primarySeen = true;
    }
    // A whole tap between two polls: not held before, not held now, but the down flag is set. Both
    // halves are played one after the other, so the press and the click still happen.
    if (!_primaryHeld && !held && Input::GetPointerDown()) {
        ProcessPointer(kPrimaryPointer, position, PointerPress::Held, _primaryKind);
        ProcessPointer(kPrimaryPointer, position, PointerPress::Released, _primaryKind);
    } else if (_primaryHeld && held && Input::GetPointerUp() && Input::GetPointerDown()) {
        ProcessPointer(kPrimaryPointer, position, PointerPress::Released, _primaryKind);
        ProcessPointer(kPrimaryPointer, position, PointerPress::Held, _primaryKind);
    } else {
        ProcessPointer(kPrimaryPointer, position, held ? PointerPress::Held : PointerPress::Released,
                       _primaryKind);
    }
    // Stored last, because the cases above compare the new state with that of the previous poll.
    _primaryHeld = held;

    if (Vector2 wheel = Input::mouseScrollDelta(); wheel != Vector2{}) {
        PointerEventData& p = _pointers[kPrimaryPointer];
        p.pointerId = kPrimaryPointer;
        p.scrollDelta = wheel;
        auto hits = RaycastAll(position);
        // The wheel goes to the nearest interested object upwards, so scrolling over a button
        // inside a scroll view reaches the view.
        GameObject* target = FindHandler<IScrollHandler>(
            hits.empty() ? nullptr : hits.front().gameObject.Get(), EventTriggerType::Scroll);
        Execute<IScrollHandler>(target, EventTriggerType::Scroll, [&p](IScrollHandler& h) { h.OnScroll(p); });
        // The record outlives this event, so the wheel movement is cleared to keep it out of later
        // pointer events.
        p.scrollDelta = {};
    }
}

void EventSystem::ProcessPointer(int pointerId, Vector2 screenPosition, PointerPress state,
                                 PointerKind kind) {
    bool held = state == PointerPress::Held;
    // A known pointer keeps its record. A fresh one starts at the current position, so its first
    // delta is zero instead of a jump from the origin.
    auto [it, fresh] = _pointers.try_emplace(pointerId);
    PointerEventData& p = it->second;  // map nodes stay put while handlers add other pointers
    if (fresh) {
        p.pointerId = pointerId;
        p.position = screenPosition;
    }
    p.delta = screenPosition - p.position;
    p.position = screenPosition;
    auto hits = RaycastAll(screenPosition);
    p.pointerCurrentRaycast = hits.empty() ? RaycastResult{{}, screenPosition, 0} : hits.front();
    // Asks the weak reference at each use: a handler that ran in between may have destroyed the
    // object, and the result is then null.
    auto hit = [&p] { return p.pointerCurrentRaycast.gameObject.Get(); };
    bool& pressed = _pressed[pointerId];
    bool moved = p.delta.x != 0 || p.delta.y != 0;

    if (!pressed && held) {
        // Enter comes before the press, so a finger, which does not hover beforehand, still gives
        // the two events in the same order as a mouse.
        UpdateHover(p, hit());
        pressed = true;
        Press(p, hit());
    } else if (pressed && !held) {
        // Movement that arrives together with the release is delivered first, so a drag gets its
        // last position before it ends.
        if (moved) Move(p);
        pressed = false;
        Release(p, hit());
        // A lifted finger is over nothing, so it leaves all it was over; a mouse goes on hovering.
        UpdateHover(p, kind == PointerKind::Touch ? nullptr : hit());
    } else {
        // While not held, only a mouse hovers; other pointers do so just during a press.
        UpdateHover(p, kind == PointerKind::Mouse || held ? hit() : nullptr);
        if (pressed && moved) Move(p);
    }
}

void EventSystem::Press(PointerEventData& p, GameObject* hit) {
    p.pressPosition = p.position;
    p.pointerPressRaycast = p.pointerCurrentRaycast;
    p.delta = {};
    p.eligibleForClick = true;
    p.dragging = false;
    // Set anew for each press. A handler that clears it lets the drag begin with the first
    // movement.
    p.useDragThreshold = true;
    p.rawPointerPress = hit;
    // Pressing anywhere but on the focused object takes the focus away (and ends the edit).
    if (GameObject* selected = _selected.Get(); selected && !(hit && IsSelfOrAncestor(selected, hit)))
        SetSelectedGameObject(nullptr);
    // Losing the focus runs handlers that may have destroyed the object under the pointer, so it
    // is read again.
    hit = p.pointerCurrentRaycast.gameObject.Get();
    GameObject* target = FindHandler<IPointerDownHandler>(hit, EventTriggerType::PointerDown);
    // Without a handler for the press itself, the nearest click handler counts as pressed. Release
    // clicks only if the click handler it finds under the pointer is this same object.
    p.pointerPress = target ? target : FindHandler<IPointerClickHandler>(hit, EventTriggerType::PointerClick);
    Execute<IPointerDownHandler>(target, EventTriggerType::PointerDown,
                                 [&p](IPointerDownHandler& h) { h.OnPointerDown(p); });
    // Looked up after the press handlers, from the reference again, because they may have
    // destroyed or disabled what was there. Dragging begins later, in Move.
    p.pointerDrag = FindDragHandler(p.pointerCurrentRaycast.gameObject.Get());
    Execute<IInitializePotentialDragHandler>(
        p.pointerDrag.Get(), EventTriggerType::InitializePotentialDrag,
        [&p](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::Move(PointerEventData& p) {
    // Without a drag handler movement changes nothing here, so a press that slides about can still
    // end as a click.
    if (!p.pointerDrag) return;
    if (!p.dragging) {
        // Measured from the press point in canvas units, so the threshold does not depend on the
        // screen's scale. An offset of 3 and 4 counts as a distance of 5.
        Vector2 d = p.canvasPosition() - p.canvasPressPosition();
        if (p.useDragThreshold && std::hypot(d.x, d.y) < kDragThreshold) return;
        p.dragging = true;
        // Once a drag has begun, the release no longer counts as a click.
        p.eligibleForClick = false;
        Execute<IBeginDragHandler>(p.pointerDrag.Get(), EventTriggerType::BeginDrag,
                                   [&p](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        // The press belonged to something inside the dragged object (a button in a scroll view): it is
        // released now, so it does not stay pressed for the whole drag.
        if (p.pointerPress && p.pointerPress != p.pointerDrag) {
            Execute<IPointerUpHandler>(p.pointerPress.Get(), EventTriggerType::PointerUp,
                                       [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
            // Cleared so that Release does not send a second pointer-up. When the pressed object
            // is the dragged one, it stays set and gets its pointer-up at the release.
            p.pointerPress.Reset();
            p.rawPointerPress.Reset();
        }
    }
    // The step that begins the drag also sends its first drag event, so the movement that crossed
    // the threshold is not lost.
    Execute<IDragHandler>(p.pointerDrag.Get(), EventTriggerType::Drag,
                          [&p](IDragHandler& h) { h.OnDrag(p); });
}

// Handlers get their events in a fixed order: pointer-up, click, drop, end of drag.
void EventSystem::Release(PointerEventData& p, GameObject* hit) {
    Execute<IPointerUpHandler>(p.pointerPress.Get(), EventTriggerType::PointerUp,
                               [&p](IPointerUpHandler& h) { h.OnPointerUp(p); });
    hit = p.pointerCurrentRaycast.gameObject.Get();
    // Searched from what is under the pointer now, so a press on one button that is released over
    // another clicks neither.
    GameObject* clickTarget = FindHandler<IPointerClickHandler>(hit, EventTriggerType::PointerClick);
    GameObject* pressed = p.pointerPress.Get();
    bool click = pressed && pressed == clickTarget && p.eligibleForClick;
    // The press is wound up before the click goes out, so click handlers find the pointer with
    // nothing pressed.
    p.eligibleForClick = false;
    p.pointerPress.Reset();
    p.rawPointerPress.Reset();
    if (click)
        Execute<IPointerClickHandler>(pressed, EventTriggerType::PointerClick,
                                      [&p](IPointerClickHandler& h) { h.OnPointerClick(p); });
    if (p.dragging) {
        GameObject* dropTarget =
            FindHandler<IDropHandler>(p.pointerCurrentRaycast.gameObject.Get(), EventTriggerType::Drop);
        Execute<IDropHandler>(dropTarget, EventTriggerType::Drop, [&p](IDropHandler& h) { h.OnDrop(p); });
        // The dragged object hears of the end whether or not something took the drop, and after
        // the drop handlers have run.
        Execute<IEndDragHandler>(p.pointerDrag.Get(), EventTriggerType::EndDrag,
                                 [&p](IEndDragHandler& h) { h.OnEndDrag(p); });
    }
    p.dragging = false;
    // Kept until now so that drop handlers can still ask what was being dragged.
    p.pointerDrag.Reset();
}

void EventSystem::UpdateHover(PointerEventData& p, GameObject* hit) {
    // The object under the pointer and all its ancestors count as hovered. Moving from one child
    // of a panel to another therefore exits and enters the children, while the panel itself hears
    // nothing.
    std::vector<GameObject*> chain;
    for (GameObject* o = hit; o; o = o->parent())
        chain.push_back(o);
    auto inChain = [&chain](GameObject* o) {
        return std::find(chain.begin(), chain.end(), o) != chain.end();
    };
    // Both lists are made, and the record updated, before any handler runs: the chain holds plain
    // pointers, which a handler could leave dangling by destroying objects.
    std::vector<Ref<GameObject>> leaving, entering;
    for (auto& h : p.hovered)
        if (h && !inChain(h.Get())) leaving.push_back(h);
    for (GameObject* o : chain)
        if (std::find(p.hovered.begin(), p.hovered.end(), Ref<GameObject>(o)) == p.hovered.end())
            entering.emplace_back(o);
    p.hovered.assign(chain.begin(), chain.end());
    p.pointerEnter = hit;
    for (auto& o : leaving)
        Execute<IPointerExitHandler>(o.Get(), EventTriggerType::PointerExit,
                                     [&p](IPointerExitHandler& h) { h.OnPointerExit(p); });
    for (auto& o : entering)
        Execute<IPointerEnterHandler>(o.Get(), EventTriggerType::PointerEnter,
                                      [&p](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
}

void EventSystem::SetSelectedGameObject(GameObject* object) {
    // Handlers of a running change cannot start another, which keeps two objects from passing the
    // focus back and forth without end.
    if (_selecting) {
        Log::Warning("UI focus change ignored: a handler of the previous change asked for another one");
        return;
    }
    GameObject* old = _selected.Get();
    if (old == object) return;
    _selecting = true;
    // Changed before the handlers run, so the object losing the focus can already see where it
    // went.
    _selected = object;
    Execute<IDeselectHandler>(old, EventTriggerType::Deselect, [](IDeselectHandler& h) { h.OnDeselect(); });
    // The deselect handlers may have destroyed the new object. The weak reference then no longer
    // matches, and the comparison does not touch the object itself.
    if (object && _selected.Get() == object)
        Execute<ISelectHandler>(object, EventTriggerType::Select, [](ISelectHandler& h) { h.OnSelect(); });
    _selecting = false;
}

std::optional<Rect> EventSystem::textInputArea() const {
    GameObject* selected = _selected.Get();
    auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    // Selection alone is not enough: the selected object must have an input field that reports
    // itself as focused, else there is no area.
    if (!field || !field->isFocused()) return std::nullopt;
    auto* rt = dynamic_cast<RectTransform*>(selected->transform());
    if (!rt) return std::nullopt;
    // Canvas rectangles are y up, so the mapping also turns this one into screen pixels with the
    // origin at the top left.
    return Canvas::MappingFor(Screen::width(), Screen::height()).ToScreen(rt->GetCanvasRect());
}

}  // namespace platform
