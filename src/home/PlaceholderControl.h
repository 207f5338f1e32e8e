#pragma once
// The controller of the placeholder scenes that stand in for courses still being written: a way back to the
// home page, and on the home page a button per scene, the session's phone number, logging out and sending
// the child's strabismus type (an authorised call, so an expired session shows itself there).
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
    void ButtonLogout();
    void ButtonVisionLabels(std::string labels);

    template <class V>
    void Reflect(V& v) {
        v("Phone", Phone);
    }
    static void Handlers(platform::HandlerTable<PlaceholderControl>& h) {
        h.Add("ButtonBackHome", &PlaceholderControl::ButtonBackHome);
        h.Add("ButtonOpen", &PlaceholderControl::ButtonOpen);
        h.Add("ButtonLogout", &PlaceholderControl::ButtonLogout);
        h.Add("ButtonVisionLabels", &PlaceholderControl::ButtonVisionLabels);
    }

  protected:
    void Start() override;
};
