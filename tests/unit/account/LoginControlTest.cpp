// The login page's controller: the first-use notice shows until it is accepted once on the device, the
// reveal buttons switch a password field between masked and clear, and the code countdown runs on the
// button's own label.
#include "account/LoginControl.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/GameConst.h"
#include "unit/account/LoginSceneTest.h"

using namespace platform;
using logintest::LoginSceneTest;

namespace {

// Scene path of the first-use notice. Its accept button sits below it, so the tests build that
// path from this one.
const std::string kNotice = "Canvas/LoginStatement";

class LoginControlTest : public LoginSceneTest {};

TEST_F(LoginControlTest, TheNoticeShowsUntilItIsAcceptedOnce) {
    struct Case {
        std::optional<int> stored;
        bool shown;
    };
    // Absent and 0 both show the notice. 2 hides it just as 1 does, so the check must not be
    // narrowed to equality with 1.
    const Case cases[] = {{std::nullopt, true}, {0, true}, {1, false}, {2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        // Clearing first makes the absent case truly absent and keeps one case's value from the
        // next. The value has to be stored before LoadScene, since nothing after the load triggers
        // the notice again.
        PlayerPrefs::DeleteAll();
        if (c.stored) PlayerPrefs::SetInt(GameConst::MyUserStatement, *c.stored);
        LoadScene();
        EXPECT_EQ(Active(kNotice), c.shown);
    }

    PlayerPrefs::DeleteAll();
    LoadScene();
    ASSERT_TRUE(Active(kNotice));
    Press(kNotice + "/ButtonYes");
    EXPECT_FALSE(Active(kNotice));
    EXPECT_EQ(PlayerPrefs::GetInt(GameConst::MyUserStatement), 1);
    // Calling ShowStatement directly proves that it consults the stored answer instead of showing
    // the notice unconditionally; the reload below repeats this through a scene start.
    LoginControl::Instance->ShowStatement();
    EXPECT_FALSE(Active(kNotice));
    LoadScene();
    EXPECT_FALSE(Active(kNotice)) << "accepted once is accepted for good";
}

TEST_F(LoginControlTest, RevealingTwiceMasksAgain) {
    Press("Canvas/LoginRegister/TabAccount");
    // Two of the three password fields are on the reset panel, so it has to be open before the
    // loop reaches them.
    Press("Canvas/LoginRegister/AccountPanel/ButtonForgetPassword");
    const std::pair<std::string, std::string> fields[] = {
        {"Canvas/LoginRegister/AccountPanel/Password", "Canvas/LoginRegister/AccountPanel/ButtonReveal"},
        {"Canvas/LoginPassword/Card/Password1", "Canvas/LoginPassword/Card/ButtonReveal1"},
        {"Canvas/LoginPassword/Card/Password2", "Canvas/LoginPassword/Card/ButtonReveal2"},
    };
    for (auto& [path, reveal] : fields) {
        SCOPED_TRACE(path);
        auto* field = Get<InputField>(path);
        // Three characters but five UTF-8 bytes, so the expected three asterisks show that masking
        // counts characters, not bytes.
        Type(path, "ab密");
        EXPECT_EQ(field->contentType, ContentType::Password);
        EXPECT_EQ(Shown(path + "/Text"), "***");
        Press(reveal);
        // The clear state is the EmailAddress content type, and a second press has to lead back to
        // Password.
        EXPECT_EQ(field->contentType, ContentType::EmailAddress);
        EXPECT_EQ(Shown(path + "/Text"), "ab密");
        Press(reveal);
        EXPECT_EQ(field->contentType, ContentType::Password);
        EXPECT_EQ(Shown(path + "/Text"), "***");
        EXPECT_TRUE(field->IsActiveAndEnabled());
        EXPECT_EQ(field->text, "ab密");
    }
    EXPECT_EQ(Get<InputField>("Canvas/LoginRegister/ValidatePanel/Code")->contentType, ContentType::Digits);
}

TEST_F(LoginControlTest, TheCountdownRunsOnTheButtonsLabelAndUnlocksIt) {
    const std::string button = "Canvas/LoginRegister/ValidatePanel/ButtonCode";
    LoginControl::Instance->CodeCountdown(Get<Button>(button));
    EXPECT_FALSE(Get<Button>(button)->interactable);
    EXPECT_EQ(Shown(button + "/Label"), "60秒");
    // 236 steps of a quarter second make 59 seconds, so 60 has counted down to 1. A quarter is
    // exact in binary, so the sum does not drift.
    for (int i = 0; i < 59 * 4; ++i)
        rt.Step(0.25f);
    EXPECT_EQ(Shown(button + "/Label"), "1秒");
    // Four steps would complete the sixtieth second; the fifth leaves one frame to spare.
    for (int i = 0; i < 5; ++i)
        rt.Step(0.25f);
    EXPECT_TRUE(Get<Button>(button)->interactable);
    EXPECT_EQ(Shown(button + "/Label"), GameConst::Login_GetCode);
}

}  // namespace
