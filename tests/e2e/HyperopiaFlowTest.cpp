// The hyperopia test driven like a person would: opened from the home page through the update driver,
// configured, run in automatic and then manual mode, closed, and found again in the stored history and the
// history list. Screenshots of the configuration, the drill with an E, a C and a picture optotype, and the
// history list go to TERVANE_SCREENSHOT_DIR when it is set.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;

namespace {

// The side of the optotype picture as drawn: the extent of dark pixels between the number line and the
// mode button, in screen pixels. Grid optotypes fill their square, so this is the picture's side.
struct Extent {
    int width = 0, height = 0;
};

Extent DarkExtent(const std::filesystem::path& file, int top, int bottom) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return {};
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int minX = s->w, maxX = -1, minY = s->h, maxY = -1;
    for (int y = top; y < bottom && y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if (row[4 * x] < 128 && row[4 * x + 1] < 128 && row[4 * x + 2] < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    SDL_FreeSurface(s);
    return maxX < 0 ? Extent{} : Extent{maxX - minX + 1, maxY - minY + 1};
}

class HyperopiaFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("tervane-hyperopia-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR");
        shots = keep ? std::filesystem::path(keep) : dir / "shots";
        std::filesystem::create_directories(shots);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Shot(AppProcess& app, const std::string& name) {
        app.Send({{"cmd", "tick"}, {"frames", 1}});
        auto file = shots / (name + ".png");
        auto answer = app.Send({{"cmd", "screenshot"}, {"file", file.string()}});
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        // The canvas is 750 units wide and fits the screen's width on a phone-shaped screen.
        scale = answer.value("width", 750) / 750.0;
        return file;
    }
    static std::string Text(AppProcess& app, const std::string& path) {
        auto answer = app.Send({{"cmd", "text"}, {"path", path}});
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        return answer.value("text", "");
    }
    static void Click(AppProcess& app, const std::string& path) {
        auto answer = app.Send({{"cmd", "click"}, {"path", path}});
        ASSERT_EQ(answer["ok"], true) << answer.dump();
    }
    // Chart kind, distance, first and last level (indices in the acuity table), then "开始测试".
    static void Configure(AppProcess& app, int kind, int distance, int first, int last) {
        const std::string panel = "Canvas/ConfigPanel/";
        for (auto [name, index] : {std::pair<const char*, int>{"VersionDropdown", kind},
                                   {"DistanceDropdown", distance},
                                   {"StartPlanDropdown", first},
                                   {"EndPlanDropdown", 12 - last}}) {
            auto answer = app.Send({{"cmd", "select"}, {"path", panel + name}, {"index", index}});
            ASSERT_EQ(answer["ok"], true) << answer.dump();
        }
        Click(app, panel + "But_Affirm");
    }
    static Json History(AppProcess& app) {
        auto prefs = app.Send({{"cmd", "prefs"}})["prefs"];
        if (!prefs.contains("QH_HistoryData")) return Json::array();
        return Json::parse(prefs["QH_HistoryData"].get<std::string>())["Datas"];
    }
    std::filesystem::path dir, shots;
    double scale = 1;
};

TEST_F(HyperopiaFlowTest, ADrillFromTheHomePageLandsInTheHistoryAndASecondGoesInFront) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    AppProcess app(dir, {"TERVANE_CONTENT_URL=" + server.url()});
    ASSERT_TRUE(app.Started());
    homesteps::SkipFirstChoice(app);
    auto session = R"({"Uid":"u-7","Token":"token-hyperopia","Phone":"13800138000"})";
    ASSERT_EQ(app.Send({{"cmd", "setpref"}, {"key", "MyUserInfoGameStatic"}, {"value", session}})["ok"],
              true);
    ASSERT_TRUE(app.WaitForScene("HomePage", 60));
    homesteps::StartOther(app, "OpenHyperopiaTest");
    ASSERT_TRUE(app.WaitForScene("HyperopiaTest", 60));
    EXPECT_FALSE(app.Send({{"cmd", "text"}, {"path", "Canvas/ConfigPanel/Text_Tip"}})["active"].get<bool>());
    Shot(app, "hyperopia-config");

    // Children's pictures at two metres, from "0.1（4.0）" to "0.2（4.3）".
    Configure(app, 1, 1, 0, 3);
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/Title"), "请保持一米距离");
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/ButtonSelf/Text_Self"), "自动");
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/Text_Tip"), "");
    // Five seconds a picture: the first automatic step comes just after them.
    app.Send({{"cmd", "tick"}, {"seconds", 4.9}});
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/Text_Tip"), "");
    app.Send({{"cmd", "tick"}, {"seconds", 0.2}});
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/Text_Tip"), "图片序号：2       目前视力：0.1（4.0）");
    Shot(app, "hyperopia-drill-picture");

