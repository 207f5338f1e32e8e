#pragma once
// The controller of the login page: opens the first-use notice when the page is created, runs the SMS-code
// countdowns of its send-code buttons and reveals or masks password fields.
#include "account/LoginStatement.h"
#include "core/MonoSingleton.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

class LoginControl : public MonoSingleton<LoginControl> {
  public:
    platform::Ref<LoginStatement> Statement;

    // Shows the notice again unless it was accepted.
    void ShowStatement();
    // Switches a field between masked (password) and clear (e-mail address) and redraws it.
    void SetInputFieldPassword(platform::Ref<platform::InputField> input);
    // Locks `but` for the countdown, counting down on its label; the countdown ends with this page.
    void CodeCountdown(platform::Ref<platform::Button> but);

    template <class V>
    void Reflect(V& v) {
        v("Statement", Statement);
    }
    static void Handlers(platform::HandlerTable<LoginControl>& h) {
        h.Add("ShowStatement", &LoginControl::ShowStatement);
        h.Add("SetInputFieldPassword", &LoginControl::SetInputFieldPassword);
        h.Add("CodeCountdown", &LoginControl::CodeCountdown);
    }

  protected:
    void OnSingletonAwake() override;
};
