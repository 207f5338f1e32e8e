#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kPhone = "13800138001";
constexpr float kPlaneY = -6;

// A child's game of Plane Wars in the real app against the real API and content servers: signed in, the
// game comes from its package through the update driver, is steered with a held finger, shoots an enemy
// down, is hit, plays again without the start panel and goes home.
class PlaneWarsFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-planewars-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        server = std::make_unique<ServerProcess>(
            fs::path(), dir / "server.log",
            std::vector<std::string>{"--dev", "--db", (dir / "api.db").string()});
    }
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }

    void Start() {
        app = std::make_unique<AppProcess>(
            dir / "app", std::vector<std::string>{"TERVANE_CONTENT_URL=" + server->url(),
                                                  "TERVANE_API_URL=" + server->url() + "/app"});
        ASSERT_TRUE(app->Started());
        homesteps::SkipFirstChoice(*app);
    }
    Json Send(const Json& c) { return app->Send(c); }
    Json Click(const std::string& path) {
        Json answer = Send({{"cmd", "click"}, {"path", path}});
        Send({{"cmd", "tick"}, {"frames", 2}});
        return answer;
    }
    Json Get(const std::string& field) {
        return Send({{"cmd", "get"}, {"component", "PlaneWars_GameManager"}, {"field", field}})["value"];
    }
    bool Shown(const std::string& field) { return Get(field)["active"] == true; }
    std::string Text(const std::string& path) { return Send({{"cmd", "text"}, {"path", path}})["text"]; }
    void Shot(const std::string& name) {
        if (const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR")) {
            fs::create_directories(keep);
            Send({{"cmd", "screenshot"}, {"file", (fs::path(keep) / (name + ".png")).string()}});
        }
    }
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
        app->TickUntil([&] { return !(code = DevCode()).empty(); }, 10);
        ASSERT_FALSE(code.empty());
        Send({{"cmd", "toggle"}, {"path", "Canvas/LoginRegister/ToggleProtocolPolicy"}, {"on", true}});
        Send({{"cmd", "type"}, {"path", "Canvas/LoginRegister/ValidatePanel/Code"}, {"text", code}});
        Click("Canvas/LoginRegister/ValidatePanel/ButtonLogin");
        ASSERT_TRUE(app->WaitForScene("HomePage"));
    }

    // The x of the active enemy of `pools` that is lowest inside the field, if any.
    std::optional<float> Target(std::initializer_list<const char*> pools) {
        std::optional<float> x;
        float lowest = 1e9f;
        for (const char* pool : pools)
            for (const auto& e : Get(pool)) {
                if (e["active"] != true) continue;
                float ex = e["position"][0], ey = e["position"][1];
                if (ey < 7.5f && ey > kPlaneY + 1 && ey < lowest) {
                    lowest = ey;
                    x = ex;
                }
            }
        return x;
    }
    // Keeps the finger under the lowest enemy of `pools` until `done`, for at most `seconds` of game time.
    bool Follow(std::initializer_list<const char*> pools, const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (done()) return true;
            if (auto x = Target(pools)) Send({{"cmd", "move"}, {"world", {*x, kPlaneY}}});
            Send({{"cmd", "tick"}, {"seconds", 0.1}});
        }
        return done();
    }
    // Keeps the finger where the fewest enemies and enemy bullets are coming down until `done`.
    bool Evade(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < seconds * 10; ++i) {
            if (done()) return true;
            std::vector<float> threats;
            for (const char* pool :
                 {"Enemy1List", "Enemy2List", "Enemy3List", "Boss1List", "Boss2List", "BulletList"})
                for (const auto& o : Get(pool)) {
                    if (o["active"] != true || !o.contains("position")) continue;
                    if (o["path"].get<std::string>().find("PlayerBullet") != std::string::npos) continue;
                    float y = o["position"][1];
                    if (y > kPlaneY - 1 && y < kPlaneY + 9) threats.push_back(o["position"][0]);
                }
            float best = 0, room = -1;
            for (float x = -3.2f; x <= 3.21f; x += 0.4f) {
                float nearest = 1e9f;
                for (float t : threats)
                    nearest = std::min(nearest, std::fabs(t - x));
                if (nearest > room) room = nearest, best = x;
            }
            Send({{"cmd", "move"}, {"world", {best, kPlaneY}}});
            Send({{"cmd", "tick"}, {"seconds", 0.1}});
        }
        return done();
    }
    // The boss screenshot, once, when a boss is in the field.
    void ShotWithBoss() {
        if (bossShot || ActiveIn("Boss1List") == 0) return;
        Shot("planewars-boss");
        bossShot = true;
    }
    int Score() { return Get("Score").get<int>(); }
    bool Playing() { return Get("IsStartGame") == true; }
    size_t ActiveIn(const char* pool) {
        size_t n = 0;
        for (const auto& e : Get(pool))
            n += e["active"] == true;
        return n;
    }

    fs::path dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
    bool bossShot = false;
};

