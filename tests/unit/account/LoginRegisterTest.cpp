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
// The code button of the login form, not the one with the same name on the password panel.
const std::string kCodeButton = kForm + "ValidatePanel/ButtonCode";

class LoginRegisterTest : public LoginSceneTest {};

TEST_F(LoginRegisterTest, ButtonsCheckInOrderAndSendWhatPasses) {
    // Held answers keep the page as it is between the cases; a held request keeps its button busy, so it
    // is let go (a 404, which changes nothing on the page) before the next case.
    const char* const sent[] = {"/app/send_code", "/app/code_register_login", "/app/login"};
    for (const char* path : sent)
        server.Hold(path);
    // One tap on the form: the state it starts from and what must follow, either a toast or a
    // request with this path and body.
    struct Case {
        const char* name;
        bool agreed;
        const char* tab;
        // Paths relative to the form. Fields that are not listed are empty, because each case
        // clears all four first.
        std::vector<std::pair<std::string, std::string>> fields;
        std::string button;
        std::string toast;  // empty: the request goes out
        std::string path;
        std::string body;
    };
    // The rows fix the order agreement, phone, then code or password. The first two leave
    // everything empty and still expect the agreement toast. Asking for a code needs only a phone,
    // and a single blank counts as one, so nothing is trimmed. The spaces in "138 0000 0000" and
    // in the password must reach the server unchanged.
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
    // Grows by one for each case that sends, so its size is the total to wait for and its content
    // the full list to compare at the end.
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The scene is not reloaded between cases, so text from the case before would fill a field
        // that this one needs empty.
        for (const char* field :
             {"ValidatePanel/Phone", "ValidatePanel/Code", "AccountPanel/Phone", "AccountPanel/Password"})
            Type(kForm + field, "");
        // Put into the fields as they hold it: the handlers take that text as it is, whatever a person can
        // type there (the fields' own character rules are the input field's to test).
        for (auto& [field, text] : c.fields) {
            auto* input = Get<InputField>(kForm + field);
            // Stops before the null pointer is used and names the field whose path no longer
            // matches the scene.
            ASSERT_NE(input, nullptr) << field;
            input->text = text;
            // Setting text directly leaves the visible label to be updated here, so that it
            // matches what the field holds.
            if (input->textComponent) input->textComponent->text = input->DisplayText();
        }
        // Sets the agreement both ways, since an earlier case may have left it ticked.
        Agree(c.agreed);
        Press(kForm + c.tab);
        Press(kForm + c.button);
        if (!c.toast.empty()) {
            EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{c.toast});
            continue;
        }
        EXPECT_TRUE(CommonTools::TakeToasts().empty());
        paths.push_back(c.path);
        // The request travels outside this thread's steps, so it has to be awaited; only then is
        // the last recorded request the one from this tap.
        ASSERT_TRUE(WaitForRequests(paths.size()));
        auto request = server.Requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, c.path);
        // Exact text, so a change of key order or of a value's type fails as well. Type "1" marks
        // a login code, where the password panel sends "2".
        EXPECT_EQ(request.body, c.body);
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        // Nobody is logged in yet, so these requests carry no authorization header.
        EXPECT_FALSE(request.HasHeader("X-Authorization-With"));
        Log::TakeRecent();
        server.Release();
        // The button comes back only when the answer has been handled. Going on earlier would let
        // the next case press a busy button or receive this case's toast.
        ASSERT_TRUE(StepUntil([&] { return Get<Button>(kForm + c.button)->interactable; }));
        // Drops what the failed answer reported, since the next case compares the complete list of
        // toasts.
        CommonTools::TakeToasts();
        // Release let the waiting answers go, so the holds are set again for the next case.
        for (const char* path : sent)
            server.Hold(path);
    }
    EXPECT_EQ(server.Paths(), paths) << "a rejected tap sent something";
}

TEST_F(LoginRegisterTest, CodeLoginSendsTheDeviceReportAndStartsTheSession) {
    // The uid is a string in this answer; the session store's own tests send it as a number.
    server.Answer(
        "/app/code_register_login", 200,
        R"({"code":200,"msg":"登录成功","data":{"token":"tok-1","uid":"7","phone":"13800000000"}})");
    Agree(true);
    Type(kForm + "ValidatePanel/Phone", "13800000000");
    Type(kForm + "ValidatePanel/Code", "2468");
    Press(kForm + "ValidatePanel/ButtonLogin");
    // The move to the home page is the visible end of a login, so request, globals and moves are
    // all checked after it.
    ASSERT_TRUE(StepUntil([&] { return !moves.empty(); }));

    auto request = server.Requests().at(0);
    EXPECT_EQ(request.path, "/app/code_register_login");
    // Only the start of the body can be compared as text, because the value of deviceType depends
    // on the machine. rfind with position 0 matches at the beginning or not at all.
    const std::string start = R"({"phone":"13800000000","code":"2468","userType":"1","deviceType":")";
    EXPECT_EQ(request.body.rfind(start, 0), 0u) << request.body;
    auto body = nlohmann::json::parse(request.body);
    // The device report is JSON packed into a JSON string, not a nested object, which is why it is
    // parsed a second time below.
    ASSERT_TRUE(body["deviceType"].is_string());
    std::string report = body["deviceType"];
    EXPECT_EQ(report, VersionOSManager::GetInstance().GetVersionOSInfo());
    EXPECT_TRUE(nlohmann::json::parse(report).is_object());

    EXPECT_TRUE(GameStatic::IsLogin);
    EXPECT_EQ(GameStatic::User_token, "tok-1");
    EXPECT_EQ(moves, (std::vector<std::pair<std::string, std::string>>{
                         {"HomePage", MainDataManager::GetInstance().GetScenePath("HomePage")}}));
}

