// The sharpness training driven like a person would: opened from the home page's training tab through the
// update driver, a picture set chosen and started, two cycles watched on the screen (the picture measured
// in screenshots: small in a side band, then large on the other side), and home again. Screenshots of the
// start panel and of both phases go to TERVANE_SCREENSHOT_DIR when it is set.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "e2e/AppProcess.h"
#include "e2e/HomeSteps.h"
#include "e2e/ServerProcess.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

constexpr float kCanvasWidth = 750, kCanvasHeight = 1624;
// The play area: the canvas from its lower left corner up to the top bar.
constexpr float kAreaWidth = 750, kAreaHeight = 1400;

// The picture as drawn: the box of pixels inside the play area that differ from its plain background, in
// canvas units (x right, y up from the canvas's lower left corner).
struct Seen {
    bool found = false;
    float side = 0, width = 0, height = 0;
    float x = 0, y = 0;  // the centre
};

Seen Measure(const fs::path& file) {
    Seen seen;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return seen;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    float scale = std::min(s->w / kCanvasWidth, s->h / kCanvasHeight);
    float offX = (s->w - kCanvasWidth * scale) / 2, offY = (s->h - kCanvasHeight * scale) / 2;
    int top = static_cast<int>(std::ceil(offY + (kCanvasHeight - kAreaHeight) * scale)) + 1;
    int bottom = static_cast<int>(offY + kCanvasHeight * scale) - 1;
    int left = static_cast<int>(std::ceil(offX)) + 1,
        right = static_cast<int>(offX + kCanvasWidth * scale) - 1;
    int minX = s->w, maxX = -1, minY = s->h, maxY = -1;
    for (int y = top; y < bottom; ++y) {
        const auto* row = static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        for (int x = left; x < right; ++x) {
            const uint8_t* px = row + 4 * x;
            if (std::abs(px[0] - 0xfb) + std::abs(px[1] - 0xfd) + std::abs(px[2] - 0xff) < 60) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    SDL_FreeSurface(s);
    if (maxX < 0) return seen;
    seen.found = true;
    seen.width = (maxX - minX + 1) / scale;
    seen.height = (maxY - minY + 1) / scale;
    seen.side = std::max(seen.width, seen.height);
    seen.x = ((minX + maxX + 1) / 2.0f - offX) / scale;
    seen.y = kCanvasHeight - ((minY + maxY + 1) / 2.0f - offY) / scale;
    return seen;
}

class SharpnessFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("tervane-sharpness-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const char* keep = std::getenv("TERVANE_SCREENSHOT_DIR");
        shots = keep ? fs::path(keep) : dir / "shots";
        fs::create_directories(shots);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path Shot(AppProcess& app, const std::string& name) {
        auto file = shots / (name + ".png");
        auto answer = app.Send({{"cmd", "screenshot"}, {"file", file.string()}});
        EXPECT_EQ(answer["ok"], true) << answer.dump();
        return file;
    }
    // The side and place the newest small picture was given, from the game's log line.
    struct Placed {
        int side = -1;
        float x = 0, y = 0;
    };
    static Placed LastPlacement(AppProcess& app) {
        Placed placed;
        Json lines = app.Send({{"cmd", "log"}})["lines"];
        for (auto& line : lines) {
            std::string text = line["text"];
            Placed p;
            if (std::sscanf(text.c_str(), "%d position.x : %f position.y : %f RECT : ", &p.side, &p.x,
                            &p.y) == 3)
                placed = p;
        }
        return placed;
    }
    static int Picture(AppProcess& app) {
        return app.Send({{"cmd", "get"}, {"component", "SH_GameManager"}, {"field", "_range"}})["value"];
    }

    fs::path dir, shots;
};

TEST_F(SharpnessFlowTest, FromTheHomePageTwoCyclesOfSmallThenLargeOnTheOtherSideAndHomeAgain) {
    ServerProcess server;
    ASSERT_TRUE(server.running());
    AppProcess app(dir, {"TERVANE_CONTENT_URL=" + server.url()});
    ASSERT_TRUE(app.Started());
    homesteps::SkipFirstChoice(app);
    auto session = R"({"Uid":"u-8","Token":"token-sharpness","Phone":"13800138003"})";
    ASSERT_EQ(app.Send({{"cmd", "setpref"}, {"key", "MyUserInfoGameStatic"}, {"value", session}})["ok"],
              true);
    ASSERT_TRUE(app.WaitForScene("HomePage", 60));
    ASSERT_EQ(homesteps::StartTraining(app, "敏锐度训练")["ok"], true);
    ASSERT_TRUE(app.WaitForScene("SharpnessTraining", 60));

    // The start panel: the picture sets in the dropdown, the first one chosen on a first visit.
    Json dropdown =
        app.Send({{"cmd", "get"}, {"component", "SH_GameManager"}, {"field", "DropdownSkin"}})["value"];
    EXPECT_EQ(dropdown["active"], true);
    EXPECT_EQ(dropdown["value"], 0);
    EXPECT_EQ(dropdown["text"], "彩色图形");
    app.Send({{"cmd", "tick"}, {"frames", 2}});
    Shot(app, "sharpness-start");
    ASSERT_EQ(app.Send({{"cmd", "select"}, {"path", "Canvas/StartPanel/DropdownSkin"}, {"index", 1}})["ok"],
              true);
    app.Send({{"cmd", "log"}});  // only what comes after the start
    ASSERT_EQ(homesteps::Tap(app, "Canvas/StartPanel/ButtonStart")["ok"], true);
    EXPECT_EQ(app.Send({{"cmd", "prefs"}})["prefs"]["SH_DropdownSkin"], 1);
    EXPECT_EQ(
        app.Send(
            {{"cmd", "get"}, {"component", "SH_GameManager"}, {"field", "StartPanel"}})["value"]["active"],
        false);

    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        // Small, in the band the log names, where the log says.
        Placed placed = LastPlacement(app);
        ASSERT_TRUE(placed.side == 2 || placed.side == 3) << placed.side;
        int picture = Picture(app);
        Seen small = Measure(Shot(app, "sharpness-small-" + std::to_string(cycle + 1)));
        ASSERT_TRUE(small.found);
        EXPECT_NEAR(small.side, 80, 4);
        EXPECT_NEAR(small.width, small.height, 3) << "a square card";
        EXPECT_NEAR(small.x, placed.x, 3);
        EXPECT_NEAR(small.y, placed.y, 3);
        if (placed.side == 2) {
            EXPECT_LE(small.x, 0.3f * kAreaWidth + 1);
        } else {
            EXPECT_GE(small.x, 0.7f * kAreaWidth - 1);
        }

        // Two seconds later: large, the same picture, in the other seven tenths.
        app.Send({{"cmd", "tick"}, {"seconds", 2.0}});
        EXPECT_EQ(Picture(app), picture);
        Seen large = Measure(Shot(app, "sharpness-large-" + std::to_string(cycle + 1)));
        ASSERT_TRUE(large.found);
        EXPECT_NEAR(large.side, 160, 4);
        if (placed.side == 2) {
            EXPECT_GE(large.x, 0.3f * kAreaWidth - 1);
        } else {
            EXPECT_LE(large.x, 0.7f * kAreaWidth + 1);
        }
        EXPECT_GE(large.y, 160 - 3.0f);
        EXPECT_LE(large.y, kAreaHeight - 160 + 3.0f);
        EXPECT_GT(std::fabs(large.x - small.x) + std::fabs(large.y - small.y), 1) << "it moved";

        // Three seconds more: the next cycle flashes the next picture small again.
        app.Send({{"cmd", "tick"}, {"seconds", 3.0}});
    }
    EXPECT_NEAR(Measure(Shot(app, "sharpness-small-3")).side, 80, 4);

    ASSERT_EQ(homesteps::Tap(app, "Canvas/ButtonHome")["ok"], true);
    EXPECT_TRUE(app.WaitForScene("HomePage", 60));
}

}  // namespace
