#pragma once
// The window-settings panel: a window of phone proportions or full screen on the display's largest mode,
// and quitting. The panel is this component's object; it opens and closes as a toggle.
#include "platform/base/Ref.h"
#include "platform/object/Component.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/Button.h"

class SystemSettings : public platform::Component {
  public:
    platform::Ref<platform::Button> Window;
    platform::Ref<platform::Button> FullScreen;

    // Opens the panel when it is closed and closes it when it is open; offers only the mode not in use.
    void InitSystemSetting();
    void InitWindow();
    void ButtonWindow();
    void ButtonFullScreen();
    void ButtonQuit();

    // Phone proportions, 375:812, in single precision and cut toward zero, as the layouts were drawn for.
    static int PhoneWidthFor(int height);

    template <class V>
    void Reflect(V& v) {
        v("Window", Window);
        v("FullScreen", FullScreen);
    }
    static void Handlers(platform::HandlerTable<SystemSettings>& h) {
        h.Add("InitSystemSetting", &SystemSettings::InitSystemSetting);
        h.Add("InitWindow", &SystemSettings::InitWindow);
        h.Add("ButtonWindow", &SystemSettings::ButtonWindow);
        h.Add("ButtonFullScreen", &SystemSettings::ButtonFullScreen);
        h.Add("ButtonQuit", &SystemSettings::ButtonQuit);
    }

  private:
    // Room for the window's title bar and the desktop's panels below the display's full height.
    static constexpr int kWindowMargin = 70;
};
