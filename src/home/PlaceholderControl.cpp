/*
 * Connects the placeholder scenes' buttons to navigation, the session record and one backend
 * request, and keeps no state beyond the phone label.
 */
#include "home/PlaceholderControl.h"

#include "account/LoginDataManager.h"
#include "core/GameStatic.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "net/BackendUrls.h"
#include "net/HTTPWebRequest.h"

void PlaceholderControl::Start() {
    // Without a label the session load is skipped as well.
    if (!Phone) return;
    // As the home page does when it opens: the session record is where the phone number comes from.
    LoginDataManager::GetInstance().IsMyUserInfoGameStatic();
    // A missing number empties the label.
    Phone->text = GameStatic::User_phone.value_or("");
}

void PlaceholderControl::ButtonBackHome() {
    ButtonOpen("HomePage");
}

void PlaceholderControl::ButtonOpen(std::string scene) {
    Navigation::Navigate(scene);
}

void PlaceholderControl::ButtonLogout() {
    LoginDataManager::GetInstance().DeleteMyUserInfoGameStatic();
}

void PlaceholderControl::ButtonVisionLabels(std::string labels) {
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = BackendUrls::UserVisionLabels(labels);
    // Set before the config is moved into Get; the reply's content is ignored.
    config.Success = [](const std::string&) { CommonTools::WarningTip("提交成功"); };
    HTTPWebRequest::Instance->Get(std::move(config));
}

TERVANE_COMPONENT(PlaceholderControl);
