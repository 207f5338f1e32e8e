// The text games' synthesised answer sounds: in both games' packages, short, audible but soft, and free
// of clicks at either end; the right-answer chimes end well within the time a child waits for the next text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/tools/ContentFiles.h"

namespace fs = std::filesystem;

namespace {

using content_files::ReadWav;
using content_files::Wav;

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
