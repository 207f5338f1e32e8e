#pragma once
// A pressable control with a click event; not interactable means it ignores presses and looks disabled.
#include "platform/object/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Button : public Component {
  public:
    bool interactable = true;
    UIEvent<> onClick;

    // A press that the user made; ignored while the button is not usable.
    void Press() {
        if (interactable && IsActiveAndEnabled()) onClick.Invoke();
    }

    template <class V>
    void Reflect(V& v) {
        v("interactable", interactable);
        v("onClick", onClick);
    }
    void DescribeForAutomation(Json& out) const override { out["interactable"] = interactable; }
};

}  // namespace platform
