#include <gtest/gtest.h>

#include "LoopbackHttpServer.h"
#include "e2e/AppProcess.h"

using platform::Json;

namespace {

// Opens each panel of the progress screen as the update driver and the HTTP layer would, and keeps a
// screenshot of each (in TERVANE_SCREENSHOT_DIR when set, so a person can look at them).
class ProgressScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tervane-progress-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR");
        shots = keep ? std::filesystem::path(keep) : dir / "shots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Json Call(AppProcess& app, const std::string& method, Json args = Json::array()) {
        return app.Send(
            {{"cmd", "call"}, {"component", "HotUpdateCanvas"}, {"method", method}, {"args", args}});
    }
    void Shot(AppProcess& app, const std::string& name) {
        app.Send({{"cmd", "tick"}, {"frames", 1}});
        auto file = shots / (name + ".png");
        auto answer = app.Send({{"cmd", "screenshot"}, {"file", file.string()}});
        ASSERT_EQ(answer["ok"], true) << answer.dump();
        EXPECT_GT(std::filesystem::file_size(file), 1000u);
    }
    bool Active(AppProcess& app, const std::string& field) {
        return app.Send(
                   {{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", field}})["value"]["active"] ==
               true;
    }

    std::filesystem::path dir, shots;
};

TEST_F(ProgressScreenTest, EveryPanelOpensThroughItsOperations) {
    // A content server that takes every request and never answers, so the boot's own update stays in
    // progress (its time-out is a minute) while the test drives the progress screen itself.
    ::test::LoopbackHttpServer server;
    server.Hold(".*");
    AppProcess app(dir, {"TERVANE_CONTENT_URL=" + server.Url()});
    ASSERT_TRUE(app.Started());
    app.Send({{"cmd", "tick"}, {"seconds", 2}});
    EXPECT_FALSE(Active(app, "HotUpdateMessage")) << "the boot's update is still waiting for the server";

    ASSERT_EQ(Call(app, "InitLoadSceneAsync")["ok"], true);
    Call(app, "SetSliderVersion", {"课程：飞机大战  版本：1.0.3"});
    Call(app, "SetSliderProgress", {"正在下载第3/10个文件，总进度1.50MB/5.00MB"});
    Call(app, "SetSliderProgressValue", {0.3});
    EXPECT_TRUE(Active(app, "LoadSceneAsync"));
    EXPECT_EQ(app.Send({{"cmd", "get"},
                        {"component", "HotUpdateCanvas"},
                        {"field", "SliderProgress"}})["value"]["value"],
              0.3f);
    Shot(app, "loading");

    Call(app, "Show", {"无法获取服务器资源", "无法连接到服务器，请检查网络后重试。", "重新加载", "退出软件"});
    EXPECT_TRUE(Active(app, "HotUpdateMessage"));
    Shot(app, "failure-dialog");
    // The dialog blocks what lies under it; its first button closes it (and, with no update driver yet,
    // goes nowhere).
    EXPECT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/LoadSceneAsync/ButtonSetting"}})["ok"],
              false);
    ASSERT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/HotUpdateMessage/Ok"}})["ok"], true);
    EXPECT_FALSE(Active(app, "HotUpdateMessage"));
    Call(app, "CloseLoadSceneAsync");

    ASSERT_EQ(Call(app, "OpenLoginExpired")["ok"], true);
    EXPECT_TRUE(Active(app, "LoginExpired"));
    Shot(app, "login-expired");
    ASSERT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/LoginExpired/Ok"}})["ok"], true);
    EXPECT_FALSE(Active(app, "LoginExpired"));

    ASSERT_EQ(app.Send({{"cmd", "key"}, {"key", "back"}})["ok"], true);
    EXPECT_TRUE(Active(app, "QuitApp"));
    Shot(app, "quit-panel");
    ASSERT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/QuitApp/Cancel"}})["ok"], true);
    EXPECT_FALSE(Active(app, "QuitApp"));

    ASSERT_EQ(Call(app, "InitSystemSetting")["ok"], true);
    EXPECT_TRUE(Active(app, "SystemSettings"));
    Shot(app, "settings");

    // Back closes the settings panel first; the next press asks whether to quit.
    ASSERT_EQ(app.Send({{"cmd", "key"}, {"key", "back"}})["ok"], true);
    EXPECT_FALSE(Active(app, "SystemSettings"));
    EXPECT_FALSE(Active(app, "QuitApp"));
    ASSERT_EQ(app.Send({{"cmd", "key"}, {"key", "back"}})["ok"], true);
    ASSERT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/QuitApp/Quit"}})["ok"], true);
    EXPECT_EQ(app.Wait(), 0) << "the quit button ends the app";
}

}  // namespace
