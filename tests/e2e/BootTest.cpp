/*
 * Drives the real app headless over JSON commands and checks what it shows on a first start and
 * after a restart with a stored session. Each test has its own data directory, the one thing two
 * app processes in a test share. The tests move the app's clock with tick commands and then read
 * back scene, state and preferences, so every expectation depends on the ticks sent before it.
 */
#include <gtest/gtest.h>

#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"

using platform::Json;

namespace {

class BootTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id plus test name keeps runs in parallel from sharing a directory.
        dir = std::filesystem::temp_directory_path() /
              ("tervane-e2e-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers under a reused process id could hold a session, and the start would no longer
        // be a first one.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // A content server address where nothing answers, so no scene is ever downloaded here.
    static std::vector<std::string> Offline() {
        ServerProcess nothing;
        nothing.Stop();
        return {"TERVANE_CONTENT_URL=" + nothing.url()};
    }
    std::filesystem::path dir;
};

TEST_F(BootTest, SplashWaitsFadesAndChoosesTheLoginPageOnFirstStart) {
    AppProcess app(dir, Offline());
    ASSERT_TRUE(app.Started());
    EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");
    // Queries the app at each call, so the result reflects the ticks sent so far.
    auto splash = [&] {
        return app.Send({{"cmd", "get"}, {"component", "InitScene"}, {"field", "splashPanel"}});
    };
    EXPECT_EQ(splash()["value"]["active"], true);
    EXPECT_EQ(splash()["value"]["alpha"], 0);

    // App time is cumulative: at 1 s the panel is nearly opaque, and 0.6 s later, at 1.6 s, it
    // must be gone.
    app.Send({{"cmd", "tick"}, {"seconds", 1}});
    auto fading = splash()["value"];
    EXPECT_EQ(fading["active"], true);
    EXPECT_GT(fading["alpha"].get<double>(), 0.9);
    app.Send({{"cmd", "tick"}, {"seconds", 0.6}});
    EXPECT_EQ(splash()["value"]["active"], false);

    auto state = app.Send({{"cmd", "state"}})["state"];
    EXPECT_EQ(state["MainPackageName"], "LoginRegister");
    EXPECT_EQ(state["IsLogin"], false);
    EXPECT_EQ(state["UpdateMode"], 2);
    EXPECT_EQ(state["User_token"], "absent");
    // The content server is out of reach: the app stays on the first scene.
    EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");
    EXPECT_EQ(app.Send({{"cmd", "bogus"}})["ok"], false);
    // Send also reports ok as false when no answer comes, so this reply shows the app outlived the
    // unknown command.
    EXPECT_EQ(app.Send({{"cmd", "quit"}})["ok"], true);
    EXPECT_EQ(app.Wait(), 0);
}

TEST_F(BootTest, AStoredSessionIsProtectedSurvivesARestartAndLeadsToTheHomePage) {
    {
        AppProcess app(dir, Offline());
        ASSERT_TRUE(app.Started());
        // A session stored by an older version, in plain form.
        auto plain = R"({"Uid":"u-9","Token":"secret-token-123","Phone":"13800138000"})";
        // Set before the first tick, so the session is in place when the splash ends and the start
        // page is chosen.
        ASSERT_EQ(app.Send({{"cmd", "setpref"}, {"key", "MyUserInfoGameStatic"}, {"value", plain}})["ok"],
                  true);
        app.Send({{"cmd", "tick"}, {"seconds", 2}});
        EXPECT_EQ(app.Send({{"cmd", "state"}})["state"]["MainPackageName"], "HomePage");
        auto stored = app.Send({{"cmd", "prefs"}})["prefs"]["MyUserInfoGameStatic"].get<std::string>();
        EXPECT_EQ(stored.find("secret-token-123"), std::string::npos) << "re-stored in protected form";
        app.Send({{"cmd", "quit"}});
        EXPECT_EQ(app.Wait(), 0);
    }
    // Nothing is set this time: phone and token can only come from what the first process left in
    // the directory.
    AppProcess app(dir, Offline());
    app.Send({{"cmd", "tick"}, {"seconds", 2}});
    auto state = app.Send({{"cmd", "state"}})["state"];
    EXPECT_EQ(state["MainPackageName"], "HomePage");
    EXPECT_EQ(state["IsLogin"], true);
    EXPECT_EQ(state["User_phone"], "13800138000");
    EXPECT_EQ(state["User_token"], "present");
    EXPECT_TRUE(std::filesystem::exists(dir / "config" / "session.key"));
    // Masks out the owner's bits: 0600 gives none and passes, 0640 leaves group read and fails.
    EXPECT_EQ(std::filesystem::status(dir / "config" / "session.key").permissions() &
                  (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
    auto lines = app.Send({{"cmd", "log"}})["lines"];
    for (auto& line : lines)
        EXPECT_EQ(line["text"].get<std::string>().find("secret-token-123"), std::string::npos);
}

}  // namespace
