#pragma once
// A value between 0 and 1 with a value-changed event. The fill rectangle grows with the value from the
// left; pressing or dragging on the slider sets the value while it is interactable.
#include <algorithm>

#include "platform/base/Vector.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  public:
    float value = 0;
    Ref<RectTransform> fillRect;    // its anchorMax.x follows the value
    Ref<RectTransform> handleRect;  // optional knob, placed at the value
    UIEvent<float> onValueChanged;

    void SetValue(float v);
    void SetValueWithoutNotify(float v);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

    template <class V>
    void Reflect(V& v) {
        v("value", value);
        ReflectSelectable(v);
        v("fillRect", fillRect);
        v("handleRect", handleRect);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override { out["value"] = value; }
    bool SetFromAutomation(const Json& v) override {
        if (!v.is_number()) return false;
        SetValue(v.get<float>());
        return true;
    }

  protected:
    // A slider is tinted through its knob; a bar without one (a progress bar) keeps its colours.
    Image* DefaultGraphic() const override;
    void OnEnable() override;
    void LateUpdate() override;

  private:
    void SetFromPointer(const PointerEventData& eventData);
    void UpdateVisuals();
    float _grabOffset = 0;  // canvas units between the pointer and the knob's centre when it was grabbed
};

}  // namespace platform
