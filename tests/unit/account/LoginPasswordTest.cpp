// The password panel: opened titled for setting or for a forgotten password, it checks phone, passwords,
// their match and the code in that order, sends the reset, and on success closes with a toast and keeps
// what was typed.
#include "account/LoginPassword.h"

#include <gtest/gtest.h>

#include "core/GameConst.h"
#include "unit/account/LoginSceneTest.h"

using namespace platform;
using logintest::LoginSceneTest;

namespace {

const std::string kPanel = "Canvas/LoginPassword";
const std::string kCard = kPanel + "/Card/";

// Adds two helpers to the login scene: one opens the panel the way a user does, the other fills
// its four fields at once.
class LoginPasswordTest : public LoginSceneTest {
  protected:
    // The panel as the password tab's "忘记密码" link opens it.
    void OpenForgotten() {
        // The link is on the account tab, so that tab has to be selected first.
        Press("Canvas/LoginRegister/TabAccount");
        Press("Canvas/LoginRegister/AccountPanel/ButtonForgetPassword");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the panel closed.
        ASSERT_TRUE(Active(kPanel));
    }
    // Puts the texts into the fields as they hold them: the handlers take that text as it is, whatever a
    // person can type there (the fields' own character rules are the input field's to test).
    void Fill(const std::string& phone, const std::string& password1, const std::string& password2,
              const std::string& code) {
        Hold(kCard + "Phone", phone);
        Hold(kCard + "Password1", password1);
        Hold(kCard + "Password2", password2);
        Hold(kCard + "Code", code);
    }
    // Writes the text straight into the field instead of typing it, then refreshes the visible
    // label from DisplayText so the two agree. Not to be confused with server.Hold, which keeps an
    // answer back.
    void Hold(const std::string& path, const std::string& text) {
        auto* input = Get<platform::InputField>(path);
        ASSERT_NE(input, nullptr) << path;
        input->text = text;
        if (input->textComponent) input->textComponent->text = input->DisplayText();
    }
};

TEST_F(LoginPasswordTest, TheLinkThatOpensThePanelChoosesItsTitle) {
    struct Case {
        const char* name;
        std::function<void()> open;
        bool set, wan;
    };
    const Case cases[] = {
        {"设置密码", [&] { Press("Canvas/LoginRegister/AccountPanel/ButtonSetPassword"); }, true, false},
        {"忘记密码", [&] { Press("Canvas/LoginRegister/AccountPanel/ButtonForgetPassword"); }, false, true},
        {"an unknown title shows neither",
         [&] {
             // Opens with the set title first, so the unknown mode has a visible title to hide;
             // starting from a closed panel would prove less.
             Press("Canvas/LoginRegister/AccountPanel/ButtonSetPassword");
             Get<LoginPassword>(kPanel)->OpenPassword(2);
         },
         false, false},
    };
    // Selected once: the back button closes only the panel, so the account tab's buttons are there
    // again for the next case.
    Press("Canvas/LoginRegister/TabAccount");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        EXPECT_TRUE(Active(kPanel));
        EXPECT_EQ(Active(kPanel + "/ImageTitleSet"), c.set);
        EXPECT_EQ(Active(kPanel + "/ImageTitleWan"), c.wan);
        Press(kPanel + "/ButtonBack");
        EXPECT_FALSE(Active(kPanel));
    }
}

