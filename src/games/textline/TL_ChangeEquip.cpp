/*
 * Lets the player swap two tiles by dragging one onto the other, while the game manager's IsChange
 * allows it. OnBeginDrag records the tile's slot in originalParent and lifts the tile to the
 * canvas, OnDrag moves it with the pointer, and OnEndDrag swaps it or sends it back. OnDrag and
 * OnEndDrag do nothing without originalParent, so a refused first drag has no effect. SnapInto
 * does the seating, using the layout that Start saved.
 */
#include "games/textline/TL_ChangeEquip.h"

#include "games/textline/TL_GameManager.h"
#include "platform/object/Objects.h"
#include "platform/object/Scene.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

using platform::GameObject;
using platform::RectTransform;

void TL_ChangeEquip::Start() {
    originalParent.Reset();
    if (platform::Scene* scene = gameObject()->scene())
        if (GameObject* root = scene->FindRoot("TextLineCanvas"))
            canvas = platform::Ref<platform::Transform>(root->transform());
    tL_Game = platform::Ref<TL_GameManager>(platform::FindObjectOfType<TL_GameManager>());
    canvasGroup = platform::Ref<platform::CanvasGroup>(GetComponent<platform::CanvasGroup>());
    if (auto* rect = dynamic_cast<RectTransform*>(transform())) {
        // Saved while the tile sits in its slot, so that SnapInto can restore the same layout
        // after a drag.
        _anchorMin = rect->anchorMin;
        _anchorMax = rect->anchorMax;
        _sizeDelta = rect->sizeDelta;
    }
}

void TL_ChangeEquip::SnapInto(GameObject* slot) {
    // A null slot keeps the current parent and only resets the layout.
    if (slot && gameObject()->parent() != slot) gameObject()->SetParent(slot, false);
    if (auto* rect = dynamic_cast<RectTransform*>(transform())) {
        rect->anchorMin = _anchorMin;
        rect->anchorMax = _anchorMax;
        rect->sizeDelta = _sizeDelta;
        rect->anchoredPosition = {0, 0};
    }
    transform()->localPosition = {0, 0, 0};
}

void TL_ChangeEquip::OnBeginDrag(platform::PointerEventData& eventData) {
    if (!tL_Game || !tL_Game->IsChange || !canvas) return;
    originalParent = platform::Ref<GameObject>(gameObject()->parent());
    auto* rect = dynamic_cast<RectTransform*>(transform());
    if (!rect) return;
    // The tile keeps its place on screen while it moves up to the canvas, to be drawn above the grid.
    platform::Rect onScreen = rect->GetCanvasRect();
    gameObject()->SetParent(canvas->gameObject(), false);
    rect->SetCanvasRect(onScreen);
    // The tile's position relative to the pointer, so it does not jump when grabbed: tile (100,
    // 50) and pointer (110, 45) give (-10, 5), which OnDrag adds back.
    platform::Vector2 at = rect->canvasPosition() - eventData.canvasPosition();
    offset = {at.x, at.y, 0};
    // Lets the pointer's raycast pass through the dragged tile and find what lies under it at the
    // drop.
    if (canvasGroup) canvasGroup->blocksRaycasts = false;
}

void TL_ChangeEquip::OnDrag(platform::PointerEventData& eventData) {
    if (!tL_Game || !tL_Game->IsChange || !originalParent) return;
    if (auto* rect = dynamic_cast<RectTransform*>(transform()))
        rect->SetCanvasPosition(eventData.canvasPosition() + platform::Vector2{offset.x, offset.y});
}

void TL_ChangeEquip::OnEndDrag(platform::PointerEventData& eventData) {
    if (!tL_Game || !tL_Game->IsChange || !originalParent) return;
    GameObject* under = eventData.pointerCurrentRaycast.gameObject.Get();
    if (!under) {
        // Nothing there: back into the slot; the slot is kept until the next drag begins.
        SnapInto(originalParent.Get());
        if (canvasGroup) canvasGroup->blocksRaycasts = true;
        return;
    }
    if (under->CompareTag("Respawn") && under != gameObject()) {
        // Read before the other tile moves, since that changes its parent and the target slot
        // would be lost.
        GameObject* slot = under->parent();
        if (auto* other = under->GetComponent<TL_ChangeEquip>()) {
            other->SnapInto(originalParent.Get());
        } else {
            // An object without this component has no saved layout to restore, so only its parent
            // and local position change.
            under->SetParent(originalParent.Get(), false);
            under->transform()->localPosition = {0, 0, 0};
        }
        SnapInto(slot);
        // Called once both tiles are in their new slots.
        tL_Game->TextLineTrue();
    } else {
        SnapInto(originalParent.Get());
    }
    SnapInto(nullptr);
    if (canvasGroup) canvasGroup->blocksRaycasts = true;
    // Ends the drag: later OnDrag and OnEndDrag calls are ignored until a new one begins.
    originalParent.Reset();
}

TERVANE_COMPONENT(TL_ChangeEquip);
