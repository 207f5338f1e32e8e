#pragma once
// A pointer-event hook that code fills with listeners per event (enter, exit, drag begin, ...), for
// behaviour that is not a control of its own (a carousel that pauses while touched). It only takes the
// events it has listeners for, so it never steals the drag of a scroll view around it.
#include <functional>
#include <vector>

#include "platform/object/Component.h"
#include "platform/ui/PointerHandlers.h"

namespace platform {

class EventTrigger : public Component,
                     public IPointerEnterHandler,
                     public IPointerExitHandler,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IInitializePotentialDragHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler,
                     public IDropHandler {
  public:
    struct Entry {
        EventTriggerType eventID;
        std::function<void(PointerEventData&)> callback;
    };
    std::vector<Entry> triggers;

    void AddListener(EventTriggerType type, std::function<void(PointerEventData&)> callback) {
        triggers.push_back({type, std::move(callback)});
    }
    bool WantsEvent(EventTriggerType type) const override;

    void OnPointerEnter(PointerEventData& e) override { Fire(EventTriggerType::PointerEnter, e); }
    void OnPointerExit(PointerEventData& e) override { Fire(EventTriggerType::PointerExit, e); }
    void OnPointerDown(PointerEventData& e) override { Fire(EventTriggerType::PointerDown, e); }
    void OnPointerUp(PointerEventData& e) override { Fire(EventTriggerType::PointerUp, e); }
    void OnPointerClick(PointerEventData& e) override { Fire(EventTriggerType::PointerClick, e); }
    void OnInitializePotentialDrag(PointerEventData& e) override {
        Fire(EventTriggerType::InitializePotentialDrag, e);
    }
    void OnBeginDrag(PointerEventData& e) override { Fire(EventTriggerType::BeginDrag, e); }
    void OnDrag(PointerEventData& e) override { Fire(EventTriggerType::Drag, e); }
    void OnEndDrag(PointerEventData& e) override { Fire(EventTriggerType::EndDrag, e); }
    void OnDrop(PointerEventData& e) override { Fire(EventTriggerType::Drop, e); }

  private:
    void Fire(EventTriggerType type, PointerEventData& eventData);
};

}  // namespace platform
