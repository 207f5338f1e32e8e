#pragma once
// An on/off control with a value-changed event. A click flips it; in a toggle group it is one of a set of
// exclusive choices, and its checkmark graphic shows while it is on.
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/ToggleGroup.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    bool isOn = false;
    Ref<ToggleGroup> group;
    Ref<Image> graphic;  // the checkmark
    UIEvent<bool> onValueChanged;

    // Sets the state as a user would, value-changed event included. In a group that does not allow
    // switching off, the last toggle that is on stays on.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    void SetGroup(ToggleGroup* newGroup);
    void OnPointerClick(PointerEventData&) override;

    template <class V>
    void Reflect(V& v) {
        v("isOn", isOn);
        ReflectSelectable(v);
        v("group", group);
        v("graphic", graphic);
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

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void Set(bool on, bool notify);
    void ShowGraphic();
    Ref<ToggleGroup> _registeredWith;
};

}  // namespace platform
