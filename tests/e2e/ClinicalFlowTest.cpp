// The clinical aids driven through the real app: the training settings on the user tab, the glasses'
// calibration, and the dichoptic colours a Plane Wars screenshot shows with everything off. Screenshots go
// to TERVANE_SCREENSHOT_DIR when it is set.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r, g, b;
};

// Counts the pixels of a screenshot for which `match` holds.
int CountPixels(const fs::path& file, const std::function<bool(Rgb)>& match) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int n = 0;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            n += match({row[4 * x], row[4 * x + 1], row[4 * x + 2]});
    }
    SDL_FreeSurface(s);
    return n;
}

// Plane Wars' background is a dark grey (every channel under 40); its layers add their colour to it.
bool DarkChannel(int v) {
    return v < 40;
}
// A red layer pixel at `intensity` of full red over the background.
bool RedOnBackground(Rgb p, double intensity) {
    const int added = static_cast<int>(std::lround(intensity * 255));
    return p.r >= added + 5 && p.r <= std::min(255, added + 40) && DarkChannel(p.g) && DarkChannel(p.b) &&
           p.r - p.g >= added - 2;
}
bool FullRed(Rgb p) {
    return p.r == 255 && DarkChannel(p.g) && DarkChannel(p.b);
}
bool FullBlue(Rgb p) {
    return p.b == 255 && DarkChannel(p.r) && DarkChannel(p.g);
}

// The height of the dark pixels between two screen rows: the drill's optotype fills its square.
int DarkHeight(const fs::path& file, int top, int bottom) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    int minY = s->h, maxY = -1;
    for (int y = top; y < bottom && y < s->h; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = 0; x < s->w; ++x)
            if (row[4 * x] < 128 && row[4 * x + 1] < 128 && row[4 * x + 2] < 128) {
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    }
    SDL_FreeSurface(s);
    return maxY < 0 ? 0 : maxY - minY + 1;
}

class ClinicalFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-clinical-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "app");
        const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR");
        shots = keep ? fs::path(keep) : dir / "shots";
        fs::create_directories(shots);
        server = std::make_unique<ServerProcess>();
        ASSERT_TRUE(server->running());
        app = std::make_unique<AppProcess>(dir / "app",
                                           std::vector<std::string>{"TERVANE_CONTENT_URL=" + server->url()});
        ASSERT_TRUE(app->Started());
        homesteps::SkipFirstChoice(*app);
        auto session = R"({"Uid":"u-9","Token":"token-clinical","Phone":"13800138009"})";
        ASSERT_EQ(Send({{"cmd", "setpref"}, {"key", "MyUserInfoGameStatic"}, {"value", session}})["ok"],
                  true);
        ASSERT_TRUE(app->WaitForScene("HomePage", 60));
    }
    void TearDown() override {
        app.reset();
        server.reset();
        fs::remove_all(dir);
    }

    Json Send(const Json& c) { return app->Send(c); }
    void Click(const std::string& path) {
        Json answer = Send({{"cmd", "click"}, {"path", path}});
        ASSERT_EQ(answer["ok"], true) << path << ": " << answer.dump();
        Send({{"cmd", "tick"}, {"frames", 2}});
    }
    std::string Text(const std::string& path) {
        return Send({{"cmd", "text"}, {"path", path}}).value("text", "");
    }
    fs::path Shot(const std::string& name) {
        Send({{"cmd", "tick"}, {"frames", 1}});
        auto file = shots / ("clinical-" + name + ".png");
        EXPECT_EQ(Send({{"cmd", "screenshot"}, {"file", file.string()}})["ok"], true);
        return file;
    }
    Json Clinical() { return Send({{"cmd", "clinical"}})["clinical"]; }
    void OpenSettings() {
        homesteps::ClosePopup(*app);
        Click("Canvas/BottomBar/ToggleUser");
        Click("Canvas/Pages/HomeUser/ButtonClinical");
    }
    // Plane Wars from the training tab, a game started on "简单" and a second for the layers to show.
    fs::path PlaneWarsShot(const std::string& name) {
        EXPECT_EQ(homesteps::StartTraining(*app, "飞机大战")["ok"], true);
        EXPECT_TRUE(app->WaitForScene("PlaneWars", 60));
        Click("Canvas/Panel_Main/ButtonEasy");
        Send({{"cmd", "tick"}, {"seconds", 2.5}});
        return Shot(name);
    }

    // Whether a panel of the home page's clinical component is up.
    bool HomeShown(const std::string& field) {
        return Send({{"cmd", "get"}, {"component", "HomeClinical"}, {"field", field}})["value"]["active"] ==
               true;
    }
    // Home from a game in any state, as its back and home buttons do.
    void LeavePlaneWars() {
        EXPECT_EQ(
            Send({{"cmd", "call"}, {"component", "PlaneWars_GameManager"}, {"method", "BackNative"}})["ok"],
            true);
    }

    fs::path dir, shots;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<AppProcess> app;
};