TEST_F(LoginPasswordTest, ChecksRunInOrderAndStopAtTheFirstFailure) {
    // With the answers held, an accepted request cannot close the panel in the middle of the
    // table, and the later cases can go on using it.
    server.Hold("/app/forget_password");
    server.Hold("/app/send_code");
    OpenForgotten();
    struct Case {
        const char* name;
        std::string phone, password1, password2, code, button;
        std::string toast;  // empty: the request goes out
        std::string path, body;
    };
    // Each rejected row leaves a later field wrong or empty too where order matters: abc against
    // abd with no code must report the mismatch, not the code. "abc " against "abc" shows that
    // passwords are compared untrimmed, and a phone of one blank shows that only emptiness is
    // checked. The confirm row that passes comes after the rejected ones, since its held request
    // keeps that button busy.
    const Case cases[] = {
        {"phone first", "", "", "", "", "ButtonConfirm", GameConst::Login_Phone, "", ""},
        {"first password", "138", "", "abc", "", "ButtonConfirm", GameConst::Login_Password, "", ""},
        {"second password", "138", "abc", "", "", "ButtonConfirm", GameConst::Login_Password, "", ""},
        {"a mismatch before a missing code", "138", "abc", "abd", "", "ButtonConfirm",
         GameConst::Login_PasswordFalse, "", ""},
        {"a trailing blank is a mismatch", "138", "abc", "abc ", "1234", "ButtonConfirm",
         GameConst::Login_PasswordFalse, "", ""},
        {"the code last", "138", "abc", "abc", "", "ButtonConfirm", GameConst::Login_Code, "", ""},
        {"a reset code wants a phone", "", "", "", "", "ButtonCode", GameConst::Login_Phone, "", ""},
        {"the new password goes out with the code", " ", "新pw 1", "新pw 1", "1234", "ButtonConfirm", "",
         "/app/forget_password", R"({"code":"1234","phone":" ","password":"新pw 1"})"},
        {"a reset code", "13800000000", "", "", "", "ButtonCode", "", "/app/send_code",
         R"({"phone":"13800000000","type":"2"})"},
    };
    // Collects the expected request paths in order; its size is also the number of requests the
    // server should have seen so far.
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.phone, c.password1, c.password2, c.code);
        Press(kCard + c.button);
        if (!c.toast.empty()) {
            EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{c.toast});
            // Nothing is checked here about the network, because a request sent by mistake might
            // not have arrived yet; the comparison after the loop catches it.
            continue;
        }
        EXPECT_TRUE(CommonTools::TakeToasts().empty());
        paths.push_back(c.path);
        // Waiting for the running total, 1 and then 2, ensures that the last request is the one
        // this case sent.
        ASSERT_TRUE(WaitForRequests(paths.size()));
        auto request = server.Requests().back();
        EXPECT_EQ(request.path, c.path);
        // Compared as text, so key order counts as well. The type is "2" here, while the login
        // form's code request sends "1".
        EXPECT_EQ(request.body, c.body);
        EXPECT_FALSE(request.HasHeader("X-Authorization-With"));
    }
    EXPECT_EQ(server.Paths(), paths) << "a rejected tap sent something";
}

TEST_F(LoginPasswordTest, AnAcceptedResetClosesThePanelAndKeepsTheFields) {
    server.Answer("/app/forget_password", 200, kOk);
    OpenForgotten();
    Fill("13800000000", "abc", "abc", "1234");
    Log::TakeRecent();
    Press(kCard + "ButtonConfirm");
    ASSERT_TRUE(StepUntilAnswered());

    EXPECT_FALSE(Active(kPanel));
    // activeSelf reads the image's own flag. Through the hierarchy it would count as hidden
    // anyway, because its parent panel is closed, and the check would prove nothing.
    EXPECT_FALSE(Object(kPanel + "/ImageTitleSet")->activeSelf());
    EXPECT_FALSE(Object(kPanel + "/ImageTitleWan")->activeSelf());
    EXPECT_EQ(CommonTools::TakeToasts(), std::vector<std::string>{GameConst::Login_PasswordSuccess});
    // The fields are read on the closed panel: a reset hides what was typed but does not clear it.
    EXPECT_EQ(Get<InputField>(kCard + "Phone")->text, "13800000000");
    EXPECT_EQ(Get<InputField>(kCard + "Password1")->text, "abc");
    EXPECT_EQ(Get<InputField>(kCard + "Code")->text, "1234");
    EXPECT_FALSE(GameStatic::IsLogin) << "a reset logs nobody in";
    EXPECT_TRUE(moves.empty());
}

TEST_F(LoginPasswordTest, AnAcceptedResetCodeLocksThePanelsOwnButton) {
    server.Answer("/app/send_code", 200, kOk);
    OpenForgotten();
    Fill("13800000000", "", "", "");
    Log::TakeRecent();
    Press(kCard + "ButtonCode");
    ASSERT_TRUE(StepUntilAnswered());
    // The countdown must run on the button that was pressed. The login form has a code button of
    // its own, and locking that one instead would pass unnoticed without the last check.
    EXPECT_FALSE(Get<Button>(kCard + "ButtonCode")->interactable);
    EXPECT_EQ(Shown(kCard + "ButtonCode/Label"), "60秒");
    EXPECT_TRUE(Get<Button>("Canvas/LoginRegister/ValidatePanel/ButtonCode")->interactable);
}

}  // namespace
