#pragma once
// A pressable control with a click event; not interactable means it ignores presses and looks disabled.
#include <utility>

#include "platform/ui/Selectable.h"
#include "platform/ui/UIEvent.h"

namespace platform {

class Button : public Selectable, public IPointerClickHandler {
  public:
    UIEvent<> onClick;

    // A press that the user made; ignored while the button is not usable.
    void Press() {
        if (!IsInteractable()) return;
        Ref<Button> outer = std::exchange(_pressing, Ref<Button>(this));
        onClick.Invoke();
        _pressing = outer;
    }
    // The button whose click handlers are running now, or null: what a click starts (a request) can keep
    // its button from a second press until it is done.
    static Button* Pressing() { return _pressing.Get(); }
    void OnPointerClick(PointerEventData&) override { Press(); }

    template <class V>
    void Reflect(V& v) {
        ReflectSelectable(v);
        v("onClick", onClick);
    }
    void DescribeForAutomation(Json& out) const override { out["interactable"] = interactable; }

  private:
    static inline Ref<Button> _pressing;
};

}  // namespace platform
