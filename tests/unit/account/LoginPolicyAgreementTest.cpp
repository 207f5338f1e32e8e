// The agreement viewer: every link opens its agreement under its title, fetched from the content server
// and shown exactly as received in a view that scrolls to its end; a failed download leaves the body empty,
// and a late answer never replaces the text of a newer request.
#include "account/LoginPolicyAgreement.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/render/FontLibrary.h"
#include "platform/render/TextTextureCache.h"
#include "platform/text/Utf16.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"
#include "unit/account/LoginSceneTest.h"

using namespace platform;
using logintest::LoginSceneTest;

namespace {

const std::string kViewer = "Canvas/LoginPolicyAgreement";
const std::string kBody = kViewer + "/Scroll/TextPolicyAgreement";
// Path prefix on the content server. Each agreement's file name is appended to it, both when an
// answer is set up and when the request is checked.
const std::string kFolder = "/Tervane/HotUpdateResources/TextAsset/";

// About 1500 characters, with what a shown-as-received text must keep: markup, Windows line ends.
std::string AgreementText(const std::string& name) {
    // The name leads the text, so different agreements give different bodies and a test can tell
    // whose text is shown.
    std::string text = name + "\r\n<b>第一条</b>\r\n";
    for (int i = 0; i < 60; ++i)
        text += "本协议说明家长和孩子使用训练服务时的权利与义务，请仔细阅读。";
    return text;
}

class LoginPolicyAgreementTest : public LoginSceneTest {
  protected:
    // The agreement links are pressed from the login page, so the first-use notice is accepted
    // before each test.
    void SetUp() override {
        LoginSceneTest::SetUp();
        // A skip raised in the base SetUp returns only from that function, so it has to be checked
        // here before the scene is touched.
        if (IsSkipped()) return;
        Press("Canvas/LoginStatement/ButtonYes");
    }
};

TEST_F(LoginPolicyAgreementTest, EveryLinkOpensItsAgreementAsReceived) {
    struct Case {
        std::string button, title, file;
    };
    const Case cases[] = {
        {"Canvas/Footer/ButtonMember", "服务协议", "tulm_membertxt.txt"},
        {"Canvas/LoginRegister/ButtonPrivacy", "隐私政策", "tulm_privacy.txt"},
        {"Canvas/LoginRegister/ButtonUserAgreement", "用户协议", "tulm_user_agreement.txt"},
        {"Canvas/Footer/ButtonWriteOff", "注销协议", "tulm_write_off.txt"},
    };
    // All answers are set up before the first press, since the loop below opens one agreement
    // after another in the same scene.
    for (const Case& c : cases)
        server.Answer(kFolder + c.file, 200, AgreementText(c.title));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Log::TakeRecent();
        Press(c.button);
        EXPECT_TRUE(Active(kViewer));
        EXPECT_EQ(Shown(kViewer + "/Card/Title"), c.title);
        // Checked right after the press, with no frame stepped. From the second link on, the
        // previous agreement's text would still be here if opening did not clear it.
        EXPECT_EQ(Shown(kBody), "") << "the previous text is cleared at once";
        ASSERT_TRUE(StepUntilAnswered());
        EXPECT_EQ(server.Requests().back().path, kFolder + c.file);
        EXPECT_FALSE(server.Requests().back().HasHeader("X-Authorization-With"));
        EXPECT_EQ(Shown(kBody), AgreementText(c.title));

        auto* body = Get<RectTransform>(kBody);
        auto* view = Get<RectTransform>(kViewer + "/Scroll");
        // The body must take its height from the text; with a fixed height the end of a long
        // agreement could not be scrolled to.
        EXPECT_GT(body->GetCanvasRect().height, 2 * view->GetCanvasRect().height) << "the text can scroll";
        EXPECT_EQ(Get<ScrollRect>(kViewer + "/Scroll")->verticalNormalizedPosition(), 1.0f) << "from the top";
        // 1 is the top and 0 the end. Leaving the view at the end makes the next round prove that
        // opening an agreement returns to the top.
        Get<ScrollRect>(kViewer + "/Scroll")->SetVerticalNormalizedPosition(0);
        Press(kViewer + "/ButtonClose");
        EXPECT_FALSE(Active(kViewer));
    }
    EXPECT_TRUE(CommonTools::TakeToasts().empty());
}

TEST_F(LoginPolicyAgreementTest, AFailedDownloadLeavesTheBodyEmpty) {
    // One agreement is loaded successfully first, so the empty body at the end shows that the text
    // was removed and not merely never set.
    server.Answer(kFolder + "tulm_privacy.txt", 200, AgreementText("隐私政策"));
    Log::TakeRecent();
    Press("Canvas/LoginRegister/ButtonPrivacy");
    ASSERT_TRUE(StepUntilAnswered());
    Press(kViewer + "/ButtonClose");

    // No answer is set up for this file, so the server replies 404, the number the toast reports.
    Press("Canvas/Footer/ButtonWriteOff");
    std::vector<std::string> toasts;
    // TakeToasts empties the queue, so the poll keeps what it took in a variable outside the
    // lambda for the check below.
    ASSERT_TRUE(StepUntil([&] {
        toasts = CommonTools::TakeToasts();
        return !toasts.empty();
    }));
    EXPECT_EQ(toasts, std::vector<std::string>{"隐私协议\n收到连接协议定义的错误:404"});
    EXPECT_EQ(Shown(kViewer + "/Card/Title"), "注销协议");
    EXPECT_EQ(Shown(kBody), "");
}

