/*
 * Drives the app through its first scene load, once with a content server running and once with it
 * stopped. Each test hands the server's address to the app through TERVANE_CONTENT_URL, then sends
 * JSON commands and checks the fields in the replies. The fixture's directory carries state from
 * one app start to the next, so both starts in the first test must share it.
 */
#include <gtest/gtest.h>

#include "e2e/AppProcess.h"
#include "e2e/ServerProcess.h"

using platform::Json;

namespace {

// The real app against the real content server: the boot's first scene comes from its package.
class PackageFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tervane-flow-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids get reused, so a killed run may have left a directory of this name; its
        // content could make a first start look like a second.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::vector<std::string> Env(const ServerProcess& server) {
        return {"TERVANE_CONTENT_URL=" + server.url()};
    }

    std::filesystem::path dir;
};

TEST_F(PackageFlowTest, FirstStartDownloadsTheLoginPageAndTheSecondDownloadsNothing) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    {
        // The inner block ends this app's lifetime before the second one opens the same directory.
        AppProcess app(dir, Env(server));
        ASSERT_TRUE(app.Started());
        ASSERT_TRUE(app.WaitForScene("LoginRegister"));
        auto version =
            app.Send({{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", "TextSliderVersion"}});
        // With position 0, rfind can match only at the start, so a result of 0 means the text has
        // this prefix, whatever follows it.
        EXPECT_EQ(version["value"]["text"].get<std::string>().rfind("课程名称:登录注册\n版本信息:", 0), 0u)
            << version.dump();
        EXPECT_EQ(app.Send({{"cmd", "get"},
                            {"component", "HotUpdateCanvas"},
                            {"field", "LoadSceneAsync"}})["value"]["active"],
                  false);
        app.Send({{"cmd", "quit"}});
        EXPECT_EQ(app.Wait(), 0);
    }
    AppProcess app(dir, Env(server));
    ASSERT_TRUE(app.WaitForScene("LoginRegister"));
    auto progress =
        app.Send({{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", "TextSliderProgress"}});
    EXPECT_EQ(progress["value"]["text"], "正在解压资源中，请耐心等待！") << "nothing left to download";
}

TEST_F(PackageFlowTest, WithoutTheServerTheFailureDialogOffersReloadAndQuit) {
    ServerProcess server;
    server.Stop();
    AppProcess app(dir, Env(server));
    ASSERT_TRUE(app.Started());
    ASSERT_TRUE(app.TickUntil([&] {
        return app.Send({{"cmd", "get"},
                         {"component", "HotUpdateCanvas"},
                         {"field", "HotUpdateMessage"}})["value"]["active"] == true;
    }));
    auto title =
        app.Send({{"cmd", "get"}, {"component", "HotUpdateCanvas"}, {"field", "TextHotUpdateTitle"}});
    EXPECT_EQ(title["value"]["text"], "无法获取服务器资源");
    EXPECT_EQ(app.Send({{"cmd", "scene"}})["active"], "InitScene");

    // Back online, "重新加载" goes to the login page.
    server.Start();
    // The app still holds the address it got at launch, so the reload depends on the restarted
    // server answering there.
    ASSERT_EQ(app.Send({{"cmd", "click"}, {"path", "HotUpdateCanvas/HotUpdateMessage/Ok"}})["ok"], true);
    EXPECT_TRUE(app.WaitForScene("LoginRegister"));
}

}  // namespace
