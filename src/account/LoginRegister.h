#pragma once
// The main form of the login page: a code tab that also registers new numbers, a password tab, the
// agreement toggle both logins require, and the way into the password panel.
#include <string>

#include "account/LoginPassword.h"
#include "platform/base/Json.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

class LoginRegister : public platform::Component {
  public:
    platform::Ref<platform::Toggle> ToggleProtocolPolicy;
    // The labels that show the phone numbers and the code as typed.
    platform::Ref<platform::Text> AccountTextPhone;
    platform::Ref<platform::Text> ValidateTextPhone;
    platform::Ref<platform::Text> ValidateTextCode;
    platform::Ref<platform::InputField> AccountTextPassword;
    platform::Ref<platform::Button> ValidateButtonCode;
    platform::Ref<::LoginPassword> LoginPassword;

    // Requests a login or registration code; the agreement is not needed for that.
    void ButtonValidateCode();
    void ButtonValidateLogin();
    void ButtonAccountLogin();
    // Titles the password panel: 0 set a password, 1 forgotten password.
    void ButtonPassword(int index);
    bool GetToggleProtocolPolicy() const;

    void SendCodeSuccess(const std::string& data);
    // Both logins hand the whole answer to the session store, which needs nothing of this page.
    // The login answer as the envelope check parsed it.
    static void CodeRegistrLoginSuccess(const platform::Json& data);
    static void AccountPasswordLoginSuccess(const platform::Json& data);

    template <class V>
    void Reflect(V& v) {
        v("ToggleProtocolPolicy", ToggleProtocolPolicy);
        v("AccountTextPhone", AccountTextPhone);
        v("ValidateTextPhone", ValidateTextPhone);
        v("ValidateTextCode", ValidateTextCode);
        v("AccountTextPassword", AccountTextPassword);
        v("ValidateButtonCode", ValidateButtonCode);
        v("LoginPassword", LoginPassword);
    }
    static void Handlers(platform::HandlerTable<LoginRegister>& h) {
        h.Add("ButtonValidateCode", &LoginRegister::ButtonValidateCode);
        h.Add("ButtonValidateLogin", &LoginRegister::ButtonValidateLogin);
        h.Add("ButtonAccountLogin", &LoginRegister::ButtonAccountLogin);
        h.Add("ButtonPassword", &LoginRegister::ButtonPassword);
    }
};
