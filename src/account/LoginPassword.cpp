/*
 * Runs a form with two server requests: one asks for an SMS code, the other sends the new password
 * together with that code. Each button handler reads its inputs, stops with a tip at the first one
 * that does not pass, and posts JSON. The answers come back through SendCodeSuccess and
 * ForGetPasswordSuccess.
 */
#include "account/LoginPassword.h"

#include "account/LoginControl.h"
#include "core/GameConst.h"
#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "net/ForGetPasswordPlugin.h"
#include "net/HTTPWebRequest.h"
#include "net/SendCodePlugin.h"
#include "platform/reflect/JsonUtility.h"

using platform::Ref;

namespace {

// An unset reference reads as empty text, so it ends in the same tip as an input left blank.
std::string TextOf(const Ref<platform::Text>& label) {
    return label ? label->text : std::string();
}

std::string ValueOf(const Ref<platform::InputField>& field) {
    return field ? field->text : std::string();
}

void SetShown(const Ref<platform::GameObject>& object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

// An index other than 0 or 1 hides both titles.
void LoginPassword::OpenPassword(int index) {
    SetShown(ImageTitleSet, index == 0);
    SetShown(ImageTitleWan, index == 1);
}

void LoginPassword::ButtonPasswordCode() {
    std::string phone = TextOf(PasswordTextPhone);
    if (phone.empty()) {
        CommonTools::WarningTip(GameConst::Login_Phone);
        return;
    }
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = HttpsConfig::FormalUrl();
    config.Url.append(HttpsConfig::LoginSendCode);
    config.PostData = platform::JsonUtility::ToJson(SendCodePlugin{phone, "2"});
    // The request may outlive this panel; a callback whose panel is gone does nothing.
    config.Success = [self = Ref<LoginPassword>(this)](const std::string& data) {
        if (self) self->SendCodeSuccess(data);
    };
    HTTPWebRequest::Instance->JsonPost(std::move(config));
}

void LoginPassword::SendCodeSuccess(const std::string&) {
    // The countdown starts only after the request succeeded, so until then the button is not
    // locked. It runs as a coroutine of LoginControl, not of this panel, which may be deactivated
    // meanwhile.
    if (LoginControl::Instance) LoginControl::Instance->CodeCountdown(PasswordButtonCode);
}

void LoginPassword::ButtonPassword() {
    std::string phone = TextOf(PasswordTextPhone);
    std::string password1 = ValueOf(PasswordTextPasswor1);
    std::string password2 = ValueOf(PasswordTextPasswor2);
    std::string code = TextOf(PasswordTextCode);
    if (phone.empty()) {
        CommonTools::WarningTip(GameConst::Login_Phone);
        return;
    }
    if (password1.empty() || password2.empty()) {
        CommonTools::WarningTip(GameConst::Login_Password);
        return;
    }
    // The second entry serves only this comparison; the request carries password1 alone.
    if (password1 != password2) {
        CommonTools::WarningTip(GameConst::Login_PasswordFalse);
        return;
    }
    if (code.empty()) {
        CommonTools::WarningTip(GameConst::Login_Code);
        return;
    }
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = HttpsConfig::FormalUrl();
    config.Url.append(HttpsConfig::ForGetPassword);
    // The values are matched by position and all three are strings, so the compiler would not
    // notice a swap.
    config.PostData = platform::JsonUtility::ToJson(ForGetPasswordPlugin{code, phone, password1});
    config.Success = [self = Ref<LoginPassword>(this)](const std::string& data) {
        if (self) self->ForGetPasswordSuccess(data);
    };
    HTTPWebRequest::Instance->JsonPost(std::move(config));
}

void LoginPassword::ForGetPasswordSuccess(const std::string&) {
    SetShown(ImageTitleSet, false);
    SetShown(ImageTitleWan, false);
    // OpenPassword only switches the titles, so whoever reopens the panel must also activate its
    // object.
    gameObject()->SetActive(false);
    CommonTools::WarningTip(GameConst::Login_PasswordSuccess);
}

TERVANE_COMPONENT(LoginPassword);
