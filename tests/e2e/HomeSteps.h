#pragma once
// Steps on the home page that several end-to-end walks share: a device that answered the first choice
// before, the daily pop-up closed, and a training or test started from its tab.
#include <httplib.h>

#include <string>

#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"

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

// The newest code the development server sent to `phone`; empty before the first.
inline std::string DevCode(const ServerProcess& server, const std::string& phone) {
    httplib::Client client("127.0.0.1", server.port());
    auto res = client.Get("/dev/sms?phone=" + phone);
    if (!res || res->status != 200) return {};
    return platform::Json::parse(res->body).value("code", "");
}

// From the login page to the home page with an SMS code, as a parent would: the statement accepted, the
// number typed, a code asked for and typed in, the agreement ticked. False when the home page never opens.
inline bool LogIn(AppProcess& app, const ServerProcess& server, const std::string& phone) {
    if (!app.WaitForScene("LoginRegister")) return false;
    if (app.Send({{"cmd", "text"}, {"path", "Canvas/LoginStatement/ButtonYes/Label"}})["active"] == true)
        Tap(app, "Canvas/LoginStatement/ButtonYes");
    app.Send({{"cmd", "type"},
              {"path", "Canvas/LoginRegister/ValidatePanel/Phone"},
              {"text", phone},
              {"replace", true}});
    // The outbox still holds the code of an earlier login until the new one has been sent.
    const std::string earlier = DevCode(server, phone);
    Tap(app, "Canvas/LoginRegister/ValidatePanel/ButtonCode");
    std::string code;
    app.TickUntil([&] { return !(code = DevCode(server, phone)).empty() && code != earlier; }, 10);
    if (code.empty()) return false;
    app.Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
    app.Send({{"cmd", "type"},
              {"path", "Canvas/LoginRegister/ValidatePanel/Code"},
              {"text", code},
              {"replace", true}});
    Tap(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin");
    return app.WaitForScene("HomePage");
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
