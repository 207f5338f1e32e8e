#include "packages/HotUpdateCanvas.h"

#include <cmath>

#include "core/device/ObjectSetActive.h"
#include "core/device/SystemSettings.h"
#include "core/tools/CommonTools.h"
#include "platform/base/Log.h"

using platform::Log;
using platform::Ref;

namespace {

void SetText(const Ref<platform::Text>& label, const std::string& text) {
    if (label) label->text = text;
}

void SetShown(const Ref<platform::GameObject>& panel, bool shown) {
    if (panel) panel->SetActive(shown);
}

std::function<void()>& SessionEnd() {
    static std::function<void()> end;
    return end;
}

}  // namespace

void HotUpdateCanvas::OnSingletonAwake() {
    // The loading panel is first shown before anyone asks for the notice, so it goes up with the screen.
    UpdateImage();
}

void HotUpdateCanvas::InitLoadSceneAsync() {
    SetShown(LoadSceneAsync, true);
    SetText(TextSliderProgress, "");
    SetText(TextSliderVersion, "");
    SetSliderProgress(0.0f);
}

void HotUpdateCanvas::CloseLoadSceneAsync() {
    SetShown(LoadSceneAsync, false);
}

void HotUpdateCanvas::SetSliderProgress(const std::string& msg) {
    SetText(TextSliderProgress, msg);
}

void HotUpdateCanvas::SetSliderProgress(float progress) {
    if (!SliderProgress) return;
    // A ratio of a download whose size is not known yet comes in as NaN; the bar then starts empty.
    SliderProgress->SetValue(std::isnan(progress) ? 0.0f : progress);
}

void HotUpdateCanvas::SetSliderVersion(const std::string& ver) {
    SetText(TextSliderVersion, ver);
}

void HotUpdateCanvas::UpdateImage() {
    if (ImageBeiAn) ImageBeiAn->sprite = SpriteBeiAn;
}

void HotUpdateCanvas::Show(const std::string& title, const std::string& content, const std::string& ok,
                           const std::string& no) {
    SetText(TextHotUpdateTitle, title);
    SetText(TextHotUpdateContent, content);
    SetText(TextHotUpdateDetail, "");
    SetText(TextHotUpdateTextOk, ok);
    SetText(TextHotUpdateTextNo, no);
    SetShown(HotUpdateMessage, true);
}

void HotUpdateCanvas::SetDetail(const std::string& detail) {
    if (TextHotUpdateDetail) {
        SetText(TextHotUpdateDetail, detail);
    } else if (TextHotUpdateContent) {
        SetText(TextHotUpdateContent, TextHotUpdateContent->text + "\n" + detail);
    }
}

void HotUpdateCanvas::Answer(EventId id, const Ref<platform::Text>& label) {
    // A copy: the handler may set the next one (a new Show) while it runs.
    if (auto handler = OnComplete) handler(id);
    Log::Error((label ? label->text : std::string()) + ":点击处理");
    SetShown(HotUpdateMessage, false);
}

void HotUpdateCanvas::OnClickOk() {
    Answer(EventId::Ok, TextHotUpdateTextOk);
    CommonTools::RelLoading();
}

void HotUpdateCanvas::OnClickNo() {
    Answer(EventId::No, TextHotUpdateTextNo);
    CommonTools::AppQuit();
}

void HotUpdateCanvas::OpenLoginExpired() {
    SetShown(LoginExpired, true);
    // The back key closes the notice like any other panel; the session then ends at the next refusal.
    ObjectSetActive::Join(LoginExpired);
}

void HotUpdateCanvas::ButtonLoginExpired() {
    SetShown(LoginExpired, false);
    if (const auto& end = SessionEnd()) end();
}

void HotUpdateCanvas::SetSessionEnd(std::function<void()> end) {
    SessionEnd() = std::move(end);
}

void HotUpdateCanvas::ButtonQuit() {
    CommonTools::AppQuit();
}

void HotUpdateCanvas::InitSystemSetting() {
    if (!SystemSettings) return;
    if (auto* settings = SystemSettings->GetComponent<::SystemSettings>()) {
        settings->InitSystemSetting();
        if (SystemSettings->activeSelf()) ObjectSetActive::Join(SystemSettings);
    } else {
        Log::Warning("HotUpdateCanvas: " + SystemSettings->name() + " 上没有 SystemSettings");
    }
}

TERVANE_COMPONENT(HotUpdateCanvas);
