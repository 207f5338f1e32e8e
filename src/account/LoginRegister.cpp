/*
 * Turns the login page's buttons into API requests. Each request handler checks its inputs in turn
 * and stops at the first one missing with a single tip, so nothing is sent from an incomplete
 * form. Post then builds the JSON request. A login answer goes on to LoginDataManager, while the
 * answer to a code request starts the countdown on the code button.
 */
#include "account/LoginRegister.h"

#include "account/LoginControl.h"
#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/HttpsConfig.h"
#include "core/device/VersionOSManager.h"
#include "core/tools/CommonTools.h"
#include "net/AccountPasswordPlugin.h"
#include "net/HTTPWebRequest.h"
#include "net/RegistrLoginPlugin.h"
#include "net/SendCodePlugin.h"
#include "platform/reflect/JsonUtility.h"

using platform::Ref;

namespace {

// An unassigned label reads as empty text, so the callers' empty checks answer it with the same
// tip as an unfilled field.
std::string TextOf(const Ref<platform::Text>& label) {
    return label ? label->text : std::string();
}

// A JSON POST of `body` to the API endpoint `path`; `parsed` receives the accepted answer as the envelope
// check parsed it.
template <class Body>
void Post(const std::string& path, const Body& body, std::function<void(const std::string&)> success,
          std::function<void(const platform::Json&)> parsed = {}) {
    // Without an HTTP client nothing is sent and neither callback runs.
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = HttpsConfig::FormalUrl();
    // Nothing is put between host and path, so the two must already fit together.
    config.Url.append(path);
    config.PostData = platform::JsonUtility::ToJson(body);
    config.Success = std::move(success);
    config.ParsedSuccess = std::move(parsed);
    HTTPWebRequest::Instance->JsonPost(std::move(config));
}

}  // namespace

// A missing toggle counts as not agreed, which blocks both logins.
bool LoginRegister::GetToggleProtocolPolicy() const {
    return ToggleProtocolPolicy && ToggleProtocolPolicy->isOn;
}

void LoginRegister::ButtonValidateCode() {
    std::string phone = TextOf(ValidateTextPhone);
    if (phone.empty()) {
        CommonTools::WarningTip(GameConst::Login_Phone);
        return;
    }
    // The request may outlive this page; a callback whose page is gone does nothing.
    Post(HttpsConfig::LoginSendCode, SendCodePlugin{phone, "1"},
         [self = Ref<LoginRegister>(this)](const std::string& data) {
             if (self) self->SendCodeSuccess(data);
         });
}

// The countdown starts on the answer, not on the press, so a failed request does not start it. The
// answer's text is not needed.
void LoginRegister::SendCodeSuccess(const std::string&) {
    if (LoginControl::Instance) LoginControl::Instance->CodeCountdown(ValidateButtonCode);
}

void LoginRegister::ButtonValidateLogin() {
    if (!GetToggleProtocolPolicy()) {
        CommonTools::WarningTip(GameConst::Login_Agreement);
        return;
    }
    std::string phone = TextOf(ValidateTextPhone);
    if (phone.empty()) {
        CommonTools::WarningTip(GameConst::Login_Phone);
        return;
    }
    std::string code = TextOf(ValidateTextCode);
    if (code.empty()) {
        CommonTools::WarningTip(GameConst::Login_Code);
        return;
    }
    // The empty braces leave out the raw text callback, as only the parsed answer is used. The
    // handler is static and holds no reference to the page, so the answer is stored even if the
    // page has gone by then.
    Post(HttpsConfig::CodeRegistrLogin,
         RegistrLoginPlugin{phone, code, "1", VersionOSManager::GetInstance().GetVersionOSInfo()}, {},
         &LoginRegister::CodeRegistrLoginSuccess);
}

void LoginRegister::CodeRegistrLoginSuccess(const platform::Json& data) {
    LoginDataManager::GetInstance().InitParsed(data);
}

void LoginRegister::ButtonAccountLogin() {
    if (!GetToggleProtocolPolicy()) {
        CommonTools::WarningTip(GameConst::Login_Agreement);
        return;
    }
    std::string phone = TextOf(AccountTextPhone);
    if (phone.empty()) {
        CommonTools::WarningTip(GameConst::Login_Phone);
        return;
    }
    // Read from the input field itself, since TextOf takes labels only.
    std::string password = AccountTextPassword ? AccountTextPassword->text : std::string();
    if (password.empty()) {
        CommonTools::WarningTip(GameConst::Login_Password);
        return;
    }
    Post(HttpsConfig::AccountPasswordLogin, AccountPasswordPlugin{phone, password}, {},
         &LoginRegister::AccountPasswordLoginSuccess);
}

void LoginRegister::AccountPasswordLoginSuccess(const platform::Json& data) {
    LoginDataManager::GetInstance().InitParsed(data);
}

void LoginRegister::ButtonPassword(int index) {
    if (LoginPassword) LoginPassword->OpenPassword(index);
}

TERVANE_COMPONENT(LoginRegister);
