/*
 * Sets up the home page when the singleton wakes, then serves the first-choice panel and some
 * helpers that other tabs share. The panel's toggles build up _firstChoice, its buttons send that
 * string to the backend, and the success callback records the answer and closes the panel.
 * HomeUser borrows the code countdown and the password reveal, and HomeTrain starts its scenes
 * through LoadScene.
 */
#include "home/HomePageControl.h"

#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/Navigation.h"
#include "core/tools/CommonTools.h"
#include "net/BackendUrls.h"
#include "net/HTTPWebRequest.h"
#include "platform/base/Log.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/ui/Text.h"

using platform::Ref;

void HomePageControl::OnSingletonAwake() {
    // Must come before InitHomeSet, because the user tab's name can come from the phone number in
    // GameStatic.
    LoginDataManager::GetInstance().IsMyUserInfoGameStatic();
    IsAmblyopiaSelection();
    InitHomeSet();
}

void HomePageControl::IsAmblyopiaSelection() {
    if (platform::PlayerPrefs::GetInt(GameConst::MyUserAmblyopiaSelection, 0) == 0 && FirstChoice)
        FirstChoice->SetActive(true);
}

void HomePageControl::InitHomeSet() {
    if (HomePage) {
        HomePage->InitPopupToday();
        HomePage->InitTextSet();
    }
    if (HomeUser) {
        HomeUser->InitTextSet();
        HomeUser->InitImageSet();
    }
}

void HomePageControl::FirstChoiceType(Ref<platform::Toggle> toggle) {
    if (!toggle) return;
    const std::string& label = toggle->gameObject()->name();
    // An empty label has to stop here: find would match it at every pass of the loop below and
    // erase nothing, so the loop would not end.
    if (label.empty()) return;
    bool chosen = _firstChoice.find(label) != std::string::npos;
    if (toggle->isOn && !chosen) {
        // Switching on A and then B gives "AB"; switching A off leaves "B".
        _firstChoice += label;
    } else if (!toggle->isOn && chosen) {
        for (size_t at; (at = _firstChoice.find(label)) != std::string::npos;)
            _firstChoice.erase(at, label.size());
    }
}

void HomePageControl::FirstChoiceType(int index) {
    // Index 1 replaces whatever the toggles gathered, while other indexes need at least one label.
    if (index == 1) {
        _firstChoice = GameConst::Home_DontKnow;
    } else if (_firstChoice.empty()) {
        CommonTools::WarningTip(GameConst::Home_UnknownType);
        return;
    }
    platform::Log::Warning("斜视类型：" + _firstChoice);
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = BackendUrls::UserVisionLabels(_firstChoice);
    config.Success = [self = Ref<HomePageControl>(this)](const std::string& data) {
        if (self) self->UserVisionLabelsSuccess(data);
    };
    HTTPWebRequest::Instance->Get(std::move(config));
}

void HomePageControl::UserVisionLabelsSuccess(const std::string&) {
    CommonTools::WarningTip(GameConst::Home_UserVisionLabelsSuccess);
    // Stored only once the backend has accepted the answer, so after a failed request
    // IsAmblyopiaSelection opens the panel again next time.
    platform::PlayerPrefs::SetInt(GameConst::MyUserAmblyopiaSelection, 1);
    if (FirstChoice) FirstChoice->SetActive(false);
}

void HomePageControl::CodeCountdown(Ref<platform::Button> but) {
    if (!but) return;
    Ref<platform::Text> label(but->gameObject()->GetComponentInChildren<platform::Text>(true));
    // The coroutine belongs to this controller, even when HomeUser supplies the button.
    StartCoroutine(CommonTools::CodeCountdown(but, label), "CodeCountdown");
}

void HomePageControl::SetInputFieldPassword(Ref<platform::InputField> input) {
    RevealPassword(input);
}

void HomePageControl::RevealPassword(Ref<platform::InputField> input) {
    if (!input) return;
    // A disabled field drops its focus and an enabled one rebuilds its label, so the new masking shows
    // at once rather than at the next keystroke.
    input->SetEnabled(false);
    // A field of any other type becomes Password first, so only a masked field is ever revealed.
    input->contentType = input->contentType == platform::ContentType::Password
                             ? platform::ContentType::EmailAddress
                             : platform::ContentType::Password;
    input->SetEnabled(true);
}

void HomePageControl::UpdateImage() {
    if (ImageBeiAn) ImageBeiAn->sprite = SpriteBeiAn;
}

void HomePageControl::ButtonLoadGame(std::string _scene) {
    LoadScene(_scene);
}

void HomePageControl::LoadScene(const std::string& scene) {
    // HomeTrain::GetSceneName returns an empty name for an entry it does not know, and that ends
    // here.
    if (scene.empty()) {
        platform::Log::Warning("HomePageControl: 没有要打开的场景名");
        return;
    }
    Navigation::Navigate(scene);
}

TERVANE_COMPONENT(HomePageControl);
