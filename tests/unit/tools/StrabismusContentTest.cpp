// What the strabismus self-test's generators wrote into the package: the step pictures at their size with
// the target at the centre or at its clock hour, the board, the dial and the eye pictures, and one spoken
// clip per name the test looks up, as 22050 Hz mono 16-bit WAV of a plausible length, not silent.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/tools/ContentFiles.h"

namespace fs = std::filesystem;

namespace {

using content_files::Decode;
using content_files::Pixels;
using content_files::ReadWav;
using content_files::Wav;

fs::path ContentDir() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path() /
           "content/packages/StrabismusSelfTest/Assets/HotUpdateResources/Tervane/StrabismusSelfTest";
}

// The centre of the target's warm orange pixels (red high, blue low).
bool TargetCentre(const Pixels& p, double& cx, double& cy) {
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const uint8_t* px = &p.rgba[static_cast<size_t>((y * p.w + x) * 4)];
            if (px[0] > 220 && px[1] > 90 && px[1] < 140 && px[2] < 90 && px[3] > 200) {
                sx += x;
                sy += y;
                ++n;
            }
        }
    if (n < 50) return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

TEST(StrabismusContent, StepPicturesShowTheTargetInTheCentreThenAtEachHour) {
    for (int step = 0; step <= 12; ++step) {
        SCOPED_TRACE(step);
        Pixels p = Decode(ContentDir() / "Pictures" / ("SS_Step" + std::to_string(step) + ".png"));
        ASSERT_EQ(p.w, 600);
        ASSERT_EQ(p.h, 600);
        double cx = 0, cy = 0;
        ASSERT_TRUE(TargetCentre(p, cx, cy));
        double dx = cx - 300, dy = 300 - cy;
        if (step == 0) {
            EXPECT_LT(std::hypot(dx, dy), 3);
            continue;
        }
        EXPECT_NEAR(std::hypot(dx, dy), 600 * 0.47 * 0.7, 4);
        double clockwiseFromTwelve = std::atan2(dx, dy) * 180 / M_PI;
        double off = std::fmod(clockwiseFromTwelve - step * 30.0 + 720 + 180, 360) - 180;
        EXPECT_LT(std::fabs(off), 2) << clockwiseFromTwelve;
    }
    struct Size {
        const char* name;
        int w, h;
    };
    for (Size s : {Size{"SS_Board", 750, 750},
                   {"SS_ClockFace", 600, 600},
                   {"SS_EyeLeft", 480, 200},
                   {"SS_EyeRight", 480, 200}}) {
        Pixels p = Decode(ContentDir() / "Pictures" / (std::string(s.name) + ".png"));
        EXPECT_EQ(p.w, s.w) << s.name;
        EXPECT_EQ(p.h, s.h) << s.name;
    }
    // The eye under test is open on its own side: the dark pupil lies left for the left eye.
    for (auto [name, left] : {std::pair{"SS_EyeLeft", true}, std::pair{"SS_EyeRight", false}}) {
        Pixels p = Decode(ContentDir() / "Pictures" / (std::string(name) + ".png"));
        const uint8_t* leftPupil = &p.rgba[static_cast<size_t>((100 * p.w + 130) * 4)];
        const uint8_t* rightPupil = &p.rgba[static_cast<size_t>((100 * p.w + 350) * 4)];
        const uint8_t* pupil = left ? leftPupil : rightPupil;
        EXPECT_LT(pupil[0], 60) << name;
        EXPECT_LT(pupil[2], 60) << name;
    }
}

TEST(StrabismusContent, EveryLookedUpClipIsSpokenAtAPlausibleLength) {
    struct Clip {
        std::string name;
        double min, max;
    };
    std::vector<Clip> clips = {{"SS_请做好准备", 4, 12},
                               {"左眼斜视方向结束", 1.5, 6},
                               {"右眼斜视方向结束", 1.5, 6},
                               {"左眼斜视程度结束", 1.5, 6},
                               {"右眼斜视程度结束", 1.5, 6}};
    for (int i = 0; i <= 12; ++i)
        clips.push_back({std::to_string(i), 0.3, 2});
    for (auto& c : clips) {
        SCOPED_TRACE(c.name);
        Wav w = ReadWav(ContentDir() / "Sounds" / (c.name + ".wav"));
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.rate, 22050);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GE(w.seconds(), c.min);
        EXPECT_LE(w.seconds(), c.max);
        float peak = 0;
        for (float s : w.samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 8000 / 32768.0f) << "not silent";
    }
}

}  // namespace
