#include "platform/ui/Slider.h"

#include "platform/ui/Image.h"
#include "platform/ui/PointerEventData.h"
#include "platform/ui/RectTransform.h"

namespace platform {

void Slider::SetValue(float v) {
    v = std::clamp(v, 0.f, 1.f);
    if (v == value) return;
    value = v;
    UpdateVisuals();
    onValueChanged.Invoke(v);
}

void Slider::SetValueWithoutNotify(float v) {
    value = std::clamp(v, 0.f, 1.f);
    UpdateVisuals();
}

Image* Slider::DefaultGraphic() const {
    return handleRect ? handleRect->GetComponent<Image>() : nullptr;
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
    if (!IsInteractable()) return;
    _grabOffset = 0;
    if (RectTransform* handle = handleRect.Get()) {
        Rect r = handle->GetCanvasRect();
        // Grabbing the knob itself keeps it under the finger instead of jumping its centre there.
        if (r.Contains(eventData.canvasPosition())) _grabOffset = eventData.canvasPosition().x - r.center().x;
    }
    SetFromPointer(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) {
    eventData.useDragThreshold = false;
}

void Slider::OnDrag(PointerEventData& eventData) {
    if (IsInteractable()) SetFromPointer(eventData);
}

void Slider::SetFromPointer(const PointerEventData& eventData) {
    // The track is the area the knob (or else the fill) moves in.
    const RectTransform* area = handleRect ? handleRect.Get() : fillRect.Get();
    Rect track;
    if (area) {
        track = RectTransform::ParentRectOf(area->gameObject());
    } else if (auto* own = dynamic_cast<RectTransform*>(transform())) {
        track = own->GetCanvasRect();
    }
    if (track.width <= 0) return;
    SetValue((eventData.canvasPosition().x - _grabOffset - track.x) / track.width);
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Slider::LateUpdate() {
    // `value` is a public field; code may have set it directly.
    UpdateVisuals();
    Selectable::LateUpdate();
}

void Slider::UpdateVisuals() {
    if (RectTransform* fill = fillRect.Get()) {
        fill->anchorMin.x = 0;
        fill->anchorMax.x = value;
    }
    if (RectTransform* handle = handleRect.Get()) handle->anchorMin.x = handle->anchorMax.x = value;
}

}  // namespace platform
