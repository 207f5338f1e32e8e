/*
 * Works out one tint from the control's state and multiplies it into the target image's colour.
 * Pointer callbacks record a flag and call ApplyTint, which LateUpdate also runs, so a changed
 * field or canvas group shows without an event. _base holds the image's own colour and _written
 * the last colour put on it; comparing the image with _written tells a colour set by other code
 * from the tint.
 */
#include "platform/ui/Selectable.h"

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"

namespace platform {
namespace {
Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}
}  // namespace

bool Selectable::IsInteractable() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    // Starts at the control's own object; an inner group cannot switch interaction back on under
    // an outer one that forbids it.
    for (const GameObject* o = gameObject(); o; o = o->parent())
        for (auto* group : o->GetComponents<CanvasGroup>())
            if (group->enabled() && !group->interactable) return false;
    return true;
}

Image* Selectable::DefaultGraphic() const {
    return GetComponent<Image>();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    _pointerInside = true;
    ApplyTint();
}

void Selectable::OnPointerExit(PointerEventData&) {
    _pointerInside = false;
    ApplyTint();
}

void Selectable::OnPointerDown(PointerEventData&) {
    if (IsInteractable()) _pointerDown = true;
    ApplyTint();
}

void Selectable::OnPointerUp(PointerEventData&) {
    _pointerDown = false;
    ApplyTint();
}

void Selectable::OnDisable() {
    _pointerDown = false;
    _pointerInside = false;
    // A hidden control is not drawn; giving the image back its own colour keeps copies made of a hidden
    // template from inheriting a tint as their colour.
    RestoreGraphic();
}

void Selectable::RestoreGraphic() {
    if (Image* old = _tinted.Get(); old && old->color == _written) old->color = _base;
    _tinted.Reset();
}

void Selectable::ApplyTint() {
    if (!IsActiveAndEnabled()) return;
    Image* graphic = targetGraphic ? targetGraphic.Get() : DefaultGraphic();
    if (graphic != _tinted.Get()) {
        RestoreGraphic();
        _tinted = graphic;
        if (graphic) _base = _written = graphic->color;
    }
    if (!graphic) return;
    // Keeps tints from compounding: base red 0.8 under tint 0.5 is written as 0.4, and next time
    // 0.4 matches _written, so the base stays 0.8.
    if (graphic->color != _written) _base = graphic->color;
    Color tint = colors.normalColor;
    if (transition == Transition::None) {
        tint = {1, 1, 1, 1};
    } else if (!IsInteractable()) {
        tint = colors.disabledColor;
    } else if (_pointerDown) {
        tint = colors.pressedColor;
    } else if (_pointerInside) {
        tint = colors.highlightedColor;
    }
    _written = Multiply(_base, tint);
    graphic->color = _written;
}

}  // namespace platform
