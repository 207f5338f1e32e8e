#pragma once
// A value between 0 and 1 with a value-changed event.
#include <algorithm>

#include "platform/object/Component.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Slider : public Component {
  public:
    float value = 0;
    bool interactable = true;
    UIEvent<float> onValueChanged;

    void SetValue(float v) {
        v = std::clamp(v, 0.f, 1.f);
        if (v == value) return;
        value = v;
        onValueChanged.Invoke(v);
    }

    template <class V>
    void Reflect(V& v) {
        v("value", value);
        v("interactable", interactable);
        v("onValueChanged", onValueChanged);
    }
    void DescribeForAutomation(Json& out) const override { out["value"] = value; }
    bool SetFromAutomation(const Json& v) override {
        if (!v.is_number()) return false;
        SetValue(v.get<float>());
        return true;
    }
};

}  // namespace platform
