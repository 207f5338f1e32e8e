// The text games' synthesised answer sounds: in both games' packages, short, audible but soft, and free
// of clicks at either end; the right-answer chimes end well within the time a child waits for the next text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Wav {
    int rate = 0, channels = 0, bits = 0;
    std::vector<float> samples;
};

Wav ReadWav(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string b = ss.str();
    Wav w;
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << file << " is no WAV file";
        return w;
    }
    auto u16 = [&](size_t at) { return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
    auto u32 = [&](size_t at) { return static_cast<uint32_t>(u16(at) | u16(at + 2) << 16); };
    w.channels = u16(22);
    w.rate = static_cast<int>(u32(24));
    w.bits = u16(34);
    size_t bytes = std::min<size_t>(u32(40), b.size() - 44);
    for (size_t at = 44; at + 1 < 44 + bytes; at += 2)
        w.samples.push_back(static_cast<int16_t>(u16(at)) / 32768.0f);
    return w;
}

TEST(TextGamesSoundsTest, AnswerSoundsAreShortSoftAndClickFreeInBothPackages) {
    fs::path build = fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "content/packages";
    struct Case {
        std::string name;
        float minSeconds, maxSeconds;
    };
    for (const char* game : {"TextSelect", "TextLine"})
        for (Case c : {Case{"TextGames_Right0", 0.6f, 1.4f}, Case{"TextGames_Right1", 0.6f, 1.4f},
                       Case{"TextGames_Wrong", 0.2f, 0.8f}}) {
            SCOPED_TRACE(std::string(game) + " " + c.name);
            Wav w = ReadWav(build / game / "Assets/HotUpdateResources/TrainGames" / game / "Sounds" /
                            (c.name + ".wav"));
            EXPECT_EQ(w.channels, 1);
            EXPECT_EQ(w.bits, 16);
            ASSERT_EQ(w.rate, 22050);
            float seconds = static_cast<float>(w.samples.size()) / w.rate;
            EXPECT_GE(seconds, c.minSeconds);
            EXPECT_LE(seconds, c.maxSeconds);
            ASSERT_FALSE(w.samples.empty());
            float peak = 0;
            for (float s : w.samples)
                peak = std::max(peak, std::fabs(s));
            EXPECT_GT(peak, 0.1f) << "audible";
            EXPECT_LT(peak, 0.6f) << "soft";
            EXPECT_LT(std::fabs(w.samples.front()), 0.01f);
            EXPECT_LT(std::fabs(w.samples.back()), 0.02f) << "fades out";
        }
}

}  // namespace
