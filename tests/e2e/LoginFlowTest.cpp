/*
 * Runs the real app through SMS sign-in against a real API server and checks what the user sees
 * and what the stored session does later. The fixture gives each test its own temporary folder,
 * starts a server on a chosen database file there and points the app at that server for both
 * content and API calls. Tests send JSON commands to the app, tick it forward and read back
 * toasts, component fields, scenes and state. Because the app's data folder outlives an app
 * process, starting a second process on it plays the part of a restart.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

// The tests can share one number because each starts on a database of its own, so no code from
// another test is waiting for it.
constexpr const char* kPhone = "13800138000";

// A parent's first sign-in, driven through the real login page against the real API server (development
// mode, its own database), and what follows from the stored session.
class LoginFlowTest : public ::testing::Test {
  protected:
    // The folder name joins process id and test name, so tests running side by side do not share
    // data. Leftovers under the same name are removed first, since a stored session would skip the
    // login page. The server's log and databases lie beside "app", not in it, which keeps them out
    // of the later search through the app's files.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-login-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
    }
    void TearDown() override { fs::remove_all(dir); }

    // The database name decides what the server remembers: the same name keeps accounts and
    // tokens, a new one starts without them. The caller owns the server and must keep it alive as
    // long as the app needs it.
    std::unique_ptr<ServerProcess> StartServer(const std::string& db) {
        return std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log", std::vector<std::string>{"--dev", "--db", (dir / db).string()});
    }
    static std::vector<std::string> Env(const ServerProcess& server) {
        return {"TERVANE_CONTENT_URL=" + server.url(), "TERVANE_API_URL=" + server.url() + "/app"};
    }

    // Ticks until a toast containing `fragment` was shown; all toasts seen, joined, when none was.
    static std::string WaitForToast(AppProcess& app, const std::string& fragment, double seconds = 8) {
        std::string seen, found;
        // The predicate runs again after ticking, so `seen` gathers the toasts of every poll. If
        // several match in one answer, the last is kept.
        app.TickUntil(
            [&] {
                Json answer = app.Send({{"cmd", "toasts"}});
                for (const auto& t : answer["toasts"]) {
                    std::string text = t.get<std::string>();
                    if (text.find(fragment) != std::string::npos) found = text;
                    seen += text + " | ";
                }
                return !found.empty();
            },
            seconds);
        // The whole toast is returned, not just the fragment, so callers can compare the full
        // text. The "none of: " prefix makes such a comparison fail and puts the toasts that did
        // appear in the failure message.
        return found.empty() ? "none of: " + seen : found;
    }
    static bool Active(AppProcess& app, const std::string& component, const std::string& field) {
        // A missing entry reads as null, which does not equal true, so the result is then false.
        return app.Send({{"cmd", "get"}, {"component", component}, {"field", field}})["value"]["active"] ==
               true;
    }
    static Json Click(AppProcess& app, const std::string& path) {
        Json answer = app.Send({{"cmd", "click"}, {"path", path}});
        // Two frames let the click take effect before the next command. The answer returned is the
        // click's own, with "ok" false when the button is disabled.
        app.Send({{"cmd", "tick"}, {"frames", 2}});
        return answer;
    }
    void Shot(AppProcess& app, const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            app.Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
    // The newest development SMS to `phone`, or "".
    static std::string DevCode(const ServerProcess& server, const std::string& phone) {
        httplib::Client client("127.0.0.1", server.port());
        auto res = client.Get("/dev/sms?phone=" + phone);
        // No connection and an error status both read as "no code yet", so a polling caller simply
        // tries again.
        if (!res || res->status != 200) return {};
        return Json::parse(res->body).value("code", "");
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    fs::path dir;
};

TEST_F(LoginFlowTest, ACodeLoginOpensTheHomePageAndTheSessionOutlivesARestart) {
    auto server = StartServer("api.db");
    ASSERT_TRUE(server->running());
    // Declared outside the block because the log search needs it after the app has exited.
    std::string code;
    {
        AppProcess app(dir / "app", Env(*server));
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        EXPECT_TRUE(Active(app, "LoginControl", "Statement")) << "the first-use notice shows on first start";
        Shot(app, "login-notice");
        ASSERT_EQ(Click(app, "Canvas/LoginStatement/ButtonYes")["ok"], true);
        EXPECT_FALSE(Active(app, "LoginControl", "Statement"));

        // The agreement toggle starts off: a login is refused before anything is sent.
        ASSERT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin")["ok"], true);
        EXPECT_EQ(WaitForToast(app, "请阅读并同意"), "请阅读并同意《用户协议》和《隐私政策》");

        ASSERT_EQ(app.Send({{"cmd", "type"},
                            {"path", "Canvas/LoginRegister/ValidatePanel/Phone"},
                            {"text", kPhone}})["ok"],
                  true);
        ASSERT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonCode")["ok"], true);
        // The predicate stores the code as it polls. The database is new, so the first code found
        // must be the one just asked for; no earlier code has to be ruled out.
        app.TickUntil([&] { return !(code = DevCode(*server, kPhone)).empty(); }, 10);
        // This also catches a timeout, which leaves the code empty with size 0.
        ASSERT_EQ(code.size(), 6u);
        // The countdown runs on the button once the server accepted the request.
        EXPECT_TRUE(app.TickUntil([&] {
            std::string label = app.Send(
                {{"cmd", "text"}, {"path", "Canvas/LoginRegister/ValidatePanel/ButtonCode/Label"}})["text"];
            // The label can start with a multi-byte character, whose bytes may be negative as
            // plain char; the cast keeps the isdigit call defined.
            return !label.empty() && std::isdigit(static_cast<unsigned char>(label[0]));
        }));
        EXPECT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonCode")["ok"], false)
            << "the code button is disabled while it counts down";

        // A wrong code: the server's message in the request layer's toast; the page stays.
        app.Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
        // The guess must differ from the real code: 482913 is answered with 000000, and only a
        // real 000000 switches it to 111111.
        std::string wrong = code == "000000" ? "111111" : "000000";
        app.Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", wrong}});
        ASSERT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin")["ok"], true);
        std::string toast = WaitForToast(app, "Code:");
        // Matching at position 0 also rejects the "none of: " text of a wait that ran out.
        EXPECT_EQ(toast.rfind("Code:", 0), 0u) << toast;
        EXPECT_NE(toast.find(",Msg:"), std::string::npos) << toast;
        EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "LoginRegister");

        // Replaces the wrong code still standing in the field.
        app.Send({{"cmd", "type"},
                  {"path", "Canvas/LoginRegister/ValidatePanel/Code"},
                  {"text", code},
                  {"replace", true}});
        ASSERT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin")["ok"], true);
        // A quick second tap finds the button waiting for the answer: one request, which spends the code.
        EXPECT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin")["ok"], false);
        ASSERT_TRUE(app.WaitForScene("HomePage"));
        // The wrong code's refusal was read by the wait above and must not turn up here again; a
        // "Code:" toast now would mean another refused request.
        const Json toasts = app.Send({{"cmd", "toasts"}})["toasts"];
        for (const auto& t : toasts)
            EXPECT_EQ(t.get<std::string>().find("Code:"), std::string::npos)
                << "a second login was refused: " << t;
        EXPECT_EQ(app.Send({{"cmd", "text"}, {"path", "Canvas/Pages/HomeUser/Profile/TextNickName"}})["text"],
                  kPhone);
        Json state = app.Send({{"cmd", "state"}})["state"];
        EXPECT_EQ(state["IsLogin"], true) << state.dump();
        app.Send({{"cmd", "quit"}});
        // Waiting for the exit ends the first process before its files are read and its folder is
        // reused.
        EXPECT_EQ(app.Wait(), 0);
    }
    // Secrets stay out of the app's log.
    for (const auto& e : fs::recursive_directory_iterator(dir / "app"))
        if (e.is_regular_file() && e.path().string().find("log") != std::string::npos) {
            EXPECT_EQ(ReadFile(e.path()).find(code), std::string::npos) << e.path();
        }

    AppProcess app(dir / "app", Env(*server));
    ASSERT_TRUE(app.WaitForScene("HomePage")) << "a stored session opens the home page directly";
    EXPECT_EQ(app.Send({{"cmd", "text"}, {"path", "Canvas/Pages/HomeUser/Profile/TextNickName"}})["text"],
              kPhone);
}

TEST_F(LoginFlowTest, ASessionTheServerNoLongerKnowsLeadsBackToTheLoginPage) {
    {
        // The app is declared after the server, so it is destroyed first and never outlives it
        // here.
        auto server = StartServer("first.db");
        AppProcess app(dir / "app", Env(*server));
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        Click(app, "Canvas/LoginStatement/ButtonYes");
        app.Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Phone"}, {"text", kPhone}});
        Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonCode");
        std::string code;
        app.TickUntil([&] { return !(code = DevCode(*server, kPhone)).empty(); }, 10);
        ASSERT_FALSE(code.empty());
        app.Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
        app.Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", code}});
        Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonLogin");
        ASSERT_TRUE(app.WaitForScene("HomePage"));
        app.Send({{"cmd", "quit"}});
        app.Wait();
    }
    // Another database: the stored token means nothing there, as after a server-side expiry.
    auto server = StartServer("second.db");
    AppProcess app(dir / "app", Env(*server));
    // The home page opens from the stored session alone; the unknown token is noticed once a call
    // needs it.
    ASSERT_TRUE(app.WaitForScene("HomePage"));
    // The first choice is an authorised call.
    ASSERT_EQ(Click(app, "Canvas/FirstChoice/Body/ButtonDontKnow")["ok"], true);
    // The refusal comes back over the network, so the notice is polled for rather than expected
    // right after the click.
    ASSERT_TRUE(app.TickUntil([&] { return Active(app, "HotUpdateCanvas", "LoginExpired"); }, 10))
        << "code -1 opens the login-expired notice";
    Shot(app, "login-expired");
    ASSERT_EQ(Click(app, "HotUpdateCanvas/LoginExpired/Ok")["ok"], true);
    EXPECT_TRUE(app.WaitForScene("LoginRegister"));
    EXPECT_EQ(app.Send({{"cmd", "state"}})["state"]["IsLogin"], false);
    EXPECT_FALSE(Active(app, "LoginControl", "Statement")) << "the accepted notice stays accepted";
}

TEST_F(LoginFlowTest, WithTheApiServerGoneARequestShowsTheConnectionError) {
    auto server = StartServer("api.db");
    AppProcess app(dir / "app", Env(*server));
    ASSERT_TRUE(app.WaitForScene("LoginRegister"));
    // Stopped only after the login page is open, because the page's content comes from this same
    // server; stopping earlier would test a failed download instead.
    server->Stop();
    Click(app, "Canvas/LoginStatement/ButtonYes");
    app.Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Phone"}, {"text", kPhone}});
    ASSERT_EQ(Click(app, "Canvas/LoginRegister/ValidatePanel/ButtonCode")["ok"], true);
    // The wait looks for the opening words, while the comparison pins the full message including
    // the trailing ":0".
    EXPECT_EQ(WaitForToast(app, "请求无法连接"), "请求无法连接或无法建立安全通道:0");
}

}  // namespace
