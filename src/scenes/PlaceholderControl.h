#pragma once
// The controller of the placeholder scenes that stand in for courses still being written: a way back to the
// home page, and on the home page a button per scene and the session's phone number.
#include <string>

#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Text.h"

class PlaceholderControl : public platform::Component {
  public:
    // Filled with the session's phone number when the scene starts; may be unset.
    platform::Ref<platform::Text> Phone;

    void ButtonBackHome();
    void ButtonOpen(std::string scene);

    template <class V>
    void Reflect(V& v) {
        v("Phone", Phone);
    }
    static void Handlers(platform::HandlerTable<PlaceholderControl>& h) {
        h.Add("ButtonBackHome", &PlaceholderControl::ButtonBackHome);
        h.Add("ButtonOpen", &PlaceholderControl::ButtonOpen);
    }

  protected:
    void Start() override;
};