    // Manual: a right answer on the second picture of "0.1（4.0）" leaves it; a wrong one on "0.12（4.1）".
    Click(app, "Canvas/DrillPanel/ButtonSelf");
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/ButtonSelf/Text_Self"), "手动");
    Click(app, "Canvas/DrillPanel/But_True");
    EXPECT_EQ(Text(app, "Canvas/DrillPanel/Text_Tip"), "图片序号：1       目前视力：0.12（4.1）");
    Click(app, "Canvas/DrillPanel/But_False");
    app.Send({{"cmd", "log"}});
    Click(app, "Canvas/DrillPanel/ButtonClose");
    bool logged = false;
    const Json log = app.Send({{"cmd", "log"}});
    for (auto& line : log["lines"])
        logged = logged || line["text"].get<std::string>().rfind("远视量化{\"Datas\":[", 0) == 0;
    EXPECT_TRUE(logged);

    Json first = History(app);
    ASSERT_EQ(first.size(), 2u) << first.dump();
    EXPECT_EQ(first[0]["VersionDropdown"], "儿童图形表");
    EXPECT_EQ(first[0]["DistanceDropdown"], "二米（中）");
    EXPECT_EQ(first[0]["PlanDropdown"], "0.1（4.0）");
    EXPECT_EQ(first[0]["TextureCount"], 1);
    EXPECT_EQ(first[0]["TrueCount"], 1);
    EXPECT_EQ(first[0]["FalseCount"], 0);
    EXPECT_EQ(first[1]["PlanDropdown"], "0.12（4.1）");
    EXPECT_EQ(first[1]["TextureCount"], 1);
    EXPECT_EQ(first[1]["FalseCount"], 1);

    Click(app, "Canvas/ConfigPanel/ButtonHistory");
    const std::string rows = "Canvas/HistoryPanel/Scroll/Content/";
    EXPECT_FALSE(app.Send({{"cmd", "text"}, {"path", "Canvas/HistoryPanel/Image_NoData/Label"}})["active"]
                     .get<bool>());
    EXPECT_EQ(Text(app, rows + "Row1/Cell0"), "1");
    EXPECT_EQ(Text(app, rows + "Row1/Cell3"), "0.1（4.0）");
    EXPECT_EQ(Text(app, rows + "Row1/Cell7"), "1");
    EXPECT_EQ(Text(app, rows + "Row2/Cell3"), "0.12（4.1）");
    EXPECT_EQ(Text(app, rows + "Row2/Cell8"), "1");
    Click(app, "Canvas/HistoryPanel/ButtonClose");

    // A second run: tumbling E at three metres on "0.1（4.0）", the picture the whole canvas wide.
    Configure(app, 0, 2, 0, 0);
    auto shot = Shot(app, "hyperopia-drill-e");
    auto e = DarkExtent(shot, static_cast<int>(230 * scale), static_cast<int>(1200 * scale));
    EXPECT_NEAR(e.width, 750 * scale, 1.0);
    EXPECT_NEAR(e.height, 750 * scale, 1.0);
    Click(app, "Canvas/DrillPanel/ButtonClose");
    // And a Landolt C at two metres on "0.2（4.3）": 250 units.
    Configure(app, 4, 1, 3, 3);
    Click(app, "Canvas/DrillPanel/ButtonSelf");
    Click(app, "Canvas/DrillPanel/But_Down");
    Shot(app, "hyperopia-drill-c");
    Click(app, "Canvas/DrillPanel/ButtonClose");

    Json second = History(app);
    ASSERT_EQ(second.size(), 4u) << second.dump();
    EXPECT_EQ(second[0]["VersionDropdown"], "C字表");
    EXPECT_EQ(second[0]["PlanDropdown"], "0.2（4.3）");
    EXPECT_EQ(second[1]["VersionDropdown"], "E字表");
    EXPECT_EQ(second[1]["DistanceDropdown"], "三米（大）");
    EXPECT_EQ(second[2], first[0]);
    EXPECT_EQ(second[3], first[1]);
    Click(app, "Canvas/ConfigPanel/ButtonHistory");
    EXPECT_EQ(Text(app, rows + "Row1/Cell1"), "C字表");
    EXPECT_EQ(Text(app, rows + "Row3/Cell1"), "儿童图形表");
    EXPECT_EQ(Text(app, rows + "Row4/Cell0"), "4");
    Shot(app, "hyperopia-history");

    // Back to the home page through the update driver.
    Click(app, "Canvas/HistoryPanel/ButtonClose");
    Click(app, "Canvas/ConfigPanel/ButtonQuitTrain");
    EXPECT_TRUE(app.WaitForScene("HomePage", 60));
    app.Send({{"cmd", "quit"}});
    EXPECT_EQ(app.Wait(), 0);
}

}  // namespace
