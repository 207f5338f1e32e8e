/*
 * Drives one whole self-test through the app over JSON commands and checks what the screens show
 * and what is written to the log. The fixture holds one server and one app process. Start launches
 * the app, LogIn brings it to the home page, and the remaining helpers wrap single commands. The
 * test body then follows the screens in order: direction run, hour answer, level run, number
 * answer, result, confirm. Each step needs the panel opened by the one before, so waits on the
 * visible panel stand between them. QuickRightEyeBoard repeats the same path with shortened steps.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

// LogIn types this number and DevCode asks for the code sent to it, so both must use the same
// constant.
constexpr const char* kPhone = "13800138002";
constexpr const char* kManager = "SSGameManager";

// A parent runs the strabismus self-test in the real app against the real API and content servers: the
// test comes from its package through the update driver, the left eye's direction run is ticked through
// at its real pace, hour 3 and number 5 are picked, and the confirmed result is logged and cleared.
class StrabismusFlowTest : public ::testing::Test {
  protected:
    // The app gets its own subdirectory, and the server's log and database lie beside it. The
    // empty content path makes the server serve the build's publish tree. The directory is named
    // by process id and wiped first, so leftovers of an earlier run with the same id cannot leak
    // in.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-strabismus-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        server = std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log",
            std::vector<std::string>{"--dev", "--db", (dir / "api.db").string()});
    }
    // The app ends before the server it talks to, and the directory goes last because both
    // processes keep files in it. Resetting `app` is harmless if Start was not reached.
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }

    // One server plays both roles: content comes from its root and the API from under /app.
    void Start() {
        app = std::make_unique<AppProcess>(
            dir / "app", std::vector<std::string>{"TERVANE_CONTENT_URL=" + server->url(),
                                                  "TERVANE_API_URL=" + server->url() + "/app"});
        ASSERT_TRUE(app->Started());
        homesteps::SkipFirstChoice(*app);
    }
    Json Send(const Json& c) { return app->Send(c); }
    // Returns the answer to the click, not to the tick. The two frames let the app react before
    // the caller looks at the screen.
    Json Click(const std::string& path) {
        Json answer = Send({{"cmd", "click"}, {"path", path}});
        Send({{"cmd", "tick"}, {"frames", 2}});
        return answer;
    }
    // Sets the toggle on rather than flipping it, so picking one that is already on does not clear
    // it.
    Json Pick(const std::string& path) {
        Json answer = Send({{"cmd", "toggle"}, {"path", path}, {"on", true}});
        Send({{"cmd", "tick"}, {"frames", 2}});
        return answer;
    }
    Json Get(const std::string& field) {
        return Send({{"cmd", "get"}, {"component", kManager}, {"field", field}})["value"];
    }
    bool Shown(const std::string& field) { return Get(field)["active"] == true; }
    std::string Text(const std::string& path) { return Send({{"cmd", "text"}, {"path", path}})["text"]; }
    // Does nothing unless the screenshot directory is set, and the answer is not looked at, so a
    // failed picture does not fail the test.
    void Shot(const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
    // The test asks for the log and drops the answer just before an action, then calls this after
    // it. That counts on each request returning only the lines since the last one; lines of other
    // levels are lost to later calls.
    std::vector<std::string> Logged(const std::string& level) {
        std::vector<std::string> out;
        Json log = Send({{"cmd", "log"}});
        for (auto& line : log["lines"])
            if (line["level"] == level) out.push_back(line["text"]);
        return out;
    }
    // Returns an empty string when there is no reply, the status is not 200 or no code is given,
    // so a caller can simply poll until it gets text.
    std::string DevCode() {
        httplib::Client client("127.0.0.1", server->port());
        auto res = client.Get(std::string("/dev/sms?phone=") + kPhone);
        if (!res || res->status != 200) return {};
        return Json::parse(res->body).value("code", "");
    }
    void LogIn() {
        ASSERT_TRUE(app->WaitForScene("LoginRegister"));
        Click("Canvas/LoginStatement/ButtonYes");
        Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Phone"}, {"text", kPhone}});
        Click("Canvas/LoginRegister/ValidatePanel/ButtonCode");
        std::string code;
        // The condition stores each reply in `code`, so the successful poll leaves the code there.
        // A time-out leaves it empty and is caught by the next assertion.
        app->TickUntil([&] { return !(code = DevCode()).empty(); }, 10);
        ASSERT_FALSE(code.empty());
        Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
        Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", code}});
        Click("Canvas/LoginRegister/ValidatePanel/ButtonLogin");
        ASSERT_TRUE(app->WaitForScene("HomePage"));
    }
    // Index 12 is the last of the thirteen numbers. As they light one after another, that one
    // being on stands for a full board.
    bool ToggleOn(int j) { return Get("LevelToggles")[j]["on"] == true; }

    // The right eye with short steps up to the level board fully lit for `hour`, shown, then a number.
    void QuickRightEyeBoard(int hour) {
        // The step times are set before the start button is pressed. At 0.1 s in place of 5 s,
        // thirteen direction steps come to about 1.3 s rather than 65 s.
        ASSERT_EQ(Click("Canvas/PanelDirectionMain/ButtonRightEye")["ok"], true);
        Send({{"cmd", "set"}, {"component", kManager}, {"field", "EveryDirectionTime"}, {"value", 0.1}});
        Send({{"cmd", "set"}, {"component", kManager}, {"field", "EveryLevelTime"}, {"value", 0.5}});
        Click("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart");
        ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelDirectionTest"); }, 30));
        Pick("Canvas/PanelDirectionTest/Hours/Hour" + std::to_string(hour));
        Click("Canvas/PanelDirectionTest/BtnDirectionTestOver");
        Click("Canvas/PanelLevelGame/EyelLevel/ButtonStart");
        // The full board is on screen only until the number panel opens, so the picture has to be
        // taken between these two waits.
        ASSERT_TRUE(app->TickUntil([&] { return ToggleOn(12); }, 30));
        Shot("strabismus-level-hour" + std::to_string(hour));
        ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelLevelTest"); }, 5));
        Pick("Canvas/PanelLevelTest/Numbers/Number7");
        Click("Canvas/PanelLevelTest/BtnLevelTest");
        Click("Canvas/PanelLevelResult/BtnLevelResult");
        // Waiting for the first panel again lets the helper be called twice in a row.
        ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelDirectionMain"); }, 20));
    }

    fs::path dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
};

TEST_F(StrabismusFlowTest, LeftEyeHourThreeNumberFiveIsLoggedAndClearedOnConfirm) {
    ASSERT_TRUE(server->running());
    Start();
    LogIn();

    ASSERT_EQ(homesteps::StartOther(*app, "OpenStrabismusSelfTest")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("StrabismusSelfTest", 60));
    EXPECT_TRUE(Shown("PanelDirectionMain"));
    Shot("strabismus-start");

    // Direction phase, left eye, at the real pace: the get-ready clip, then 13 steps of 5 s.
    ASSERT_EQ(Click("Canvas/PanelDirectionMain/ButtonLeftEye")["ok"], true);
    EXPECT_TRUE(Shown("ImgDirectionL"));
    EXPECT_FALSE(Shown("ImgDirectionR"));
    ASSERT_EQ(Click("Canvas/PanelDirectionGame/PanelEyeDirection/ButtonStart")["ok"], true);
    EXPECT_TRUE(Shown("PanelTime"));
    // 30 s less the 8 s clip is 22 s, which is 2 s into the fifth step; counted from 12 o'clock,
    // the fifth is 4.
    Send({{"cmd", "tick"}, {"seconds", 30}});  // the clip (about 8 s) and four steps: the target at 4 o'clock
    EXPECT_FALSE(Shown("PanelDirectionTest"));
    Shot("strabismus-direction-step");
    // The whole run is about 8 + 13 × 5 = 73 s, so some 43 s remain of the 60 allowed.
    ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelDirectionTest"); }, 60));
    // No hour is picked yet, so the button that ends this phase must be disabled.
    EXPECT_FALSE(Send({{"cmd", "get"},
                       {"component", kManager},
                       {"field", "BtnDirectionTestOver"}})["value"]["interactable"]);
    EXPECT_EQ(Text("Canvas/PanelDirectionTest/TextDirectionSelect"),
              "请选择<color=orange>左眼</color>坚持5秒困难的时间点");
    ASSERT_EQ(Pick("Canvas/PanelDirectionTest/Hours/Hour3")["ok"], true);
    EXPECT_EQ(Text("Canvas/PanelDirectionTest/TextDireactionLeftEyeTime"), "方向3点");
    EXPECT_EQ(Text("Canvas/PanelDirectionTest/ButtonLeftEye/Label"), "重新检测");
    Shot("strabismus-hour-answer");

    // Level phase: the line from 9 to 3 o'clock, lit one number after another.
    ASSERT_EQ(Click("Canvas/PanelDirectionTest/BtnDirectionTestOver")["ok"], true);
    EXPECT_TRUE(Shown("EyelLevel"));
    Send({{"cmd", "log"}});
    ASSERT_EQ(Click("Canvas/PanelLevelGame/EyelLevel/ButtonStart")["ok"], true);
    EXPECT_TRUE(Shown("LevelGame"));
    ASSERT_TRUE(app->TickUntil([&] { return ToggleOn(12); }, 90));
    Shot("strabismus-level-hour3");
    ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelLevelTest"); }, 10));
    // Only the left eye has been measured, so the right eye's button reports no data.
    EXPECT_EQ(Text("Canvas/PanelLevelTest/ButLevelLRightEye/Label"), "暂无数据");
    ASSERT_EQ(Pick("Canvas/PanelLevelTest/Numbers/Number5")["ok"], true);
    EXPECT_EQ(Text("Canvas/PanelLevelTest/TextLevelLeftEye"), "方向3；程度5；");
    Shot("strabismus-number-answer");

    ASSERT_EQ(Click("Canvas/PanelLevelTest/BtnLevelTest")["ok"], true);
    EXPECT_TRUE(Shown("PanelLevelResult"));
    // For the left eye, hour 3 reads as an outward deviation and number 5 as mild; the unmeasured
    // right eye stays at "--".
    EXPECT_EQ(Text("Canvas/PanelLevelResult/TextDirectionResultLeft"), "外斜");
    EXPECT_EQ(Text("Canvas/PanelLevelResult/TextLevelResultLeft"), "轻度");
    EXPECT_EQ(Text("Canvas/PanelLevelResult/TextDirectionResultRight"), "--");
    Shot("strabismus-result");

    Send({{"cmd", "log"}});
    ASSERT_EQ(Click("Canvas/PanelLevelResult/BtnLevelResult")["ok"], true);
    std::vector<std::string> warnings = Logged("warning");
    std::string upload;
    // The prefix is cut off by its length in bytes, since its characters take several bytes each
    // in UTF-8. If several lines match, the last one counts.
    for (auto& w : warnings)
        if (w.starts_with("斜视自测上传数据：")) upload = w.substr(std::string("斜视自测上传数据：").size());
    ASSERT_FALSE(upload.empty());
    // Compared as plain text, so the order and spelling of the keys and the quotes around the
    // numbers all matter. "-1" marks an eye without a reading.
    EXPECT_EQ(upload,
              R"({"RightEyeTime":"-1","RightEyeButton":"-1","RightEyDirection":"--","RightEyeDegree":"--",)"
              R"("LeftEyeTime":"3","LeftEyeButton":"5","LeftEyDirection":"外斜","LeftEyeDegree":"轻度"})");

    // The test starts over from its own package with every reading cleared.
    ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelDirectionMain"); }, 20));
    EXPECT_EQ(Send({{"cmd", "scene"}})["active"], "StrabismusSelfTest");
    Send({{"cmd", "log"}});
    // Calling the method directly skips both phases, so the readings it logs are those left after
    // the restart: -1 for both eyes.
    Send({{"cmd", "call"}, {"component", kManager}, {"method", "ButtonLevelTest"}});
    std::vector<std::string> info = Logged("info");
    EXPECT_NE(std::find(info.begin(), info.end(), "记录时间点:左-1右-1"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "记录数字点:左-1右-1"), info.end());
    ASSERT_EQ(Click("Canvas/PanelLevelResult/BtnLevelResult")["ok"], true);
    ASSERT_TRUE(app->TickUntil([&] { return Shown("PanelDirectionMain"); }, 20));

    // The boards of the steep diagonal and of the vertical line, then home.
    QuickRightEyeBoard(1);
    QuickRightEyeBoard(12);
    ASSERT_EQ(Click("Canvas/Back")["ok"], true);
    EXPECT_TRUE(app->WaitForScene("HomePage", 60));
}

}  // namespace
