#pragma once
// The first-use notice of the login page: shown until the user has accepted it once on this device.
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"

class LoginStatement : public platform::Component {
  public:
    // Shows this panel while the notice was never accepted, hides it otherwise.
    void OpenStatement();
    // Remembers the acceptance; the scene's button closes the panel itself.
    void ButtonYes();

    static void Handlers(platform::HandlerTable<LoginStatement>& h) {
        h.Add("OpenStatement", &LoginStatement::OpenStatement);
        h.Add("ButtonYes", &LoginStatement::ButtonYes);
    }
};
