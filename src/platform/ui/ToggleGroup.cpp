/*
 * Keeps the registered toggles and switches them through SetIsOn, so each applies its own checks
 * and raises its own event. Queries and changes go through Members, which leaves out toggles that
 * are destroyed, inactive or whose group field now names another group.
 */
#include "platform/ui/ToggleGroup.h"

#include <algorithm>

#include "platform/ui/Toggle.h"

namespace platform {

// Returns a copy, so event handlers may register or unregister toggles while a caller loops over
// it.
std::vector<Ref<Toggle>> ToggleGroup::Members() const {
    std::vector<Ref<Toggle>> out;
    for (auto& t : _toggles)
        if (t && t->IsActiveAndEnabled() && t->group.Get() == this) out.push_back(t);
    return out;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    std::erase_if(_toggles, [](const Ref<Toggle>& t) { return !t; });
    if (std::find(_toggles.begin(), _toggles.end(), Ref<Toggle>(toggle)) == _toggles.end())
        _toggles.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    std::erase_if(_toggles, [toggle](const Ref<Toggle>& t) { return !t || t.Get() == toggle; });
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle) {
    for (auto& t : Members())
        if (t && t.Get() != toggle && t->isOn) t->SetIsOn(false);
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& t : Members())
        if (t->isOn) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (auto& t : Members())
        if (t->isOn) out.push_back(t.Get());
    return out;
}

void ToggleGroup::SetAllTogglesOff() {
    bool old = allowSwitchOff;
    // Without this the last toggle that is on would refuse to turn off.
    allowSwitchOff = true;
    for (auto& t : Members())
        if (t) t->SetIsOn(false);
    allowSwitchOff = old;
}

void ToggleGroup::EnsureValidState() {
    auto members = Members();
    if (members.empty()) return;
    if (!allowSwitchOff && !AnyTogglesOn()) {
        members.front()->SetIsOn(true);
        return;
    }
    // The earliest registered toggle wins: with A, C and D on, C and D are turned off.
    auto on = ActiveToggles();
    for (size_t i = 1; i < on.size(); ++i)
        on[i]->SetIsOn(false);
}

}  // namespace platform
