#pragma once
// The transform of UI objects: anchors, pivot, anchored position and size in canvas units.
#include "platform/base/Rect.h"
#include "platform/object/Transform.h"

namespace platform {

class RectTransform : public Transform {
  public:
    std::string_view TypeName() const override { return "RectTransform"; }

    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100, 100};

    // This element's rectangle in canvas units: from the parent's rectangle (the canvas's reference rect
    // at the root), the anchors, the size and the pivot; local scale scales it about the pivot.
    Rect GetCanvasRect() const;
    // The rectangle a child of this object is laid out in (a plain Transform passes its parent's on).
    static Rect ParentRectOf(const GameObject* object);
    // Gives `object` a rect transform with this layout (for UI built in code) and returns it.
    static RectTransform* Place(GameObject* object, Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot,
                                Vector2 position, Vector2 size);
    // The pivot's point in canvas units, and moving it there (through the anchored position): what a
    // dragged element uses to follow the pointer.
    Vector2 canvasPosition() const;
    void SetCanvasPosition(Vector2 point);
    // Keeps this exact rectangle under the current parent and anchors (after a move to another parent).
    void SetCanvasRect(const Rect& rect);

    template <class V>
    void Reflect(V& v) {
        Transform::Reflect(v);
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
    }
};

}  // namespace platform
