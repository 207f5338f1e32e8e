#pragma once
// The drag handler of one tile of the put-in-order game: the tile follows the finger above the grid and,
// dropped on another tile, swaps slots with it; dropped anywhere else it goes back. While it is dragged
// its canvas group lets pointer hits through, so the drop finds what lies beneath.
#include "platform/base/Vector.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerHandlers.h"

class TL_GameManager;

class TL_ChangeEquip : public platform::Component,
                       public platform::IBeginDragHandler,
                       public platform::IDragHandler,
                       public platform::IEndDragHandler {
  public:
    platform::Ref<platform::Transform> canvas;
    platform::Ref<platform::GameObject> originalParent;
    platform::Ref<platform::CanvasGroup> canvasGroup;
    // Tile position minus pointer position at the start of the drag, in canvas units.
    platform::Vector3 offset{};
    platform::Ref<TL_GameManager> tL_Game;

    void OnBeginDrag(platform::PointerEventData& eventData) override;
    void OnDrag(platform::PointerEventData& eventData) override;
    void OnEndDrag(platform::PointerEventData& eventData) override;

    template <class V>
    void Reflect(V& v) {
        v("canvas", canvas);
        v("originalParent", originalParent);
        v("canvasGroup", canvasGroup);
        v("offset", offset);
        v("tL_Game", tL_Game);
    }

  protected:
    void Start() override;

  private:
    // Under `slot`, filling it the way the tile was laid out in its slot.
    void SnapInto(platform::GameObject* slot);
    platform::Vector2 _anchorMin{0, 0}, _anchorMax{1, 1}, _sizeDelta{0, 0};
};