TEST_F(LoginPolicyAgreementTest, ALateAnswerDoesNotReplaceANewerText) {
    server.Answer(kFolder + "tulm_user_agreement.txt", 200, AgreementText("用户协议"));
    server.Answer(kFolder + "tulm_privacy.txt", 200, AgreementText("隐私政策"));
    server.Hold(kFolder + "tulm_user_agreement.txt");
    Press("Canvas/LoginRegister/ButtonUserAgreement");
    // Ensures that the older request has reached the server before the newer one starts; otherwise
    // the order under test would not be certain.
    ASSERT_TRUE(WaitForRequests(1));
    Press(kViewer + "/ButtonClose");
    Log::TakeRecent();
    Press("Canvas/LoginRegister/ButtonPrivacy");
    ASSERT_TRUE(StepUntilAnswered());
    ASSERT_EQ(Shown(kBody), AgreementText("隐私政策"));

    // Only now does the older answer arrive. The viewer already shows the newer agreement and has
    // to drop it, leaving both title and body alone.
    server.Release();
    ASSERT_TRUE(StepUntilAnswered());
    EXPECT_EQ(Shown(kViewer + "/Card/Title"), "隐私政策");
    EXPECT_EQ(Shown(kBody), AgreementText("隐私政策"));
}

TEST_F(LoginPolicyAgreementTest, AHugeTextIsCutWithALineThatSaysSo) {
    // 6.5 MB, as a broken or hostile content server might send.
    std::string huge;
    // size() counts bytes: a line is 30 characters of 3 bytes plus a line end, 91 in all, so the
    // loop stops after 71429 lines at 6500039 bytes.
    while (huge.size() < 6500000)
        huge += "本协议说明家长和孩子使用训练服务时的权利与义务，请仔细阅读。\n";
    server.Answer(kFolder + "tulm_privacy.txt", 200, huge);
    Press("Canvas/LoginRegister/ButtonPrivacy");
    ASSERT_TRUE(StepUntilAnswered());
    const std::string shown = Shown(kBody);
    const std::string marker = "……（内容过长，以下部分未显示）";
    // Guards the subtraction below, which is unsigned and would wrap round if the shown text were
    // shorter than the marker.
    ASSERT_GT(shown.size(), marker.size());
    EXPECT_EQ(shown.substr(shown.size() - marker.size()), marker);
    // Measured in UTF-16 units, not bytes, and with the marker included: 20000 Chinese characters
    // take about 60000 bytes here.
    EXPECT_LT(Utf16::Length(shown), 20100u);
    // Byte 3000 falls inside a character, which does no harm because both sides are cut at the
    // same byte.
    EXPECT_EQ(shown.substr(0, 3000), huge.substr(0, 3000)) << "the beginning as received";
    auto* body = Get<RectTransform>(kBody);
    EXPECT_GT(body->GetCanvasRect().height, 20000) << "tall enough for all it shows";

    // A text of ordinary length is not touched.
    server.Answer(kFolder + "tulm_privacy.txt", 200, AgreementText("隐私政策"));
    Press(kViewer + "/ButtonClose");
    Press("Canvas/LoginRegister/ButtonPrivacy");
    ASSERT_TRUE(StepUntilAnswered());
    EXPECT_EQ(Shown(kBody), AgreementText("隐私政策"));
}

// The viewer sizes its body from an estimate. This test draws the same text at the same width and
// holds the estimate against the real height.
TEST(LoginPolicyAgreementHeight, CoversWhatTheRendererDrawsWithoutMuchToSpare) {
    FontLibrary fonts(std::filesystem::path(TERVANE_TEST_DATA_DIR) / "Fonts");
    std::string latin;
    for (int i = 0; i < 40; ++i)
        latin += "Training with red-blue glasses, WWW mmm 0123456789. ";
    // Long unbroken Chinese, Latin words of very uneven width, blank lines with mixed line ends,
    // and a single short line: each wraps or counts lines differently.
    const std::string texts[] = {
        AgreementText("用户协议"),
        latin,
        "一、总则\n\n\n1. 短信验证码 5 分钟内有效。\r\n2. Tervane 会在本设备上保存训练记录（包括最高分）。",
        "单行",
    };
    for (int fontSize : {24, 28, 36}) {
        for (const std::string& text : texts) {
            SCOPED_TRACE(std::to_string(fontSize) + " " + text.substr(0, 24));
            TextKey key;
            key.text = text;
            key.pixelSize = fontSize;
            key.wrapWidth = 606;
            // Markup is drawn as plain characters, as the viewer shows it, so tags take up width
            // as well.
            key.richText = false;
            SDL_Surface* drawn = TextTextureCache::RenderSurface(fonts, key);
            ASSERT_NE(drawn, nullptr);
            float estimate = LoginPolicyAgreement::EstimatedHeight(text, 606, fontSize);
            // An estimate that is too small would cut off the end of the agreement, so no
            // shortfall is allowed. Too large leaves empty space: for 100 pixels drawn at size 28
            // the limit is 130 + 42 = 172. The fixed part gives a single line room, where 30
            // percent is very little.
            EXPECT_GE(estimate, drawn->h);
            EXPECT_LE(estimate, drawn->h * 1.3f + fontSize * 1.5f);
            // RenderSurface hands the surface to the caller, so each round has to free its own.
            SDL_FreeSurface(drawn);
        }
    }
    // Empty text must give exactly 0, with no spare line added.
    EXPECT_EQ(LoginPolicyAgreement::EstimatedHeight("", 606, 28), 0);
}

}  // namespace