TEST_F(ClinicalFlowTest, EverythingOffPlaneWarsShowsOnlyPureRedAndBlue) {
    Json state = Clinical();
    EXPECT_TRUE(state["pxPerMm"].is_null());
    EXPECT_EQ(state["redLens"], "left");
    EXPECT_EQ(state["layerMax"]["red"], 1.0);
    EXPECT_EQ(state["layerMax"]["blue"], 1.0);

    fs::path shot = PlaneWarsShot("planewars-default");
    // The plane's two layers add pure red and pure blue to the dark background: large areas of full red
    // and full blue, and no layer pixel of any other colour.
    EXPECT_GT(CountPixels(shot, FullRed), 200);
    EXPECT_GT(CountPixels(shot, FullBlue), 200);
    EXPECT_EQ(CountPixels(shot, [](Rgb p) { return p.g > 120 && p.r < 60 && p.b < 60; }), 0)
        << "no green layer";
}

TEST_F(ClinicalFlowTest, TrainingSettingsAndGlassesCalibrationOnTheUserTab) {
    OpenSettings();
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/Disclaimer"), "本应用不能代替医生的检查和诊断");
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/TextRedLens"), "红色镜片：左眼");
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/TextCrosstalk"), "眼镜校准：未校准");
    Shot("settings");
    Click("Canvas/ClinicalSettings/Body/ButtonRedLens");
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/TextRedLens"), "红色镜片：右眼");
    EXPECT_EQ(Clinical()["redLens"], "right");
    Click("Canvas/ClinicalSettings/Body/ButtonRedLens");
    EXPECT_EQ(Clinical()["redLens"], "left");

    // The red patch, seen through the blue lens (the right eye), lowered to 70 %.
    Click("Canvas/ClinicalSettings/Body/ButtonCrosstalk");
    EXPECT_EQ(Text("Canvas/CrosstalkDialog/TextLevel"), "红色亮度：100%");
    for (int i = 0; i < 6; ++i)
        Click("Canvas/CrosstalkDialog/ButtonFainter");
    EXPECT_EQ(Text("Canvas/CrosstalkDialog/TextLevel"), "红色亮度：70%");
    Shot("crosstalk");
    Click("Canvas/CrosstalkDialog/ButtonVanished");
    EXPECT_NEAR(Clinical()["layerMax"]["red"].get<double>(), 0.7, 1e-6);
    EXPECT_EQ(Clinical()["layerMax"]["blue"], 1.0);
    Click("Canvas/CrosstalkDialog/ButtonDone");
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/TextCrosstalk"), "眼镜校准：红 70%  蓝 100%");
    Click("Canvas/ClinicalSettings/Body/ButtonClose");

    // The screen calibration: the bank card's outline from the first guess, saved.
    Click("Canvas/Pages/HomeUser/ButtonClinical");
    Click("Canvas/ClinicalSettings/Body/ButtonScreen");
    EXPECT_EQ(Text("Canvas/ScreenCalibration/TextState"), "未校准");
    Shot("screen-calibration");
    Click("Canvas/ScreenCalibration/ButtonLarger");
    Click("Canvas/ScreenCalibration/ButtonSave");
    EXPECT_EQ(Text("Canvas/ScreenCalibration/TextState"), "已校准");
    EXPECT_TRUE(Clinical()["pxPerMm"].is_number());
    Click("Canvas/ScreenCalibration/ButtonClose");
    EXPECT_EQ(Text("Canvas/ClinicalSettings/Body/TextScreen").rfind("屏幕校准：", 0), 0u);
    EXPECT_NE(Text("Canvas/ClinicalSettings/Body/TextScreen"), "屏幕校准：未校准");
    Shot("settings-calibrated");
    Click("Canvas/ClinicalSettings/Body/ButtonClose");

    // Plane Wars then draws its red layer at 70 %.
    fs::path shot = PlaneWarsShot("planewars-crosstalk");
    EXPECT_EQ(CountPixels(shot, FullRed), 0);
    EXPECT_GT(CountPixels(shot, [](Rgb p) { return RedOnBackground(p, 0.7); }), 200);
    EXPECT_GT(CountPixels(shot, FullBlue), 200);
}

