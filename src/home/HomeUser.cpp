/*
 * Runs the user tab: nickname and head picture, feedback, password change, logout and account
 * removal. The profile choices are kept in PlayerPrefs, and the Init methods redraw from there, so
 * the setters save first and redraw after. Account actions check their input, send a request
 * through Post or a plain Get, and continue in a success method only if the tab still exists.
 * Password change, logout and account removal all finish in EndSessionSoon, which deletes the
 * session after a short wait.
 */
#include "home/HomeUser.h"

#include <functional>

#include "account/LoginDataManager.h"
#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "home/HomePageControl.h"
#include "net/AddLeaveWordInfoPlugin.h"
#include "net/ForGetPasswordPlugin.h"
#include "net/HTTPWebRequest.h"
#include "net/SendCodePlugin.h"
#include "packages/HotUpdateCanvas.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "platform/diagnostics/LogConsole.h"
#include "platform/diagnostics/SupportArchive.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/reflect/JsonUtility.h"
#include "platform/time/Scheduler.h"
#include "platform/ui/Toggle.h"

using platform::PlayerPrefs;
using platform::Ref;

namespace {

using Callback = void (HomeUser::*)(const std::string&);

// A success callback that reaches the tab only while it still exists: a request may outlive the page.
std::function<void(const std::string&)> To(HomeUser* user, Callback callback) {
    return [self = Ref<HomeUser>(user), callback](const std::string& data) {
        if (self) (self.Get()->*callback)(data);
    };
}

// Turns the body into JSON and posts it to the path under FormalUrl. It sets no failure callback,
// so the callers' follow-up steps run on success alone, and without an HTTPWebRequest instance the
// call does nothing.
template <class Body>
void Post(const std::string& path, const Body& body, std::function<void(const std::string&)> success) {
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = HttpsConfig::FormalUrl() + path;
    config.PostData = platform::JsonUtility::ToJson(body);
    config.Success = std::move(success);
    HTTPWebRequest::Instance->JsonPost(std::move(config));
}

// A missing field reads as empty text, so a caller's check for empty input covers both cases.
std::string TextOf(const Ref<platform::InputField>& field) {
    return field ? field->text : std::string();
}

// The picture of the grid's child `index`: the image that is that child's first child.
std::shared_ptr<platform::Texture2D> HeadPicture(const Ref<platform::GameObject>& grid, int index) {
    // The index comes from a stored preference and may not fit the grid. The negative test must
    // precede the cast, which would turn -1 into a huge unsigned value.
    if (!grid || index < 0 || static_cast<size_t>(index) >= grid->childCount()) return nullptr;
    platform::GameObject* choice = grid->GetChild(static_cast<size_t>(index));
    if (choice->childCount() == 0) return nullptr;
    auto* image = choice->GetChild(0)->GetComponent<platform::Image>();
    return image ? image->sprite : nullptr;
}

}  // namespace

void HomeUser::InitTextSet() {
    if (TextSoftware) {
        TextSoftware->text = "V" + platform::Application::Version();
        // Five quick taps on the version open the diagnostics console.
        TextSoftware->raycastTarget = true;
        // SetNickName runs this method again, so the gesture is added only if it is not there yet.
        if (!TextSoftware->gameObject()->GetComponent<platform::ConsoleTapGesture>())
            TextSoftware->gameObject()->AddComponent<platform::ConsoleTapGesture>();
    }
    std::string nickName;
    // A saved nickname wins over the phone number, and the fixed name serves when there is
    // neither.
    if (PlayerPrefs::HasKey(GameConst::MyUserInfoNickName)) {
        nickName = PlayerPrefs::GetString(GameConst::MyUserInfoNickName);
    } else if (CommonTools::IsNullOrEmpty(GameStatic::User_phone)) {
        nickName = "Orlenta";
    } else {
        nickName = *GameStatic::User_phone;
    }
    if (TextIconName) TextIconName->text = nickName;
    if (TextNickName) TextNickName->text = nickName;
}

void HomeUser::InitImageSet() {
    // With nothing saved, index 0 selects the grid's first picture.
    auto picture = HeadPicture(GridGroup, PlayerPrefs::GetInt(GameConst::MyUserInfoHeadSprite, 0));
    // When no picture is found, both images keep what they show.
    if (!picture) return;
    if (ImageHeadSprite) ImageHeadSprite->sprite = picture;
    if (Imagebanner) Imagebanner->sprite = picture;
}

void HomeUser::SetNickName(Ref<platform::GameObject> game) {
    std::string name = TextOf(InputFieldName);
    if (name.empty()) {
        CommonTools::WarningTip(GameConst::Home_NickName);
        return;
    }
    // InitTextSet reads the name back from this preference, so it has to be stored before that
    // call.
    PlayerPrefs::SetString(GameConst::MyUserInfoNickName, name);
    if (game) game->SetActive(false);
    InitTextSet();
    CommonTools::WarningTip(GameConst::Home_NickNameSuccess);
    if (InputFieldName) InputFieldName->SetTextFromUser("");
}

void HomeUser::SetHeadSprite(Ref<platform::GameObject> game) {
    if (GridGroup) {
        // Saves the position of the first toggle that is on. A child without a toggle is skipped
        // but still counted, which keeps the number valid as the child index that HeadPicture
        // uses. If no toggle is on, the earlier choice stays.
        for (size_t i = 0; i < GridGroup->childCount(); ++i) {
            auto* toggle = GridGroup->GetChild(i)->GetComponent<platform::Toggle>();
            if (toggle && toggle->isOn) {
                PlayerPrefs::SetInt(GameConst::MyUserInfoHeadSprite, static_cast<int32_t>(i));
                break;
            }
        }
    }
    if (game) game->SetActive(false);
    CommonTools::WarningTip(GameConst::Home_HeadSpriteSuccess);
    InitImageSet();
}

