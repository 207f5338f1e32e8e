#pragma once
// Makes its toggles exclusive: turning one on turns the others off. Without allowSwitchOff one of them
// always stays on.
#include <vector>

#include "platform/object/Component.h"

namespace platform {

class Toggle;

class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;

    // Toggles join while they are active and enabled.
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    // Called by a toggle that turned on: the others turn off.
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff();
    // One on when switching off is not allowed; never more than one.
    void EnsureValidState();

    template <class V>
    void Reflect(V& v) {
        v("allowSwitchOff", allowSwitchOff);
    }

  protected:
    void Start() override { EnsureValidState(); }

  private:
    std::vector<Ref<Toggle>> Members() const;
    std::vector<Ref<Toggle>> _toggles;
};

}  // namespace platform
