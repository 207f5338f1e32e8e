#include "platform/ui/EventTrigger.h"

namespace platform {

bool EventTrigger::WantsEvent(EventTriggerType type) const {
    for (auto& e : triggers)
        if (e.eventID == type && e.callback) return true;
    return false;
}

void EventTrigger::Fire(EventTriggerType type, PointerEventData& eventData) {
    // A copy: a listener may add listeners or destroy this trigger.
    Ref<Component> self(this);
    auto entries = triggers;
    for (auto& e : entries) {
        if (!self) return;
        if (e.eventID == type && e.callback) e.callback(eventData);
    }
}

}  // namespace platform
