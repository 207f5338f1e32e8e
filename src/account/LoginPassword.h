#pragma once
// The password panel of the login page: sets a first password or resets a forgotten one with an SMS code.
// Both titles lead to the same form and the same request.
#include <string>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

class LoginPassword : public platform::Component {
  public:
    platform::Ref<platform::Button> PasswordButtonCode;
    // The labels that show the phone number and the code as typed.
    platform::Ref<platform::Text> PasswordTextPhone;
    platform::Ref<platform::Text> PasswordTextCode;
    platform::Ref<platform::InputField> PasswordTextPasswor1;
    platform::Ref<platform::InputField> PasswordTextPasswor2;
    platform::Ref<platform::GameObject> ImageTitleWan;
    platform::Ref<platform::GameObject> ImageTitleSet;

    // 0 titles the panel for setting a password, 1 for a forgotten one.
    void OpenPassword(int index);
    // Requests a password-reset code for the phone number.
    void ButtonPasswordCode();
    // Sends the new password with the code.
    void ButtonPassword();

    void SendCodeSuccess(const std::string& data);
    void ForGetPasswordSuccess(const std::string& data);

    template <class V>
    void Reflect(V& v) {
        v("PasswordButtonCode", PasswordButtonCode);
        v("PasswordTextPhone", PasswordTextPhone);
        v("PasswordTextCode", PasswordTextCode);
        v("PasswordTextPasswor1", PasswordTextPasswor1);
        v("PasswordTextPasswor2", PasswordTextPasswor2);
        v("ImageTitleWan", ImageTitleWan);
        v("ImageTitleSet", ImageTitleSet);
    }
    static void Handlers(platform::HandlerTable<LoginPassword>& h) {
        h.Add("OpenPassword", &LoginPassword::OpenPassword);
        h.Add("ButtonPasswordCode", &LoginPassword::ButtonPasswordCode);
        h.Add("ButtonPassword", &LoginPassword::ButtonPassword);
    }
};
