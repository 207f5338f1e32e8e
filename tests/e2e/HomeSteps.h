#pragma once
// Steps on the home page that several end-to-end walks share: a device that answered the first choice
// before, the daily pop-up closed, and a training or test started from its tab.
#include <string>

#include "e2e/AppProcess.h"

namespace homesteps {

// Before the home page opens: this device has answered the first choice already.
inline void SkipFirstChoice(AppProcess& app) {
    app.Send({{"cmd", "setpref"}, {"key", "MyUserAmblyopiaSelection"}, {"value", 1}});
}

inline platform::Json Tap(AppProcess& app, const std::string& path) {
    platform::Json answer = app.Send({{"cmd", "click"}, {"path", path}});
    app.Send({{"cmd", "tick"}, {"frames", 2}});
    return answer;
}

// On the home page: closes the daily pop-up, which covers the home tab.
inline void ClosePopup(AppProcess& app) {
    Tap(app, "Canvas/PopupToday/Body/ButtonClose");
}

// From the home page: a training of the training tab ("飞机大战", "选择填空", "敏锐度训练"), through its
// instruction panel's start button.
inline platform::Json StartTraining(AppProcess& app, const std::string& entry) {
    ClosePopup(app);
    Tap(app, "Canvas/BottomBar/ToggleTrain");
    Tap(app, "Canvas/Pages/HomeTrain/" + entry);
    return Tap(app, "Canvas/Pages/HomeTrain/Train/ButtonStart");
}

// From the home page: a scene with its own button on the home tab or the training tab.
inline platform::Json StartOther(AppProcess& app, const std::string& button) {
    ClosePopup(app);
    if (button == "OpenTextLine") {
        Tap(app, "Canvas/BottomBar/ToggleTrain");
        return Tap(app, "Canvas/Pages/HomeTrain/" + button);
    }
    return Tap(app, "Canvas/Pages/HomePage/" + button);
}

}  // namespace homesteps
