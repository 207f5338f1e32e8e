#include <gtest/gtest.h>

#include "platform/automation/AutomationDriver.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

using namespace platform;

namespace {

class Form : public Component {
  public:
    Ref<InputField> phone;
    Ref<Toggle> agree;
    Ref<Text> title;
    int submitted = 0;
    std::string lastPhone;
    void ButtonSubmit(int times) { submitted += times; }
    void OnPhone(std::string value) { lastPhone = value; }
    template <class V>
    void Reflect(V& v) {
        v("phone", phone);
        v("agree", agree);
        v("title", title);
        v("submitted", submitted);
    }
    static void Handlers(HandlerTable<Form>& h) {
        h.Add("ButtonSubmit", &Form::ButtonSubmit);
        h.Add("OnPhone", &Form::OnPhone);
    }
};

class AutomationDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        PlayerPrefs::SetStore(nullptr);
        auto op = rt.scenes().LoadSceneFromText("Form", "form", R"({"objects":[
            {"name":"Form","components":[{"type":"AutomationTestForm","phone":"Form/Phone","agree":"Form/Agree","title":"Form/Title"}],
             "children":[
               {"name":"Phone","components":[{"type":"InputField","characterLimit":11,"onValueChanged":[
                   {"target":"Form","component":"AutomationTestForm","handler":"OnPhone","args":["$value"]}]}]},
               {"name":"Agree","components":[{"type":"Toggle"}]},
               {"name":"Title","components":[{"type":"Text","text":"登录"}]}]}]})",
                                                nullptr, LoadSceneMode::Single);
        rt.Step(1.0f / 60);
        ASSERT_TRUE(op->error.empty()) << op->error;
    }
    Json Do(const std::string& line) { return driver.Handle(line); }
    Runtime rt;
    AutomationDriver driver{rt};
};

TEST_F(AutomationDriverTest, TickSceneAndTree) {
    auto a = Do(R"({"cmd":"tick","seconds":1})");
    EXPECT_EQ(a["ok"], true);
    EXPECT_EQ(a["frames"], 60);
    EXPECT_EQ(Do(R"({"cmd":"tick","frames":3})")["frames"], 3);
    auto s = Do(R"({"cmd":"scene"})");
    EXPECT_EQ(s["active"], "Form");
    EXPECT_EQ(s["loaded"], Json::array({"Form"}));
    auto t = Do(R"({"cmd":"tree"})");
    auto& form = t["scenes"][0]["objects"][0];
    EXPECT_EQ(form["name"], "Form");
    EXPECT_EQ(form["children"][2]["components"][1], "Text");
}

TEST_F(AutomationDriverTest, GetSetAndCallGoThroughControls) {
    auto title = Do(R"({"cmd":"get","component":"AutomationTestForm","field":"title"})");
    EXPECT_EQ(title["value"]["path"], "Form/Title");
    EXPECT_EQ(title["value"]["text"], "登录");
    EXPECT_EQ(title["value"]["active"], true);

    EXPECT_EQ(
        Do(R"({"cmd":"set","component":"AutomationTestForm","field":"phone","value":"138001380001234"})")
            ["ok"],
        true);
    auto* form = FindObjectOfType<Form>();
    EXPECT_EQ(form->phone->text, "13800138000") << "typed text is cut to the limit";
    EXPECT_EQ(form->lastPhone, "13800138000") << "the value-changed event fired";
    EXPECT_EQ(Do(R"({"cmd":"set","component":"AutomationTestForm","field":"agree","value":true})")["ok"],
              true);
    EXPECT_TRUE(form->agree->isOn);
    EXPECT_EQ(Do(R"({"cmd":"get","component":"AutomationTestForm","field":"agree"})")["value"]["on"], true);

    EXPECT_EQ(
        Do(R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit","args":[2]})")["ok"],
        true);
    EXPECT_EQ(Do(R"({"cmd":"get","component":"AutomationTestForm","field":"submitted"})")["value"], 2);
}

TEST_F(AutomationDriverTest, BadCommandsAnswerErrorsAndTheAppGoesOn) {
    const char* bad[] = {
        "not json",
        R"({"nocmd":1})",
        R"({"cmd":"fly"})",
        R"({"cmd":"tick","seconds":-1})",
        R"({"cmd":"call","component":"NoSuch","method":"X"})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"Nope"})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit","args":["x"]})",
        R"({"cmd":"call","component":"AutomationTestForm","method":"ButtonSubmit"})",
        R"({"cmd":"get","component":"AutomationTestForm","field":"nope"})",
        R"({"cmd":"set","component":"AutomationTestForm","field":"title","value":5})",
        R"({"cmd":"setpref","key":"k","value":1.5})",
        R"({"cmd":"setpref","key":"k","value":4294967296})",
    };
    for (auto* line : bad) {
        auto a = Do(line);
        EXPECT_EQ(a["ok"], false) << line;
        EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << line;
    }
    EXPECT_EQ(Do(R"({"cmd":"tick"})")["ok"], true);
}

TEST_F(AutomationDriverTest, PreferencesAndLog) {
    EXPECT_EQ(Do(R"({"cmd":"setpref","key":"MyUserStatement","value":1})")["ok"], true);
    EXPECT_EQ(Do(R"({"cmd":"setpref","key":"MyUserInfoNickName","value":"小明"})")["ok"], true);
    auto p = Do(R"({"cmd":"prefs"})")["prefs"];
    EXPECT_EQ(p["MyUserStatement"], 1);
    EXPECT_EQ(p["MyUserInfoNickName"], "小明");
    Do(R"({"cmd":"log"})");
    Log::Warning("当前分数：3");
    auto lines = Do(R"({"cmd":"log"})")["lines"];
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["level"], "warning");
    EXPECT_EQ(lines[0]["text"], "当前分数：3");
}

}  // namespace

TERVANE_COMPONENT_NAMED(Form, AutomationTestForm);
