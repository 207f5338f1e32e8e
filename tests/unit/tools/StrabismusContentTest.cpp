// What the strabismus self-test's generators wrote into the package: the step pictures at their size with
// the target at the centre or at its clock hour, the board, the dial and the eye pictures, and one spoken
// clip per name the test looks up, as 22050 Hz mono 16-bit WAV of a plausible length, not silent.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

fs::path ContentDir() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path() /
           "content/packages/StrabismusSelfTest/Assets/HotUpdateResources/Tervane/StrabismusSelfTest";
}

struct Pixels {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
};

Pixels Decode(const fs::path& file) {
    Pixels out;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    EXPECT_NE(loaded, nullptr) << file << ": " << IMG_GetError();
    if (!loaded) return out;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    out.w = s->w;
    out.h = s->h;
    out.rgba.resize(static_cast<size_t>(s->w * s->h * 4));
    for (int y = 0; y < s->h; ++y)
        std::memcpy(&out.rgba[static_cast<size_t>(y * s->w * 4)],
                    static_cast<uint8_t*>(s->pixels) + y * s->pitch, static_cast<size_t>(s->w * 4));
    SDL_FreeSurface(s);
    return out;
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

struct Wav {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
    double Seconds() const { return rate ? static_cast<double>(samples.size()) / rate / channels : 0; }
};

Wav ReadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string b = ss.str();
    Wav w;
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return w;
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    for (size_t at = 12; at + 8 <= b.size();) {
        uint32_t size = u32(at + 4);
        if (b.compare(at, 4, "fmt ") == 0) {
            w.channels = u16(at + 10);
            w.rate = u32(at + 12);
            w.bits = u16(at + 22);
        } else if (b.compare(at, 4, "data") == 0) {
            size_t n = std::min<size_t>(size, b.size() - at - 8) / 2;
            w.samples.resize(n);
            std::memcpy(w.samples.data(), b.data() + at + 8, n * 2);
        }
        at += 8 + size + (size & 1);
    }
    return w;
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
        EXPECT_EQ(w.rate, 22050u);
        EXPECT_EQ(w.bits, 16);
        EXPECT_GE(w.Seconds(), c.min);
        EXPECT_LE(w.Seconds(), c.max);
        int peak = 0;
        for (int16_t s : w.samples)
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_GT(peak, 8000) << "not silent";
    }
}

}  // namespace
