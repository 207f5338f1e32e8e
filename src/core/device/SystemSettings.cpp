/*
 * Switches between a phone-shaped window and full screen, both sized from the display's largest
 * mode. Each button sets the resolution first and then calls InitSystemSetting, which toggles the
 * panel and so closes it when it is open.
 */
#include "core/device/SystemSettings.h"

#include "core/tools/CommonTools.h"
#include "platform/base/Log.h"
#include "platform/display/Screen.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"

using platform::Screen;

namespace {

// The display's largest supported mode (the list is smallest first); null when the display lists none.
const platform::Resolution* LargestMode() {
    const auto& modes = Screen::resolutions();
    if (modes.empty()) {
        platform::Log::Warning("显示器没有可用的分辨率，窗口设置不变");
        return nullptr;
    }
    return &modes.back();
}

}  // namespace

// The fraction is cut off, not rounded: a height of 1080 gives 498.77 and so a width of 498.
int SystemSettings::PhoneWidthFor(int height) {
    const float factor = 375.0f / 812.0f;
    return static_cast<int>(static_cast<float>(height) * factor);
}

void SystemSettings::InitSystemSetting() {
    gameObject()->SetActive(!gameObject()->activeSelf());
    // Only the button for the other mode is offered.
    if (Window) Window->gameObject()->SetActive(Screen::fullScreen());
    if (FullScreen) FullScreen->gameObject()->SetActive(!Screen::fullScreen());
}

void SystemSettings::InitWindow() {
    const platform::Resolution* mode = LargestMode();
    if (!mode) return;
    int height = mode->height - kWindowMargin;
    Screen::SetResolution(PhoneWidthFor(height), height, false);
}

void SystemSettings::ButtonWindow() {
    InitWindow();
    InitSystemSetting();
}

void SystemSettings::ButtonFullScreen() {
    // Without a listed mode the resolution stays as it is, but the panel still toggles.
    if (const platform::Resolution* mode = LargestMode())
        Screen::SetResolution(PhoneWidthFor(mode->height), mode->height, true);
    InitSystemSetting();
}

void SystemSettings::ButtonQuit() {
    CommonTools::AppQuit();
}

TERVANE_COMPONENT(SystemSettings);