TEST_F(ClinicalFlowTest, CalibratedAt4PxPerMmTheOneMetreOptotypeOfLevel01Is58PixelsTall) {
    ASSERT_EQ(Send({{"cmd", "calibrate"}, {"pxPerMm", 4.0}})["ok"], true);
    EXPECT_EQ(Clinical()["pxPerMm"], 4.0);
    homesteps::StartOther(*app, "OpenHyperopiaTest");
    ASSERT_TRUE(app->WaitForScene("HyperopiaTest", 60));
    // The configuration panel reaches the calibration too.
    Click("Canvas/ConfigPanel/ButtonScreen");
    EXPECT_EQ(Text("Canvas/ScreenCalibration/TextValue"), "每毫米 4.00 像素");
    EXPECT_EQ(Text("Canvas/ScreenCalibration/TextState"), "已校准");
    Shot("hyperopia-screen-calibration");
    Click("Canvas/ScreenCalibration/ButtonClose");

    // E chart, "一米（小）", "0.1（4.0）" to "0.2（4.3）".
    const std::string panel = "Canvas/ConfigPanel/";
    for (auto [name, index] : {std::pair<const char*, int>{"VersionDropdown", 0},
                               {"DistanceDropdown", 0},
                               {"StartPlanDropdown", 0},
                               {"EndPlanDropdown", 12 - 3}})
        ASSERT_EQ(Send({{"cmd", "select"}, {"path", panel + name}, {"index", index}})["ok"], true);
    Click(panel + "But_Affirm");
    EXPECT_EQ(Text("Canvas/DrillPanel/TextCalibration"), "已校准");
    fs::path shot = Shot("hyperopia-drill-true-size");
    EXPECT_NEAR(DarkHeight(shot, 230, 1200), 58, 1);
    Click("Canvas/DrillPanel/ButtonClose");

    // At 20 px/mm "0.1（4.0）" at three metres needs 873 pixels: refused on the configuration panel.
    ASSERT_EQ(Send({{"cmd", "calibrate"}, {"pxPerMm", 20.0}})["ok"], true);
    ASSERT_EQ(Send({{"cmd", "select"}, {"path", panel + "DistanceDropdown"}, {"index", 2}})["ok"], true);
    Click(panel + "But_Affirm");
    EXPECT_FALSE(Send({{"cmd", "text"}, {"path", "Canvas/DrillPanel/Title"}})["active"].get<bool>());
    EXPECT_TRUE(Send({{"cmd", "text"}, {"path", panel + "Text_TooBig"}})["active"].get<bool>());
    EXPECT_NE(Text(panel + "Text_TooBig").find("873"), std::string::npos);
    Shot("hyperopia-too-big");
}

