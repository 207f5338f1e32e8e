/*
 * Gathers the user tab's widget references, its button entry points and its reply callbacks in one
 * scene component. Reflect passes every widget field to a visitor under a text name, and Handlers
 * enters the methods that answer user actions into a table, again by text name. The two Init
 * methods, the Success callbacks, the wait coroutine and EndSessionSoon are not in that table, so
 * they are reached from C++ rather than by name.
 */
#pragma once
// The user tab: version, nickname and head picture (kept on the device), feedback, password change with an
// SMS code, logout and account deletion. The last three end the session one second after they succeed;
// leaving the tab within that second stops the wait and keeps the session.
#include <string>

#include "platform/object/Component.h"
#include "platform/object/GameObject.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/time/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

class HomeUser : public platform::Component {
  public:
    platform::Ref<platform::InputField> InputFieldName;
    platform::Ref<platform::Text> TextNickName;
    platform::Ref<platform::GameObject> GridGroup;
    platform::Ref<platform::Image> ImageHeadSprite;
    platform::Ref<platform::GameObject> Report;
    platform::Ref<platform::InputField> InputFieldReport;
    // "附上诊断信息": the feedback carries the console's support archive.
    platform::Ref<platform::Toggle> ToggleAttachDiagnostics;
    platform::Ref<platform::Button> PasswordButtonCode;
    platform::Ref<platform::Text> PasswordTextCode;
    platform::Ref<platform::InputField> PasswordTextPasswor1;
    platform::Ref<platform::InputField> PasswordTextPasswor2;
    platform::Ref<platform::Text> TextSoftware;
    platform::Ref<platform::Text> TextIconName;
    platform::Ref<platform::Image> Imagebanner;

    void InitTextSet();
    void InitImageSet();
    void SetNickName(platform::Ref<platform::GameObject> game);
    void SetHeadSprite(platform::Ref<platform::GameObject> game);
    void ButtonReport();
    void ButtonPassword();
    void ButtonPasswordCode();
    void ButtonLoginOut();
    void ButtonUserWriteOff();
    // A caller that goes through the handler table has to supply the one string; the other
    // registered methods take nothing, a string or a single Ref.
    void ButtonOpenUrl(std::string url);
    // The window settings of the progress screen, reachable from here at any time.
    void ButtonSystemSetting();
    void ShowPromptBox(std::string tip);
    void SetInputFieldPassword(platform::Ref<platform::InputField> input);

    void AddLeaveWordInfoSuccess(const std::string& data);
    void ForGetPasswordSuccess(const std::string& data);
    void SendCodeSuccess(const std::string& data);
    void UserWriteOffSuccess(const std::string& data);
    // A member coroutine keeps just the `this` pointer across its suspension points, so a body
    // that resumes later relies on the component still existing.
    platform::Coroutine WaitSetPasswordSuccess();

    // Fields go over by reference, so one visitor can read them and another can fill them in. A
    // new field stays unknown to visitors until it gets a line here, and renaming a member alone
    // leaves the quoted name unchanged.
    template <class V>
    void Reflect(V& v) {
        v("InputFieldName", InputFieldName);
        v("TextNickName", TextNickName);
        v("GridGroup", GridGroup);
        v("ImageHeadSprite", ImageHeadSprite);
        v("Report", Report);
        v("InputFieldReport", InputFieldReport);
        v("ToggleAttachDiagnostics", ToggleAttachDiagnostics);
        v("PasswordButtonCode", PasswordButtonCode);
        v("PasswordTextCode", PasswordTextCode);
        v("PasswordTextPasswor1", PasswordTextPasswor1);
        v("PasswordTextPasswor2", PasswordTextPasswor2);
        v("TextSoftware", TextSoftware);
        v("TextIconName", TextIconName);
        v("Imagebanner", Imagebanner);
    }
    // Needs no instance, since it stores member pointers. Changing a method's parameters also
    // changes what must be passed through the table.
    static void Handlers(platform::HandlerTable<HomeUser>& h) {
        h.Add("SetNickName", &HomeUser::SetNickName);
        h.Add("SetHeadSprite", &HomeUser::SetHeadSprite);
        h.Add("ButtonReport", &HomeUser::ButtonReport);
        h.Add("ButtonPassword", &HomeUser::ButtonPassword);
        h.Add("ButtonPasswordCode", &HomeUser::ButtonPasswordCode);
        h.Add("ButtonLoginOut", &HomeUser::ButtonLoginOut);
        h.Add("ButtonUserWriteOff", &HomeUser::ButtonUserWriteOff);
        h.Add("ButtonOpenUrl", &HomeUser::ButtonOpenUrl);
        h.Add("ButtonSystemSetting", &HomeUser::ButtonSystemSetting);
        h.Add("ShowPromptBox", &HomeUser::ShowPromptBox);
        h.Add("SetInputFieldPassword", &HomeUser::SetInputFieldPassword);
    }

  private:
    // Private and unregistered, so it can be started just from this class's own code.
    void EndSessionSoon();
};
