#pragma once
// A pressable control with a click event; not interactable means it ignores presses and looks disabled.
#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Button : public Selectable, public IPointerClickHandler {
  public:
    UIEvent<> onClick;

    // A press that the user made; ignored while the button is not usable.
    void Press() {
        if (IsInteractable()) onClick.Invoke();
    }
    void OnPointerClick(PointerEventData&) override { Press(); }

    template <class V>
    void Reflect(V& v) {
        ReflectSelectable(v);
        v("onClick", onClick);
    }
    void DescribeForAutomation(Json& out) const override { out["interactable"] = interactable; }
};

}  // namespace platform