// The lock and the countdown belong to the answer, not to the tap: the button ends up locked only
// if the backend accepted and the page's controller is there to run the countdown.
TEST_F(LoginRegisterTest, OnlyAnAcceptedCodeRequestLocksTheButton) {
    struct Case {
        const char* name;
        std::string answer;
        // True to remove the LoginControl object before the tap, as if the page were being torn
        // down.
        bool controllerGone;
        bool locked;
        std::string label;
        std::vector<std::string> toasts;
    };
    // The HTTP status is 200 in all three cases; the code inside the body decides. In the last one
    // the request succeeds but no countdown can start, so the button must become usable again with
    // its normal label and no toast.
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
        // Loading again restores the controller that a case destroyed and the button that the
        // first case left locked.
        LoadScene();
        server.Answer("/app/send_code", 200, c.answer);
        // DestroyImmediate takes effect before the press, so both the tap and its answer have to
        // manage without a controller.
        if (c.controllerGone) DestroyImmediate(Object("LoginControl"));
        Type(kForm + "ValidatePanel/Phone", "13800000000");
        CommonTools::TakeToasts();
        Log::TakeRecent();
        Press(kCodeButton);
        // The checks below need the answer to be handled: while the request is out the button is
        // disabled in every case, accepted or not.
        ASSERT_TRUE(StepUntilAnswered());
        EXPECT_EQ(Get<Button>(kCodeButton)->interactable, !c.locked);
        EXPECT_EQ(Shown(kCodeButton + "/Label"), c.label);
        EXPECT_EQ(CommonTools::TakeToasts(), c.toasts);
    }
}

}  // namespace

namespace {

// Every button of the login page that sends a request, on the form and on the password panel: a second
// tap while the request is out sends nothing (the first answer would spend the code the second needs),
// and the button is usable again once the answer is in, whether the backend accepted, refused or failed.
TEST_F(LoginRegisterTest, AButtonThatSentARequestWaitsForItsAnswer) {
    // Card of the password panel, whose two buttons are tested together with the three of the
    // form.
    const std::string card = "Canvas/LoginPassword/Card/";
    struct Case {
        const char* name;
        // Pressed in this order: the link to the password panel is on the account tab, so the tab
        // comes first.
        std::vector<std::string> opens;  // buttons that bring the form up
        std::vector<std::pair<std::string, std::string>> fields;
        std::string button;
        std::string path;
    };
    const Case cases[] = {
        {"send a login code",
         {kForm + "TabValidate"},
         {{kForm + "ValidatePanel/Phone", "13800000000"}},
         kCodeButton,
         "/app/send_code"},
        {"log in with a code",
         {kForm + "TabValidate"},
         {{kForm + "ValidatePanel/Phone", "13800000000"}, {kForm + "ValidatePanel/Code", "2468"}},
         kForm + "ValidatePanel/ButtonLogin",
         "/app/code_register_login"},
        {"log in with a password",
         {kForm + "TabAccount"},
         {{kForm + "AccountPanel/Phone", "13800000000"}, {kForm + "AccountPanel/Password", "pw"}},
         kForm + "AccountPanel/ButtonLogin",
         "/app/login"},
        {"send a reset code",
         {kForm + "TabAccount", kForm + "AccountPanel/ButtonForgetPassword"},
         {{card + "Phone", "13800000000"}},
         card + "ButtonCode",
         "/app/send_code"},
        {"set the password",
         {kForm + "TabAccount", kForm + "AccountPanel/ButtonForgetPassword"},
         {{card + "Phone", "13800000000"},
          {card + "Password1", "pw"},
          {card + "Password2", "pw"},
          {card + "Code", "2468"}},
         card + "ButtonConfirm",
         "/app/forget_password"},
    };
    // The answers that end the wait: a refusal, a server failure.
    const std::pair<int, std::string> answers[] = {{200, R"({"code":500,"msg":"验证码已失效"})"}, {500, ""}};
    for (const Case& c : cases) {
        for (const auto& [status, body] : answers) {
            SCOPED_TRACE(std::string(c.name) + ", answered " + std::to_string(status));
            // Every round starts from a new scene and an empty request list, so the totals of 1
            // and 2 awaited below belong to this round alone.
            LoadScene();
            server.Reset();
            // Holding the answer keeps the request open long enough for the second tap.
            server.Hold(c.path);
            Agree(true);
            for (const auto& open : c.opens)
                Press(open);
            for (const auto& [field, text] : c.fields)
                Type(field, text);
            Press(c.button);
            ASSERT_TRUE(WaitForRequests(1));
            // The pointer stays usable for the rest of the round, because the scene is loaded
            // again only at the start of the next one.
            auto* button = Get<Button>(c.button);
            EXPECT_FALSE(button->interactable) << "busy while the request is out";
            Press(c.button);
            // Ten frames, about a sixth of a second, give a wrongly sent second request the chance
            // to show up before the count is read.
            for (int i = 0; i < 10; ++i)
                rt.Step(1.0f / 60);
            EXPECT_EQ(server.RequestCount(c.path), 1) << "the second tap sent nothing";

            Log::TakeRecent();
            // The answer has to be in place before the release; the waiting request would
            // otherwise end with the server's default 404 instead of the failure this round names.
            server.Answer(c.path, status, body);
            server.Release();
            ASSERT_TRUE(StepUntil([&] { return button->interactable; }));
            Press(c.button);
            // The first request still counts, so a total of 2 means that exactly this tap got
            // through.
            EXPECT_TRUE(WaitForRequests(2)) << "usable again once answered";
            server.Release();
            // The failures of this round have raised toasts that no check reads; they are dropped
            // so that none remain for the next round.
            CommonTools::TakeToasts();
        }
    }
}

}  // namespace
