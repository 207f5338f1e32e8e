/*
 * Moves a content rectangle behind a view in answer to drags, the wheel and code, and reports the
 * scroll position when it changes. The handlers set the content's position directly; LateUpdate
 * then springs it back, lets it glide, or measures its speed during a drag. OffsetFor is the
 * shared rule for limits: it returns the shift that would bring a proposed position back within
 * them. The handlers and LateUpdate share the velocity, so code that places the content outright
 * clears it first, or the old glide would carry on.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/object/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

namespace platform {
namespace {

float& Axis(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float Min(const Rect& r, int axis) {
    return axis == 0 ? r.x : r.y;
}
float Size(const Rect& r, int axis) {
    return axis == 0 ? r.width : r.height;
}

// How much of an overshoot a finger achieves: less and less the further it pulls.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    float sign = overStretching < 0 ? -1.f : 1.f;
    // The result approaches the view size without reaching it: a pull of 100 in a view of 100
    // gives about 35.
    return (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize * sign;
}

}  // namespace

Rect ScrollRect::ViewRect() const {
    if (viewport) return viewport->GetCanvasRect();
    if (auto* own = dynamic_cast<RectTransform*>(transform())) return own->GetCanvasRect();
    return {};
}

// Tests a position without moving the content: the current rectangle is shifted by the difference
// first. A zero result on an axis means it is within limits or not scrolled.
Vector2 ScrollRect::OffsetFor(Vector2 position) const {
    Vector2 offset{};
    if (!content || movementType == MovementType::Unrestricted) return offset;
    Rect view = ViewRect();
    Rect bounds = content->GetCanvasRect();
    bounds.x += position.x - content->anchoredPosition.x;
    bounds.y += position.y - content->anchoredPosition.y;
    Vector2 pivot = content->pivot;
    for (int axis = 0; axis < 2; ++axis) {
        if (axis == 0 ? !horizontal : !vertical) continue;
        float min = Min(bounds, axis), size = Size(bounds, axis);
        float viewMin = Min(view, axis), viewSize = Size(view, axis);
        // Content smaller than the view is held in place as if it were as large, grown about its pivot.
        if (float excess = viewSize - size; excess > 0) {
            // With a view of 300, content of 100 and pivot 1, the lower edge drops by 200, so the
            // content rests against the view's top.
            min -= excess * Axis(pivot, axis);
            size = viewSize;
        }
        // After the growth above the content is at least as large as the view, so a gap can open
        // at one end at a time.
        if (min > viewMin) {
            Axis(offset, axis) = viewMin - min;
        } else if (min + size < viewMin + viewSize) {
            Axis(offset, axis) = viewMin + viewSize - (min + size);
        }
    }
    return offset;
}

void ScrollRect::SetContentPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    if (!horizontal) position.x = c->anchoredPosition.x;
    if (!vertical) position.y = c->anchoredPosition.y;
    c->anchoredPosition = position;
}

void ScrollRect::NotifyIfMoved() {
    if (!content) return;
    Vector2 now = content->anchoredPosition;
    // The first call just records the position, so listeners hear of later changes and not of the
    // initial layout.
    if (_notifiedOnce && now == _lastNotified) return;
    bool first = !_notifiedOnce;
    _notifiedOnce = true;
    _lastNotified = now;
    if (!first) onValueChanged.Invoke(normalizedPosition());
}

Vector2 ScrollRect::normalizedPosition() const {
    Vector2 out{};
    if (!content) return out;
    Rect view = ViewRect();
    Rect bounds = content->GetCanvasRect();
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = Size(bounds, axis) - Size(view, axis);
        // 0 shows the left or bottom end, 1 the right or top: content of 500 starting 300 below a
        // view of 200 gives 300 / 300 = 1. Content that fits has nothing to divide by, so it
        // reports one end or the other.
        float value = hidden <= 0 ? (Min(view, axis) > Min(bounds, axis) ? 1.f : 0.f)
                                  : (Min(view, axis) - Min(bounds, axis)) / hidden;
        Axis(out, axis) = value;
    }
    return out;
}

void ScrollRect::SetNormalizedPosition(Vector2 position) {
    RectTransform* c = content.Get();
    if (!c) return;
    Rect view = ViewRect();
    Rect bounds = c->GetCanvasRect();
    for (int axis = 0; axis < 2; ++axis) {
        float hidden = Size(bounds, axis) - Size(view, axis);
        // The inverse of normalizedPosition: with 300 hidden, 1 puts the content's lower edge 300
        // below the view's.
        float wantMin = Min(view, axis) - Axis(position, axis) * hidden;
        Axis(c->anchoredPosition, axis) += wantMin - Min(bounds, axis);
    }
    _velocity = {};
    NotifyIfMoved();
}

void ScrollRect::OnInitializePotentialDrag(PointerEventData&) {
    // A press stops a running glide, even if no drag follows.
    _velocity = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& eventData) {
    if (!content) return;
    _dragging = true;
    // From the press, not from where the drag threshold was crossed, so the content stays under the finger.
    _pointerStart = eventData.canvasPressPosition();
    _contentStart = content->anchoredPosition;
}

void ScrollRect::OnDrag(PointerEventData& eventData) {
    if (!_dragging || !content) return;
    // Measured from the start of the drag, not added up per event, so rounding and earlier
    // limiting don't build up.
    Vector2 position = _contentStart + (eventData.canvasPosition() - _pointerStart);
    Vector2 offset = OffsetFor(position);
    // First brought back to the edge; elastic movement then lets part of the overshoot through
    // again. Pulled 100 too far in a view of 100, the content ends about 35 past the edge.
    position = position + offset;
    if (movementType == MovementType::Elastic) {
        Rect view = ViewRect();
        position.x -= RubberDelta(offset.x, view.width);
        position.y -= RubberDelta(offset.y, view.height);
    }
    SetContentPosition(position);
    NotifyIfMoved();
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    // The velocity is kept, so LateUpdate can let the content glide on.
    _dragging = false;
}

void ScrollRect::OnScroll(PointerEventData& eventData) {
    RectTransform* c = content.Get();
    if (!c || _dragging) return;
    // Wheel up shows what is above: the content moves down.
    Vector2 position = c->anchoredPosition;
    if (vertical) position.y -= eventData.scrollDelta.y * scrollSensitivity;
    if (horizontal) position.x -= eventData.scrollDelta.x * scrollSensitivity;
    // The wheel stops at the edge even with elastic movement.
    if (movementType != MovementType::Unrestricted) position = position + OffsetFor(position);
    _velocity = {};
    SetContentPosition(position);
    NotifyIfMoved();
}

GameObject* ScrollRect::indicator() const {
    return _indicator.Get();
}

void ScrollRect::UpdateIndicator() {
    if (!showIndicator || !content || !vertical) {
        if (_indicator && _indicator->activeSelf()) _indicator->SetActive(false);
        return;
    }
    Rect view = ViewRect();
    Rect bounds = content->GetCanvasRect();
    // Half a unit of tolerance keeps rounding from showing a bar for content that just fits.
    bool more = bounds.height > view.height + 0.5f;
    if (!more) {
        if (_indicator && _indicator->activeSelf()) _indicator->SetActive(false);
        return;
    }
    GameObject* host = viewport ? viewport->gameObject() : gameObject();
    if (!_indicator || _indicator->parent() != host) {
        GameObject* bar = GameObject::Create("ScrollIndicator", host);
        auto* rt = bar->ReplaceTransform<RectTransform>();
        // Anchored at the bottom right, so a height of 0 matches the normalized position 0.
        rt->anchorMin = rt->anchorMax = {1, 0};
        rt->pivot = {1, 0};
        auto* image = bar->AddComponent<Image>();
        // Dark enough to read as a control against a white page (3:1), slim enough not to hide text.
        image->color = {0.4f, 0.47f, 0.54f, 1};
        image->cornerRadius = 4;
        image->raycastTarget = false;
        _indicator = bar;
    }
    auto* rt = dynamic_cast<RectTransform*>(_indicator->transform());
    if (!rt) return;
    // The bar's share of the side is the view's share of the content, its place the view's place.
    float side = view.height;
    // A view of 300 over content of 900 gives a bar of 100 with 200 to travel. The minimum keeps
    // it visible beside very long content, and the travel is taken from the final length so the
    // bar still ends at the edge.
    float length = std::max(48.f, side * view.height / bounds.height);
    float travel = side - length;
    // An elastic overshoot goes outside 0 to 1 and would push the bar out of the view.
    float t = std::clamp(normalizedPosition().y, 0.f, 1.f);
    rt->sizeDelta = {8, length};
    rt->anchoredPosition = {-4, travel * t};
    // Drawn over the content: the last child.
    if (host->GetChild(host->childCount() - 1) != _indicator.Get()) _indicator->SetAsLastSibling();
    if (!_indicator->activeSelf()) _indicator->SetActive(true);
}

void ScrollRect::OnDisable() {
    // Ends a drag cut short by disabling, so the content doesn't follow the pointer or glide once
    // enabled again.
    _dragging = false;
    _velocity = {};
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    // UI keeps moving while the game is paused, so it runs on real time.
    float dt = Time::unscaledDeltaTime();
    Vector2 position = c->anchoredPosition;
    Vector2 offset = OffsetFor(position);
    // During a drag OnDrag alone sets the position; springing back here would pull against the
    // finger.
    if (!_dragging && (offset != Vector2{} || _velocity != Vector2{})) {
        for (int axis = 0; axis < 2; ++axis) {
            float& v = Axis(_velocity, axis);
            float& p = Axis(position, axis);
            float off = Axis(offset, axis);
            if (movementType == MovementType::Elastic && off != 0) {
                // An exponential share makes the return independent of the frame rate: elasticity
                // 0.1 at 1/60 s covers about 39% of the distance per frame.
                float k = 1 - std::exp(-dt * 3 / std::max(0.01f, elasticity));
                // The share alone would approach the edge without arriving, so the last half unit
                // is taken at once.
                p += std::fabs(off) < 0.5f ? off : off * k;
                v = 0;
            } else if (inertia) {
                // The rate is the part of the speed left after one second, whatever the number of
                // frames.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
                p += v * dt;
            } else {
                v = 0;
            }
        }
        if (movementType == MovementType::Clamped) {
            // Checked after the glide step, which may have crossed the edge; the speed is dropped
            // on the axis that hit it.
            Vector2 clamp = OffsetFor(position);
            position = position + clamp;
            if (clamp.x != 0) _velocity.x = 0;
            if (clamp.y != 0) _velocity.y = 0;
        }
        SetContentPosition(position);
    }
    if (_dragging && inertia && dt > 0) {
        Vector2 now = c->anchoredPosition;
        Vector2 measured = (now - _previous) * (1 / dt);
        // Blends the measured speed in, about a sixth per frame at 60 frames a second, so one
        // uneven frame doesn't decide the glide and a finger held still lets it fade.
        float t = std::min(1.f, dt * 10);
        _velocity = _velocity + (measured - _velocity) * t;
    }
    // Stored after the measurement and outside drags too, so the next drag's first frame measures
    // one frame's movement.
    _previous = c->anchoredPosition;
    // Also catches moves made by other code since the last check.
    NotifyIfMoved();
    UpdateIndicator();
}

}  // namespace platform
