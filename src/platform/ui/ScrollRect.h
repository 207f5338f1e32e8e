#pragma once
// A scroll view: dragging moves its content's anchored position inside the viewport (its own rectangle
// unless another is given), along the axes that are switched on. Clamped keeps the content covering the
// viewport; elastic lets it overshoot and springs back; after a release the content glides on (inertia).
// Switching the component off stops it at once. The mouse wheel scrolls it too; with `showIndicator` a thin
// bar at the side shows where the view is while more content lies beyond it.
#include "platform/base/Rect.h"
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/ui/PointerHandlers.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class ScrollRect : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    float elasticity = 0.1f;  // seconds to spring back, roughly
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float scrollSensitivity = 90;     // canvas units per wheel step
    bool showIndicator = false;
    UIEvent<Vector2> onValueChanged;  // the normalized position

    // 0..1 per axis: 0 shows the left or bottom end of the content, 1 the right or top end.
    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 position);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetHorizontalNormalizedPosition(float x) { SetNormalizedPosition({x, normalizedPosition().y}); }
    void SetVerticalNormalizedPosition(float y) { SetNormalizedPosition({normalizedPosition().x, y}); }
    Vector2 velocity() const { return _velocity; }
    void StopMovement() { _velocity = {}; }
    bool dragging() const { return _dragging; }

    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;
    // The bar that shows the view's place in the content (null until it is needed).
    GameObject* indicator() const;

    template <class V>
    void Reflect(V& v) {
        v("content", content);
        v("viewport", viewport);
        v("horizontal", horizontal);
        v("vertical", vertical);
        v("movementType", movementType);
        v("elasticity", elasticity);
        v("inertia", inertia);
        v("decelerationRate", decelerationRate);
        v("scrollSensitivity", scrollSensitivity);
        v("showIndicator", showIndicator);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override {
        Vector2 p = normalizedPosition();
        out["normalizedPosition"] = Json::array({p.x, p.y});
    }

  protected:
    void OnDisable() override;
    void LateUpdate() override;

  private:
    Rect ViewRect() const;
    // How far the content must move (canvas units) to cover the viewport, were it at `position`.
    Vector2 OffsetFor(Vector2 position) const;
    void SetContentPosition(Vector2 position);
    void NotifyIfMoved();
    void UpdateIndicator();

    bool _dragging = false;
    Vector2 _pointerStart{};
    Vector2 _contentStart{};
    Vector2 _velocity{};
    Vector2 _previous{};
    Vector2 _lastNotified{};
    bool _notifiedOnce = false;
    Ref<GameObject> _indicator;
};

}  // namespace platform
