/*
 * Clicks and both setters go through Set, which applies the group's rule, stores the state, shows
 * the checkmark, tells the group and then raises the event. _registeredWith remembers the group
 * actually joined, so the toggle can leave it even after the public group field was changed;
 * LateUpdate compares the two and moves the toggle over.
 */
#include "platform/ui/Toggle.h"

#include "platform/ui/Image.h"
#include "platform/ui/ToggleGroup.h"

namespace platform {

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}

void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* g = group.Get();
    bool grouped = g && g->IsActiveAndEnabled() && IsActiveAndEnabled();
    if (grouped && !on && isOn && !g->allowSwitchOff) {
        bool otherOn = false;
        for (Toggle* t : g->ActiveToggles())
            if (t != this) otherOn = true;
        if (!otherOn) return;
    }
    if (isOn == on) {
        // isOn may have been written directly, so the checkmark is brought in line even without a
        // change.
        ShowGraphic();
        return;
    }
    isOn = on;
    ShowGraphic();
    // isOn must already be true here: the others look for another toggle that is on before they
    // agree to turn off. Their events come before this one's.
    if (on && grouped) g->NotifyToggleOn(this);
    if (notify) onValueChanged.Invoke(isOn);
}

void Toggle::SetGroup(ToggleGroup* newGroup) {
    if (ToggleGroup* old = _registeredWith.Get(); old && old != newGroup) old->UnregisterToggle(this);
    _registeredWith.Reset();
    group = newGroup;
    // An inactive toggle only stores the group; OnEnable registers it later.
    if (newGroup && IsActiveAndEnabled()) {
        newGroup->RegisterToggle(this);
        _registeredWith = newGroup;
        if (isOn) newGroup->NotifyToggleOn(this);
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (IsInteractable()) SetIsOn(!isOn);
}

void Toggle::OnEnable() {
    Selectable::OnEnable();
    if (ToggleGroup* g = group.Get()) {
        g->RegisterToggle(this);
        _registeredWith = g;
    }
    ShowGraphic();
}

void Toggle::OnDisable() {
    if (ToggleGroup* g = _registeredWith.Get()) g->UnregisterToggle(this);
    _registeredWith.Reset();
    Selectable::OnDisable();
}

void Toggle::LateUpdate() {
    // The group and the state are public fields; code may have changed either since the last frame.
    if (group != _registeredWith) SetGroup(group.Get());
    ShowGraphic();
    Selectable::LateUpdate();
}

void Toggle::ShowGraphic() {
    if (Image* check = graphic.Get(); check && check->enabled() != isOn) check->SetEnabled(isOn);
}

}  // namespace platform
