#pragma once
// The app's one persistent overlay: the loading panel of a content update, the update failure dialog, the
// login-expired notice, the quit panel and the way into the window settings. Callers test Instance first.
#include <functional>
#include <memory>
#include <string>

#include "core/MonoSingleton.h"
#include "platform/assets/TextAsset.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

class HotUpdateCanvas : public MonoSingleton<HotUpdateCanvas, true> {
  public:
    // The answers of the failure dialog, by button.
    enum class EventId { Ok = 0, No = 1 };

    platform::Ref<platform::GameObject> LoadSceneAsync;
    platform::Ref<platform::Slider> SliderProgress;
    platform::Ref<platform::Text> TextSliderProgress;
    platform::Ref<platform::Text> TextSliderVersion;
    platform::Ref<platform::Image> ImageBeiAn;
    std::shared_ptr<platform::Texture2D> SpriteBeiAn;
    platform::Ref<platform::GameObject> HotUpdateMessage;
    platform::Ref<platform::Text> TextHotUpdateTitle;
    platform::Ref<platform::Text> TextHotUpdateContent;
    // The failure's detail under the explanation, in smaller text; empty unless set after Show.
    platform::Ref<platform::Text> TextHotUpdateDetail;
    platform::Ref<platform::Text> TextHotUpdateTextOk;
    platform::Ref<platform::Text> TextHotUpdateTextNo;
    // Set by whoever shows the dialog, right after Show; kept until the next one.
    std::function<void(EventId)> OnComplete;
    platform::Ref<platform::GameObject> LoginExpired;
    platform::Ref<platform::GameObject> QuitApp;
    platform::Ref<platform::GameObject> SystemSettings;

    // Loading panel up with empty lines and an empty bar.
    void InitLoadSceneAsync();
    void CloseLoadSceneAsync();
    void SetSliderProgress(const std::string& msg);
    void SetSliderProgress(float progress);
    void SetSliderVersion(const std::string& ver);
    void UpdateImage();

    void Show(const std::string& title, const std::string& content, const std::string& ok,
              const std::string& no);
    // Without a detail label the detail goes on a line of its own under the content.
    void SetDetail(const std::string& detail);
    // Reload: the login page's package is updated again, whichever package failed.
    void OnClickOk();
    void OnClickNo();

    void OpenLoginExpired();
    // Ends the session, which moves on to the login page.
    void ButtonLoginExpired();
    // How the session ends: the session store lives in a layer above this one, so the app sets it at
    // start-up. Unset, the notice only closes.
    static void SetSessionEnd(std::function<void()> end);
    void ButtonQuit();
    void InitSystemSetting();

    template <class V>
    void Reflect(V& v) {
        v("LoadSceneAsync", LoadSceneAsync);
        v("SliderProgress", SliderProgress);
        v("TextSliderProgress", TextSliderProgress);
        v("TextSliderVersion", TextSliderVersion);
        v("ImageBeiAn", ImageBeiAn);
        v("SpriteBeiAn", SpriteBeiAn);
        v("HotUpdateMessage", HotUpdateMessage);
        v("TextHotUpdateTitle", TextHotUpdateTitle);
        v("TextHotUpdateContent", TextHotUpdateContent);
        v("TextHotUpdateDetail", TextHotUpdateDetail);
        v("TextHotUpdateTextOk", TextHotUpdateTextOk);
        v("TextHotUpdateTextNo", TextHotUpdateTextNo);
        v("LoginExpired", LoginExpired);
        v("QuitApp", QuitApp);
        v("SystemSettings", SystemSettings);
    }
    // Scene files and the automation driver name handlers, not overloads: the bar's value has its own name.
    static void Handlers(platform::HandlerTable<HotUpdateCanvas>& h) {
        h.Add("InitLoadSceneAsync", &HotUpdateCanvas::InitLoadSceneAsync);
        h.Add("CloseLoadSceneAsync", &HotUpdateCanvas::CloseLoadSceneAsync);
        h.Add("SetSliderProgress", static_cast<void (HotUpdateCanvas::*)(const std::string&)>(
                                       &HotUpdateCanvas::SetSliderProgress));
        h.Add("SetSliderProgressValue",
              static_cast<void (HotUpdateCanvas::*)(float)>(&HotUpdateCanvas::SetSliderProgress));
        h.Add("SetSliderVersion", &HotUpdateCanvas::SetSliderVersion);
        h.Add("UpdateImage", &HotUpdateCanvas::UpdateImage);
        h.Add("Show", &HotUpdateCanvas::Show);
        h.Add("SetDetail", &HotUpdateCanvas::SetDetail);
        h.Add("OnClickOk", &HotUpdateCanvas::OnClickOk);
        h.Add("OnClickNo", &HotUpdateCanvas::OnClickNo);
        h.Add("OpenLoginExpired", &HotUpdateCanvas::OpenLoginExpired);
        h.Add("ButtonLoginExpired", &HotUpdateCanvas::ButtonLoginExpired);
        h.Add("ButtonQuit", &HotUpdateCanvas::ButtonQuit);
        h.Add("InitSystemSetting", &HotUpdateCanvas::InitSystemSetting);
    }

  protected:
    void OnSingletonAwake() override;

  private:
    void Answer(EventId id, const platform::Ref<platform::Text>& label);
};
