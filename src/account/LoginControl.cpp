#include "account/LoginControl.h"

#include "core/tools/CommonTools.h"
#include "platform/base/Log.h"
#include "platform/object/GameObject.h"
#include "platform/ui/Text.h"

using platform::ContentType;
using platform::Ref;

void LoginControl::OnSingletonAwake() {
    ShowStatement();
}

void LoginControl::ShowStatement() {
    if (Statement) {
        Statement->OpenStatement();
    } else {
        platform::Log::Warning("LoginControl: 没有设置用户须知面板");
    }
}

void LoginControl::SetInputFieldPassword(Ref<platform::InputField> input) {
    if (!input) return;
    // A disabled field drops its focus and an enabled one rebuilds its label, so the new masking shows
    // at once rather than at the next keystroke.
    input->SetEnabled(false);
    input->contentType =
        input->contentType == ContentType::Password ? ContentType::EmailAddress : ContentType::Password;
    input->SetEnabled(true);
}

void LoginControl::CodeCountdown(Ref<platform::Button> but) {
    if (!but) return;
    Ref<platform::Text> label(but->gameObject()->GetComponentInChildren<platform::Text>(true));
    StartCoroutine(CommonTools::CodeCountdown(but, label), "CodeCountdown");
}

TERVANE_COMPONENT(LoginControl);