TEST_F(PlaneWarsFlowTest, PlayShootGetHitPlayAgainAndGoHome) {
    ASSERT_TRUE(server->running());
    Start();
    LogIn();

    ASSERT_EQ(homesteps::StartTraining(*app, "飞机大战")["ok"], true);
    ASSERT_TRUE(app->WaitForScene("PlaneWars", 60));
    EXPECT_TRUE(Shown("Panel_Main")) << "the first entry shows the start panel";
    EXPECT_FALSE(Playing());
    Shot("planewars-start");

    ASSERT_EQ(Click("Canvas/Panel_Main/ButtonEasy")["ok"], true);
    EXPECT_TRUE(Playing());
    EXPECT_FALSE(Shown("Panel_Main"));
    EXPECT_EQ(Send({{"cmd", "prefs"}})["prefs"]["PlaneWarsDifficultyDropdown"], 0);

    // Steering: the plane follows the held finger sideways.
    ASSERT_EQ(Send({{"cmd", "press"}, {"world", {-2.0, kPlaneY}}})["ok"], true);
    Send({{"cmd", "tick"}, {"seconds", 1}});

    // Under the enemies, the volleys shoot one down and the score rises.
    ASSERT_TRUE(Follow(
        {"Enemy1List", "Enemy2List", "Enemy3List"}, [&] { return Score() > 0; }, 30));
    EXPECT_EQ(Text("Canvas/Panel_Game/TextScore"), std::to_string(Score()));
    EXPECT_GE(ActiveIn("BoomList"), 1u);
    Send({{"cmd", "tick"}, {"frames", 15}});  // the burst a quarter second in
    Shot("planewars-explosion");

    // Away from the enemies until the first boss comes on its timer (15 s after the scene started), then
    // under the boss, whose bullets find the plane: the game is over.
    Evade([&] { return ActiveIn("Boss1List") > 0 || !Playing(); }, 30);
    if (Playing()) {
        Send({{"cmd", "tick"}, {"seconds", 1.0}});
        ShotWithBoss();
    }
    ASSERT_TRUE(Follow(
        {"Boss1List", "Enemy2List", "Enemy3List"}, [&] { return !Playing(); }, 90));
    Send({{"cmd", "release"}});
    EXPECT_TRUE(Shown("Panel_End"));
    int score = Score();
    EXPECT_GT(score, 0);
    EXPECT_EQ(Text("Canvas/Panel_End/TextOverScore"), "本场得分：" + std::to_string(score));
    EXPECT_EQ(Text("Canvas/Panel_End/TextOverBest"), "历史最佳：" + std::to_string(score));
    EXPECT_EQ(Send({{"cmd", "prefs"}})["prefs"]["PlaneWarsOverBest"], score);
    Send({{"cmd", "tick"}, {"frames", 6}});
    Shot("planewars-end");

    // "再来一局": the scene again straight from its package, the start panel skipped, the same difficulty.
    ASSERT_EQ(Click("Canvas/Panel_End/ButtonAgain")["ok"], true);
    ASSERT_TRUE(app->TickUntil([&] { return Playing() && Score() == 0 && !Shown("Panel_End"); }, 20));
    EXPECT_FALSE(Shown("Panel_Main"));
    EXPECT_EQ(Send({{"cmd", "scene"}})["active"], "PlaneWars");

    // Again until the plane is hit, and the end panel leads home.
    Send({{"cmd", "press"}, {"world", {0.0, kPlaneY}}});
    Evade([&] { return ActiveIn("Boss1List") > 0 || !Playing(); }, 30);
    if (Playing()) {
        Send({{"cmd", "tick"}, {"seconds", 1.0}});
        ShotWithBoss();
    }
    ASSERT_TRUE(Follow(
        {"Boss1List", "Enemy2List", "Enemy3List"}, [&] { return !Playing(); }, 90));
    Send({{"cmd", "release"}});
    Send({{"cmd", "tick"}, {"frames", 2}});
    EXPECT_TRUE(Shown("Panel_End"));
    ASSERT_EQ(Click("Canvas/Panel_End/ButtonHome")["ok"], true);
    EXPECT_TRUE(app->WaitForScene("HomePage", 60));
}

}  // namespace