// Treatment mode with the right eye weaker and the red lens on the left: the fellow (left) eye's red layer
// at 20 % on the first day; three days meeting a 10-minute goal at a step of 10 points give 50 % on the
// fourth; a clear symptom brings up the home page's notice.
TEST_F(ClinicalFlowTest, TreatmentContrastRisesWithTheDailyDoseAndAClearSymptomBringsTheNotice) {
    ASSERT_EQ(Send({{"cmd", "clinical"},
                    {"set",
                     {{"treatment", true},
                      {"weakerEye", "right"},
                      {"redLens", "left"},
                      {"goalMinutes", 10},
                      {"stepPoints", 10}}}})["ok"],
              true);
    const char* days[] = {"2027-03-01", "2027-03-02", "2027-03-03", "2027-03-04"};
    ASSERT_EQ(Send({{"cmd", "clock"}, {"date", days[0]}})["date"], days[0]);
    EXPECT_EQ(Clinical()["contrast"]["today"], 20);

    // Day one in Plane Wars: the red layer adds a fifth of full red to the background, the blue one is full.
    fs::path shot = PlaneWarsShot("planewars-treatment-20");
    EXPECT_EQ(CountPixels(shot, FullRed), 0);
    EXPECT_GT(CountPixels(shot, [](Rgb p) { return RedOnBackground(p, 0.2); }), 200);
    EXPECT_GT(CountPixels(shot, FullBlue), 200);
    LeavePlaneWars();
    ASSERT_TRUE(app->WaitForScene("HomePage", 60));

    for (int day = 0; day < 3; ++day) {
        if (day > 0) {
            ASSERT_EQ(Send({{"cmd", "clock"}, {"date", days[day]}})["ok"], true);
        }
        // Ten and a half minutes in the hyperopia test, half a minute of it in the background (not counted).
        homesteps::StartOther(*app, "OpenHyperopiaTest");
        ASSERT_TRUE(app->WaitForScene("HyperopiaTest", 60));
        Send({{"cmd", "tick"}, {"seconds", 300}});
        Send({{"cmd", "background"}, {"on", true}});
        Send({{"cmd", "tick"}, {"seconds", 30}});
        Send({{"cmd", "background"}, {"on", false}});
        Send({{"cmd", "tick"}, {"seconds", 330}});
        // The five-minute warm tip is up by now.
        Click("Canvas/GameTip/WarmTip/Body/ButtonContinue");
        Click("Canvas/ConfigPanel/ButtonQuitTrain");
        ASSERT_TRUE(app->WaitForScene("HomePage", 60));
        Send({{"cmd", "tick"}, {"seconds", 1.5}});
        // The questions after the session: nothing felt.
        ASSERT_TRUE(HomeShown("SymptomPanel")) << "day " << day;
        if (day == 0) Shot("symptoms");
        for (int q = 0; q < 3; ++q)
            Click("Canvas/ClinicalHome/SymptomPanel/Body/Answer" + std::to_string(q) + "0");
        Click("Canvas/ClinicalHome/SymptomPanel/Body/ButtonSubmit");
        EXPECT_FALSE(HomeShown("SymptomPanel"));
        Json state = Clinical();
        const double seconds = state["dose"]["days"][27]["seconds"].get<double>();
        // 630 s in the scene plus the few frames of getting in and out; not the 30 s in the background.
        EXPECT_GE(seconds, 630) << "day " << day;
        EXPECT_LT(seconds, 640) << "day " << day;
        EXPECT_EQ(Text("Canvas/Pages/HomePage/ClinicalProgress/TextProgress"),
                  "今日训练 10 / 10 分钟，已达成");
        if (day == 0) Shot("home-progress");
    }
    ASSERT_EQ(Send({{"cmd", "clock"}, {"date", days[3]}})["ok"], true);
    Json state = Clinical();
    EXPECT_EQ(state["contrast"]["today"], 50) << state.dump();
    EXPECT_EQ(state["contrast"]["days"]["2027-03-01"], 20);
    EXPECT_EQ(state["contrast"]["days"]["2027-03-02"], 30);
    EXPECT_EQ(state["contrast"]["days"]["2027-03-03"], 40);
    EXPECT_EQ(state["contrast"]["days"]["2027-03-04"], 50);
    shot = PlaneWarsShot("planewars-treatment-50");
    EXPECT_GT(CountPixels(shot, [](Rgb p) { return RedOnBackground(p, 0.5); }), 200);

    // Three minutes and a clear headache: the notice on the home page.
    Send({{"cmd", "tick"}, {"seconds", 180}});
    if (Send({{"cmd", "text"}, {"path", "Canvas/Panel_End"}}).value("active", false)) {
        Click("Canvas/Panel_End/ButtonHome");
    } else {
        ASSERT_EQ(
            Send({{"cmd", "call"}, {"component", "PlaneWars_GameManager"}, {"method", "BackNative"}})["ok"],
            true);
    }
    ASSERT_TRUE(app->WaitForScene("HomePage", 60));
    Send({{"cmd", "tick"}, {"seconds", 1.5}});
    Click("Canvas/ClinicalHome/SymptomPanel/Body/Answer02");
    Click("Canvas/ClinicalHome/SymptomPanel/Body/Answer10");
    Click("Canvas/ClinicalHome/SymptomPanel/Body/Answer20");
    Click("Canvas/ClinicalHome/SymptomPanel/Body/ButtonSubmit");
    Send({{"cmd", "tick"}, {"seconds", 1.5}});
    EXPECT_TRUE(Clinical()["notice"].get<bool>());
    EXPECT_TRUE(HomeShown("Notice"));
    EXPECT_NE(Text("Canvas/ClinicalHome/Notice/Body/TextNotice").find("眼科医生"), std::string::npos);
    Shot("notice");
    Click("Canvas/ClinicalHome/Notice/Body/ButtonOk");
    EXPECT_FALSE(Clinical()["notice"].get<bool>());

    // The user tab's report page: the dose of the last 7 and 28 days.
    homesteps::ClosePopup(*app);
    Click("Canvas/BottomBar/ToggleUser");
    Click("Canvas/Pages/HomeUser/ButtonReportPage");
    EXPECT_NE(Text("Canvas/TrainingReport/TextSummary").find("近7天有 3 天达到目标"), std::string::npos)
        << Text("Canvas/TrainingReport/TextSummary");
    Shot("report-page");
    Click("Canvas/TrainingReport/ButtonClose");

    // The report as PDF and PNG: the nickname (the phone number, none set) and the 28 days.
    const fs::path pdf = shots / "clinical-report.pdf", png = shots / "clinical-report.png";
    Json report = Send({{"cmd", "report"}, {"pdf", pdf.string()}, {"png", png.string()}});
    ASSERT_EQ(report["ok"], true) << report.dump();
    EXPECT_EQ(report["nickname"], "13800138009");
    EXPECT_EQ(report["dateRange"], "2027-02-05 至 2027-03-04");
    EXPECT_TRUE(fs::file_size(pdf) > 1000);
    EXPECT_TRUE(fs::file_size(png) > 1000);
    OpenSettings();
    Shot("settings-treatment");
}

}  // namespace
