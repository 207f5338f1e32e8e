// The login form: each button checks its fields in a fixed order and stops at the first failure with its
// toast; what passes goes to the API as the body the server reads; a login hands the answer to the session
// store and a sent code locks its button.
#include "account/LoginRegister.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/GameConst.h"
#include "core/device/VersionOSManager.h"
#include "scenes/MainDataManager.h"
#include "unit/account/LoginSceneTest.h"

using namespace platform;
using logintest::LoginSceneTest;

namespace {

const std::string kForm = "Canvas/LoginRegister/";
const std::string kCodeButton = kForm + "ValidatePanel/ButtonCode";

class LoginRegisterTest : public LoginSceneTest {};

TEST_F(LoginRegisterTest, ButtonsCheckInOrderAndSendWhatPasses) {
    // Held answers keep the page as it is between the cases.
    for (const char* path : {"/app/send_code", "/app/code_register_login", "/app/login"})
        server.Hold(path);
    struct Case {
        const char* name;
        bool agreed;
        const char* tab;
        std::vector<std::pair<std::string, std::string>> fields;
        std::string button;
        std::string toast;  // empty: the request goes out
        std::string path;
        std::string body;
    };
    const Case cases[] = {
        {"code login wants the agreement before anything else",
         false,
         "TabValidate",
         {},
         "ValidatePanel/ButtonLogin",
         GameConst::Login_Agreement,
         "",
         ""},
        {"password login too",
         false,
         "TabAccount",
         {},
         "AccountPanel/ButtonLogin",
         GameConst::Login_Agreement,
         "",
         ""},
        {"code login without a phone",
         true,
         "TabValidate",
         {{"ValidatePanel/Code", "1234"}},
         "ValidatePanel/ButtonLogin",
         GameConst::Login_Phone,
         "",
         ""},
        {"code login without a code",
         true,
         "TabValidate",
         {{"ValidatePanel/Phone", "13800000000"}},
         "ValidatePanel/ButtonLogin",
         GameConst::Login_Code,
         "",
         ""},
        {"password login without a phone",
         true,
         "TabAccount",
         {{"AccountPanel/Password", "pw"}},
         "AccountPanel/ButtonLogin",
         GameConst::Login_Phone,
         "",
         ""},
        {"password login without a password",
         true,
         "TabAccount",
         {{"AccountPanel/Phone", "13800000000"}},
         "AccountPanel/ButtonLogin",
         GameConst::Login_Password,
         "",
         ""},
        {"a code wants a phone",
         true,
         "TabValidate",
         {},
         "ValidatePanel/ButtonCode",
         GameConst::Login_Phone,
         "",
         ""},
        {"a code does not want the agreement",
         false,
         "TabValidate",
         {{"ValidatePanel/Phone", "13800000000"}},
         "ValidatePanel/ButtonCode",
         "",
         "/app/send_code",
         R"({"phone":"13800000000","type":"1"})"},
        {"one blank is a phone number, sent unchanged",
         false,
         "TabValidate",
         {{"ValidatePanel/Phone", " "}},
         "ValidatePanel/ButtonCode",
         "",
         "/app/send_code",
         R"({"phone":" ","type":"1"})"},
        {"password login sends what was typed",
         true,
         "TabAccount",
         {{"AccountPanel/Phone", "138 0000 0000"}, {"AccountPanel/Password", "pa 55密"}},
         "AccountPanel/ButtonLogin",
         "",
         "/app/login",
         R"({"phone":"138 0000 0000","password":"pa 55密"})"},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* field :
             {"ValidatePanel/Phone", "ValidatePanel/Code", "AccountPanel/Phone", "AccountPanel/Password"})
            Type(kForm + field, "");
        // Put into the fields as they hold it: the handlers take that text as it is, whatever a person can
        // type there (the fields' own character rules are the input field's to test).
        for (auto& [field, text] : c.fields) {
            auto* input = Get<InputField>(kForm + field);
            ASSERT_NE(input, nullptr) << field;
            input->text = text;
            if (input->textComponent) input->textComponent->text = input->DisplayText();
        }
        Agree(c.agreed);
        Press(kForm + c.tab);
        Press(kForm + c.button);
        if (!c.toast.empty()) {
            EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{c.toast});
            continue;
        }
        EXPECT_TRUE(CommonTools::TakeToasts().empty());
        paths.push_back(c.path);
        ASSERT_TRUE(WaitForRequests(paths.size()));
        auto request = server.Requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        EXPECT_FALSE(request.HasHeader("X-Authorization-With"));
    }
    EXPECT_EQ(server.Paths(), paths) << "a rejected tap sent something";
}

TEST_F(LoginRegisterTest, CodeLoginSendsTheDeviceReportAndStartsTheSession) {
    server.Answer(
        "/app/code_register_login", 200,
        R"({"code":200,"msg":"登录成功","data":{"token":"tok-1","uid":"7","phone":"13800000000"}})");
    Agree(true);
    Type(kForm + "ValidatePanel/Phone", "13800000000");
    Type(kForm + "ValidatePanel/Code", "2468");
    Press(kForm + "ValidatePanel/ButtonLogin");
    ASSERT_TRUE(StepUntil([&] { return !moves.empty(); }));

    auto request = server.Requests().at(0);
    EXPECT_EQ(request.path, "/app/code_register_login");
    const std::string start = R"({"phone":"13800000000","code":"2468","userType":"1","deviceType":")";
    EXPECT_EQ(request.body.rfind(start, 0), 0u) << request.body;
    auto body = nlohmann::json::parse(request.body);
    ASSERT_TRUE(body["deviceType"].is_string());
    std::string report = body["deviceType"];
    EXPECT_EQ(report, VersionOSManager::GetInstance().GetVersionOSInfo());
    EXPECT_TRUE(nlohmann::json::parse(report).is_object());

    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_token, "tok-1");
    EXPECT_EQ(moves, (std::vector<std::pair<std::string, std::string>>{
                         {"HomePage", MainDataManager::GetInstance().GetScenePath("HomePage")}}));
}

TEST_F(LoginRegisterTest, OnlyAnAcceptedCodeRequestLocksTheButton) {
    struct Case {
        const char* name;
        std::string answer;
        bool controllerGone;
        bool locked;
        std::string label;
        std::vector<std::string> toasts;
    };
    const Case cases[] = {
        {"accepted", kOk, false, true, "60秒", {}},
        {"refused by the backend",
         R"({"code":500,"msg":"发送太频繁"})",
         false,
         false,
         "获取验证码",
         {"Code:500,Msg:发送太频繁"}},
        {"accepted after the page's controller went away", kOk, true, false, "获取验证码", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadScene();
        server.Answer("/app/send_code", 200, c.answer);
        if (c.controllerGone) DestroyImmediate(Object("LoginControl"));
        Type(kForm + "ValidatePanel/Phone", "13800000000");
        CommonTools::TakeToasts();
        Log::TakeRecent();
        Press(kCodeButton);
        ASSERT_TRUE(StepUntilAnswered());
        EXPECT_EQ(Get<Button>(kCodeButton)->interactable, !c.locked);
        EXPECT_EQ(Shown(kCodeButton + "/Label"), c.label);
        EXPECT_EQ(CommonTools::TakeToasts(), c.toasts);
    }
}

}  // namespace