void HomeUser::ButtonReport() {
    std::string content = TextOf(InputFieldReport);
    if (content.empty()) {
        CommonTools::WarningTip(GameConst::Home_ReportNull);
        return;
    }
    // The diagnostics are optional: if the export comes back empty, the code falls through and
    // sends the text alone. The return after the first Post keeps the feedback from being sent
    // twice.
    if (ToggleAttachDiagnostics && ToggleAttachDiagnostics->isOn) {
        // The limit is given for the raw bytes. Base64 makes 4 characters of every 3 bytes, so
        // 3000 bytes travel as 4000 characters.
        std::string archive = platform::LogConsole::ExportBytes(kMaxFeedbackAttachmentBytes);
        if (!archive.empty()) {
            Post(HttpsConfig::AddLeaveWordInfo,
                 AddLeaveWordInfoWithAttachmentPlugin{content, platform::SupportArchive::Base64(archive)},
                 To(this, &HomeUser::AddLeaveWordInfoSuccess));
            return;
        }
        platform::Log::Warning("诊断信息未能附上，只发送意见");
    }
    Post(HttpsConfig::AddLeaveWordInfo, AddLeaveWordInfoPlugin{content},
         To(this, &HomeUser::AddLeaveWordInfoSuccess));
}

void HomeUser::AddLeaveWordInfoSuccess(const std::string&) {
    CommonTools::WarningTip(GameConst::Home_ReportSuccess);
    // The typed text is cleared only on success, so after a failed request it is still there to
    // send again.
    if (InputFieldReport) InputFieldReport->SetTextFromUser("");
    if (Report) Report->SetActive(false);
}

void HomeUser::ButtonPasswordCode() {
    // The code goes to the session's phone number, not to one typed here; with no number the
    // request carries an empty string.
    Post(HttpsConfig::LoginSendCode, SendCodePlugin{GameStatic::User_phone.value_or(""), "2"},
         To(this, &HomeUser::SendCodeSuccess));
}

void HomeUser::SendCodeSuccess(const std::string&) {
    // The countdown starts when the request has succeeded, not at the press, so a failed request
    // leaves the button as it was.
    if (HomePageControl::Instance) HomePageControl::Instance->CodeCountdown(PasswordButtonCode);
}

// Checks one thing at a time and stops at the first problem with its own message: both passwords
// filled in, the two equal, then the code present. Only after that does a request go out, and
// since the two passwords match, it carries just the first.
void HomeUser::ButtonPassword() {
    std::string first = TextOf(PasswordTextPasswor1);
    std::string second = TextOf(PasswordTextPasswor2);
    if (first.empty() || second.empty()) {
        CommonTools::WarningTip(GameConst::Login_Password);
        return;
    }
    if (first != second) {
        CommonTools::WarningTip(GameConst::Login_PasswordFalse);
        return;
    }
    std::string code = PasswordTextCode ? PasswordTextCode->text : std::string();
    if (code.empty()) {
        CommonTools::WarningTip(GameConst::Login_Code);
        return;
    }
    Post(HttpsConfig::ForGetPassword, ForGetPasswordPlugin{code, GameStatic::User_phone.value_or(""), first},
         To(this, &HomeUser::ForGetPasswordSuccess));
}

void HomeUser::ForGetPasswordSuccess(const std::string&) {
    CommonTools::WarningTip(GameConst::Login_PasswordSuccess);
    EndSessionSoon();
}

void HomeUser::ButtonLoginOut() {
    EndSessionSoon();
}

void HomeUser::ButtonUserWriteOff() {
    // Account removal has no body to send, so it builds a Get itself instead of going through
    // Post.
    if (!HTTPWebRequest::Instance) return;
    HttpFromConfig config;
    config.Url = HttpsConfig::FormalUrl() + HttpsConfig::UserWriteOff;
    config.Success = To(this, &HomeUser::UserWriteOffSuccess);
    HTTPWebRequest::Instance->Get(std::move(config));
}

void HomeUser::UserWriteOffSuccess(const std::string&) {
    CommonTools::WarningTip(GameConst::Home_UserWriteOffSuccess);
    // The local session ends only after the backend has confirmed the removal.
    EndSessionSoon();
}

// Returns at once; the session is still in place until the coroutine has waited its second.
void HomeUser::EndSessionSoon() {
    StartCoroutine(WaitSetPasswordSuccess(), "WaitSetPasswordSuccess");
}

platform::Coroutine HomeUser::WaitSetPasswordSuccess() {
    // Runs on this tab: hiding the tab or leaving the page within the second stops it here.
    co_await platform::WaitForSeconds{1};
    LoginDataManager::GetInstance().DeleteMyUserInfoGameStatic();
}

void HomeUser::ButtonOpenUrl(std::string url) {
    platform::Application::OpenURL(url);
}

void HomeUser::ButtonSystemSetting() {
    // Without a HotUpdateCanvas instance the press has no effect.
    if (HotUpdateCanvas::Instance) HotUpdateCanvas::Instance->InitSystemSetting();
}

void HomeUser::ShowPromptBox(std::string tip) {
    CommonTools::WarningTip(tip);
}

void HomeUser::SetInputFieldPassword(Ref<platform::InputField> input) {
    // Uses the static method, so it works even when there is no HomePageControl instance.
    HomePageControl::RevealPassword(input);
}

TERVANE_COMPONENT(HomeUser);
