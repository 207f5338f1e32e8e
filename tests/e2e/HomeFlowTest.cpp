#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPhone = "13800138077";

// A parent's walk through the real home page against the real API and content servers: the first choice
// reaches the server, the pop-up is dismissed for today, Plane Wars is started from the training tab and
// left again, the nickname is changed, feedback sent, the session ended by logout and by account deletion.
class HomeFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-home-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        server = std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log",
            std::vector<std::string>{"--dev", "--db", (dir / "api.db").string()});
        ASSERT_TRUE(server->running());
        app = std::make_unique<AppProcess>(
            dir / "app", std::vector<std::string>{"TERVANE_CONTENT_URL=" + server->url(),
                                                  "TERVANE_API_URL=" + server->url() + "/app"});
        ASSERT_TRUE(app->Started());
    }
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }

    Json Send(const Json& c) { return app->Send(c); }
    Json Click(const std::string& path) { return homesteps::Tap(*app, path); }
    bool Active(const std::string& path) { return Send({{"cmd", "text"}, {"path", path}})["active"] == true; }
    std::string Text(const std::string& path) { return Send({{"cmd", "text"}, {"path", path}})["text"]; }
    void Shot(const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            Send({{"cmd", "tick"}, {"frames", 2}});
            Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
    std::string WaitForToast(const std::string& text) {
        std::string found;
        app->TickUntil([&] {
            Json answer = Send({{"cmd", "toasts"}});
            for (const auto& t : answer["toasts"])
                if (t.get<std::string>() == text) found = text;
            return !found.empty();
        });
        return found;
    }
    std::string DevCode() { return homesteps::DevCode(*server, kPhone); }
    // One column of the account row of kPhone in the server's database; "(none)" without that row.
    std::string Stored(const std::string& sql) {
        sqlite3* db = nullptr;
        std::string value = "(none)";
        if (sqlite3_open_v2((dir / "api.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
                sqlite3_bind_text(st, 1, kPhone, -1, SQLITE_STATIC);
                if (sqlite3_step(st) == SQLITE_ROW) {
                    auto* text = sqlite3_column_text(st, 0);
                    value = text ? reinterpret_cast<const char*>(text) : "";
                }
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return value;
    }
    // The server's resend interval over: its record of the codes sent to kPhone moved an hour back.
    void ForgetSentCodes() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir / "api.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        std::string sql =
            std::string("UPDATE sms_codes SET sent_at = sent_at - 3600 WHERE phone = '") + kPhone + "'";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    void LogIn() { ASSERT_TRUE(homesteps::LogIn(*app, *server, kPhone)) << Send({{"cmd", "toasts"}}).dump(); }

    fs::path dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
};

TEST_F(HomeFlowTest, FirstChoicePopupTrainingNicknameFeedbackLogoutAndDeletion) {
    LogIn();
    const std::string first = "Canvas/FirstChoice/Body/";
    ASSERT_TRUE(Active(first + "Hint"));
    Shot("home-first-choice");
    Send({{"cmd", "toggle"}, {"path", first + "外斜视"}, {"on", true}});
    Send({{"cmd", "toggle"}, {"path", first + "弱视"}, {"on", true}});
    Click(first + "ButtonConfirm");
    ASSERT_TRUE(app->TickUntil([&] { return !Active(first + "Hint"); }));
    EXPECT_EQ(Stored("SELECT vision_labels FROM users WHERE phone = ?"), "外斜视弱视");
    EXPECT_EQ(Send({{"cmd", "prefs"}})["prefs"]["MyUserAmblyopiaSelection"], 1);

    // The pop-up, dismissed for the rest of today.
    ASSERT_TRUE(Active("Canvas/PopupToday/Body/Tip"));
    Shot("home-popup");
    Send({{"cmd", "toggle"}, {"path", "Canvas/PopupToday/Body/ToggleToday"}, {"on", true}});
    Click("Canvas/PopupToday/Body/ButtonClose");
    EXPECT_FALSE(Active("Canvas/PopupToday/Body/Tip"));
    Json prefs = Send({{"cmd", "prefs"}})["prefs"];
    bool today = false;
    for (auto& [key, value] : prefs.items())
        today |= key.size() == 8 && key.find_first_not_of("0123456789") == std::string::npos && value == 1;
    EXPECT_TRUE(today) << prefs.dump();
    EXPECT_EQ(Text("Canvas/Pages/HomePage/Contact/ButtonPhone/Label"), "复制");
    Shot("home-tab");

    // The training tab: Plane Wars with its instruction, started through the update driver, then home.
    Click("Canvas/BottomBar/ToggleTrain");
    Click("Canvas/Pages/HomeTrain/飞机大战");
    EXPECT_EQ(Text("Canvas/Pages/HomeTrain/Train/ImageText").substr(0, 24), "请佩戴好红蓝眼镜");
    // Its tutorial picture arrives from the content server and its video prepares, waiting paused.
    auto get = [&](const char* component, const char* field) {
        return Send({{"cmd", "get"}, {"component", component}, {"field", field}})["value"];
    };
    EXPECT_TRUE(app->TickUntil([&] { return get("HomeImageProducts", "_loading") == true; }, 30));
    Json video;
    EXPECT_TRUE(app->TickUntil(
        [&] {
            video = get("HomeVideoPlayer", "VideoPlayer");
            return video.is_object() && video.value("prepared", false) && video.value("frames", 0) > 0;
        },
        30))
        << video.dump();
    EXPECT_TRUE(Active("Canvas/Pages/HomeTrain/Train/VideoPanel/ButtonPlay/Label"));
    Shot("home-train");
    ASSERT_EQ(Click("Canvas/Pages/HomeTrain/Train/ButtonStart")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("PlaneWars", 60));
    // Five minutes in front of the start panel: the warm tip asks for a break.
    EXPECT_FALSE(Active("Canvas/GameTip/WarmTip/Body/Tip"));
    Send({{"cmd", "tick"}, {"seconds", 301}});
    EXPECT_TRUE(Active("Canvas/GameTip/WarmTip/Body/Tip"));
    Shot("warm-tip");
    Click("Canvas/GameTip/WarmTip/Body/ButtonContinue");
    EXPECT_FALSE(Active("Canvas/GameTip/WarmTip/Body/Tip"));
    ASSERT_EQ(Click("Canvas/Panel_Main/ButtonBack")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("HomePage", 60));
    EXPECT_FALSE(Active("Canvas/PopupToday/Body/Tip")) << "dismissed for today";
    EXPECT_FALSE(Active(first + "Hint")) << "answered once for this device";

    // The user tab: nickname, feedback.
    Click("Canvas/BottomBar/ToggleUser");
    EXPECT_EQ(Text("Canvas/Pages/HomeUser/Profile/TextNickName"), kPhone);
    Shot("home-user");
    Click("Canvas/Pages/HomeUser/Profile/ButtonNickName");
    Send({{"cmd", "type"}, {"path", "Canvas/NickNameDialog/Body/InputFieldName"}, {"text", "小星星"}});
    Shot("home-nickname");
    Click("Canvas/NickNameDialog/Body/ButtonOk");
    EXPECT_EQ(Text("Canvas/Pages/HomeUser/Profile/TextNickName"), "小星星");
    EXPECT_EQ(Text("Canvas/Pages/HomeUser/Banner/TextIconName"), "小星星");
    Click("Canvas/Pages/HomeUser/Profile/ButtonHead");
    Shot("home-head");
    Click("Canvas/HeadDialog/Body/ButtonCancel");
    Click("Canvas/Pages/HomeUser/ButtonPassword");
    Shot("home-password");
    Click("Canvas/PasswordDialog/Body/ButtonCancel");
    Click("Canvas/Pages/HomeUser/ButtonReport");
    Send({{"cmd", "type"}, {"path", "Canvas/ReportDialog/Body/InputFieldReport"}, {"text", "训练很有趣"}});
    Shot("home-report");
    Click("Canvas/ReportDialog/Body/ButtonSend");
    EXPECT_EQ(WaitForToast("举报留言成功！"), "举报留言成功！");
    EXPECT_FALSE(Active("Canvas/ReportDialog/Body/InputFieldReport"));
    EXPECT_EQ(Stored("SELECT f.content FROM feedback f JOIN users u ON u.id = f.user_id WHERE u.phone = ?"),
              "训练很有趣");

    // Logout: the login page a second later; the device keeps the nickname.
    Click("Canvas/Pages/HomeUser/ButtonLoginOut");
    Send({{"cmd", "tick"}, {"seconds", 0.5}});
    EXPECT_EQ(Send({{"cmd", "scene"}})["active"], "HomePage");
    ASSERT_TRUE(app->WaitForScene("LoginRegister"));
    EXPECT_EQ(Send({{"cmd", "prefs"}})["prefs"]["MyUserInfoNickName"], "小星星");

    // Logged in again, the account is deleted behind its confirmation.
    ForgetSentCodes();
    LogIn();
    Click("Canvas/PopupToday/Body/ButtonClose");
    Click("Canvas/BottomBar/ToggleUser");
    EXPECT_EQ(Text("Canvas/Pages/HomeUser/Profile/TextNickName"), "小星星");
    Click("Canvas/Pages/HomeUser/ButtonWriteOff");
    ASSERT_TRUE(Active("Canvas/WriteOffDialog/Body/Warning"));
    Shot("home-writeoff");
    Click("Canvas/WriteOffDialog/Body/ButtonCancel");
    EXPECT_NE(Stored("SELECT phone FROM users WHERE phone = ?"), "(none)") << "cancel deletes nothing";
    Click("Canvas/Pages/HomeUser/ButtonWriteOff");
    Click("Canvas/WriteOffDialog/Body/ButtonOk");
    EXPECT_EQ(WaitForToast("你的账户注销成功！"), "你的账户注销成功！");
    ASSERT_TRUE(app->WaitForScene("LoginRegister"));
    EXPECT_EQ(Stored("SELECT phone FROM users WHERE phone = ?"), "(none)");
    EXPECT_EQ(Send({{"cmd", "state"}})["state"]["IsLogin"], false);
}

}  // namespace

// The back key as a parent uses it: on the home page it closes the pop-up and a dialog of the user tab, and
// the window settings opened from the user tab; over a training it asks whether to quit, and a second press
// answers no.
TEST_F(HomeFlowTest, BackKeyClosesPanelsNewestFirstOnTheHomePageAndAsksToQuitOverATraining) {
    homesteps::SkipFirstChoice(*app);
    LogIn();
    auto canvas = [&](const char* panel) {
        return Send(
                   {{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", panel}})["value"]["active"] ==
               true;
    };
    auto back = [&] {
        ASSERT_EQ(Send({{"cmd", "key"}, {"key", "back"}})["ok"], true);
        Send({{"cmd", "tick"}, {"frames", 2}});
    };
    ASSERT_TRUE(Active("Canvas/PopupToday/Body/Tip"));
    back();
    EXPECT_FALSE(Active("Canvas/PopupToday/Body/Tip"));
    EXPECT_FALSE(canvas("QuitApp"));

    Click("Canvas/BottomBar/ToggleUser");
    ASSERT_EQ(Click("Canvas/Pages/HomeUser/ButtonReport")["ok"], true);
    ASSERT_EQ(Click("Canvas/Pages/HomeUser/Banner/ButtonSystemSetting")["ok"], false)
        << "the feedback dialog covers the page";
    back();
    EXPECT_FALSE(Active("Canvas/ReportDialog/Body/InputFieldReport"));
    ASSERT_EQ(Click("Canvas/Pages/HomeUser/Banner/ButtonSystemSetting")["ok"], true);
    EXPECT_TRUE(canvas("SystemSettings"));
    Shot("settings-from-home");
    back();
    EXPECT_FALSE(canvas("SystemSettings"));
    EXPECT_FALSE(canvas("QuitApp"));
    back();
    EXPECT_TRUE(canvas("QuitApp"));
    ASSERT_EQ(Click("HotUpdateCanvas/QuitApp/Cancel")["ok"], true);
    EXPECT_FALSE(canvas("QuitApp"));

    ASSERT_EQ(homesteps::StartTraining(*app, "敏锐度训练")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("SharpnessTraining", 60));
    back();
    EXPECT_TRUE(canvas("QuitApp"));
    Shot("quit-over-training");
    back();
    EXPECT_FALSE(canvas("QuitApp"));
    EXPECT_EQ(Send({{"cmd", "scene"}})["active"], "SharpnessTraining");

    // The driver's own way between scenes takes the same road through the update driver.
    ASSERT_EQ(Send({{"cmd", "navigate"}, {"scene", "HyperopiaTest"}})["ok"], true);
    ASSERT_TRUE(app->WaitForScene("HyperopiaTest", 60));
    back();
    EXPECT_TRUE(canvas("QuitApp"));
}
