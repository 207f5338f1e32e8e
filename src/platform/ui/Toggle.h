#pragma once
// An on/off control with a value-changed event.
#include "platform/object/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Toggle : public Component {
  public:
    bool isOn = false;
    bool interactable = true;
    UIEvent<bool> onValueChanged;

    void SetIsOn(bool on) {
        if (isOn == on) return;
        isOn = on;
        onValueChanged.Invoke(on);
    }

    template <class V>
    void Reflect(V& v) {
        v("isOn", isOn);
        v("interactable", interactable);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override {
        out["on"] = isOn;
        out["interactable"] = interactable;
    }
    bool SetFromAutomation(const Json& value) override {
        if (!value.is_boolean()) return false;
        SetIsOn(value.get<bool>());
        return true;
    }
};

}  // namespace platform
