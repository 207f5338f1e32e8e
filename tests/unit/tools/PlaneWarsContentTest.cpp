// What the Plane Wars content generator wrote into the package: every picture the scene names at its size,
// silhouettes that are pure white (the game's layer colour is all that shows), an explosion of enough
// frames, dark and nearly grey backgrounds, and short, soft sounds; and the same bytes on every run.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "unit/tools/ContentFiles.h"

namespace fs = std::filesystem;

namespace {

using content_files::Decode;
using content_files::Pixels;
using content_files::Read;
using content_files::ReadWav;
using content_files::Wav;

// The test data directory sits directly inside the build tree, so its parent is the root for both
// the built packages and the generator tool run again below.
fs::path BuildDir() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path();
}

fs::path ContentDir() {
    return BuildDir() / "content/packages/PlaneWars/Assets/HotUpdateResources/TrainGames/PlaneWars";
}

TEST(PlaneWarsContentTest, EverySpriteIsAWhiteSilhouetteOfItsSize) {
    struct Case {
        std::string name;
        int w, h;
    };
    std::vector<Case> cases = {{"PlaneWars_PlayerBullet", 16, 44},
                               {"PlaneWars_EnemyBullet", 26, 26},
                               {"PlaneWars_BossBullet", 38, 38}};
    for (int v = 0; v < 3; ++v)
        cases.push_back({"PlaneWars_Plane" + std::to_string(v), 128, 128});
    // Side of the square enemy pictures, indexed by kind - 1: kind 1 is 96 pixels, kind 3 is 136.
    // Both skins of a kind share one size.
    const int enemy[] = {96, 112, 136};
    for (int kind = 1; kind <= 3; ++kind)
        for (int skin = 0; skin < 2; ++skin)
            cases.push_back({"PlaneWars_Enemy" + std::to_string(kind) + "_" + std::to_string(skin),
                             enemy[kind - 1], enemy[kind - 1]});
    for (int skin = 0; skin < 2; ++skin) {
        cases.push_back({"PlaneWars_Boss1_" + std::to_string(skin), 256, 160});
        cases.push_back({"PlaneWars_Boss2_" + std::to_string(skin), 300, 180});
    }
    for (int f = 0; f < 8; ++f)
        cases.push_back({"PlaneWars_Boom" + std::to_string(f), 160, 160});
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels p = Decode(ContentDir() / "Sprites" / (c.name + ".png"));
        // A wrong size ends the whole test, so the sprites after this one go unchecked until it is
        // put right.
        ASSERT_EQ(p.w, c.w);
        ASSERT_EQ(p.h, c.h);
        size_t covered = 0;
        bool white = true;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const uint8_t* px = p.At(x, y);
                // Fully transparent pixels are skipped because their colour cannot show.
                // Half-transparent edge pixels still count and must be white too, or a tinted
                // sprite would get a discoloured rim.
                if (px[3] == 0) continue;
                ++covered;
                // Gathered into one flag, so a coloured sprite gives one failure instead of one
                // for each pixel.
                white &= px[0] == 255 && px[1] == 255 && px[2] == 255;
            }
        EXPECT_TRUE(white) << "a tint must be all the colour there is";
        // A real shape: neither empty nor a filled box, with a clear border.
        size_t area = static_cast<size_t>(p.w * p.h);
        // The explosion's last frames are thin rings and small puffs.
        EXPECT_GT(covered, c.name.find("Boom") != std::string::npos ? area / 40 : area / 10);
        // Integer arithmetic: a 160 x 160 explosion frame has 25600 pixels and must cover more
        // than 640 and fewer than 24320; the 16 x 44 bullet has 704 and must cover more than 70
        // and fewer than 668.
        EXPECT_LT(covered, area * 19 / 20);
        EXPECT_EQ(p.At(0, 0)[3], 0);
        EXPECT_EQ(p.At(p.w - 1, p.h - 1)[3], 0);
    }
}

TEST(PlaneWarsContentTest, TheExplosionGrowsAndFadesOverItsFrames) {
    int frames = 0;
    // Frames are counted from 0 up to the first missing number, so a gap in the numbering ends the
    // explosion there.
    while (fs::exists(ContentDir() / "Sprites" / ("PlaneWars_Boom" + std::to_string(frames) + ".png")))
        ++frames;
    EXPECT_GE(frames, 6);
    auto reach = [](const Pixels& p) {  // the farthest covered pixel from the centre
        float r = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.At(x, y)[3] > 0) r = std::max(r, std::hypot(x - p.w / 2.0f, y - p.h / 2.0f));
        return r;
    };
    auto peak = [](const Pixels& p) {
        uint8_t a = 0;
        // Starts at the fourth byte of the first RGBA pixel and steps by four, so alpha alone is
        // compared.
        for (size_t i = 3; i < p.rgba.size(); i += 4)
            a = std::max(a, p.rgba[i]);
        return a;
    };
    Pixels first = Decode(ContentDir() / "Sprites/PlaneWars_Boom0.png");
    Pixels last = Decode(ContentDir() / "Sprites" / ("PlaneWars_Boom" + std::to_string(frames - 1) + ".png"));
    // If the first frame reaches 40 pixels from the centre, the last must reach beyond 60.
    EXPECT_GT(reach(last), reach(first) * 1.5f);
    EXPECT_LT(peak(last), peak(first));
}

TEST(PlaneWarsContentTest, BackgroundsAreDarkAndNearlyGrey) {
    // Declared outside the loop for the check after it: with no background at all the loop body is
    // skipped, and that count is what fails.
    int count = 0;
    for (; fs::exists(ContentDir() / "Sprites" / ("PlaneWars_Background" + std::to_string(count) + ".png"));
         ++count) {
        SCOPED_TRACE(count);
        Pixels p =
            Decode(ContentDir() / "Sprites" / ("PlaneWars_Background" + std::to_string(count) + ".png"));
        EXPECT_EQ(p.w, 375);
        EXPECT_EQ(p.h, 812);
        double sum = 0;
        int brightest = 0, spread = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) {
            int r = p.rgba[i], g = p.rgba[i + 1], b = p.rgba[i + 2];
            // The plain mean of the three channels, not a weighted luma. The limit below, 0.15 *
            // 255, is 38.25.
            sum += (r + g + b) / 3.0;
            brightest = std::max({brightest, r, g, b});
            // The widest gap between channels within a single pixel: (40, 44, 48) gives 8 and
            // still passes as nearly grey.
            spread = std::max(spread, std::max({r, g, b}) - std::min({r, g, b}));
            ASSERT_EQ(p.rgba[i + 3], 255);
        }
        EXPECT_LT(sum / (p.w * p.h), 0.15 * 255) << "dark on average";
        EXPECT_LT(brightest, 110) << "no spot bright enough to shine through a filter";
        EXPECT_LE(spread, 8) << "nearly grey";
    }
    EXPECT_GE(count, 3);
}

TEST(PlaneWarsContentTest, SoundsAreShortSoftAndStartWithoutAClick) {
    struct Case {
        std::string name;
        float minSeconds, maxSeconds;
    };
    // At 22050 Hz the shot's 0.04 to 0.15 s is 882 to 3307 samples.
    for (Case c : {Case{"PlaneWars_Shot", 0.04f, 0.15f}, Case{"PlaneWars_Boom", 0.2f, 0.8f},
                   Case{"PlaneWars_Lose0", 0.5f, 1.5f}, Case{"PlaneWars_Lose1", 0.5f, 1.5f}}) {
        SCOPED_TRACE(c.name);
        Wav w = ReadWav(ContentDir() / "Sounds" / (c.name + ".wav"));
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 22050);
        EXPECT_TRUE(w.bare) << "a 44-byte header, then the samples to the end of the file";
        EXPECT_GE(w.seconds(), c.minSeconds);
        EXPECT_LE(w.seconds(), c.maxSeconds);
        // Must come before front() and back() below, which are undefined on an empty vector.
        ASSERT_FALSE(w.samples.empty());
        float peak = 0;
        for (float s : w.samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.05f) << "audible";
        EXPECT_LT(peak, 0.5f) << "soft: half of full scale at most";
        // A first sample far from zero would be a jump out of silence, heard as a click.
        EXPECT_LT(std::fabs(w.samples.front()), 0.01f);
        EXPECT_LT(std::fabs(w.samples.back()), 0.02f) << "fades out";
    }
}

TEST(PlaneWarsContentTest, TheGeneratorWritesTheSameBytesEveryRun) {
    // The process id keeps test processes running at the same time out of each other's directory.
    // Clearing it first matters because every file found there is compared and counted.
    fs::path again = fs::temp_directory_path() / ("planewars-content-" + std::to_string(::getpid()));
    fs::remove_all(again);
    std::string command = (BuildDir() / "tools/tervane_planewars_content").string() + " " + again.string();
    // Fatal, since the walk below needs the directory that the generator creates.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        // The path below the fresh directory is looked up under the package:
        // Sprites/PlaneWars_Boom0.png there is compared with the same relative path here.
        fs::path built = ContentDir() / fs::relative(entry.path(), again);
        EXPECT_EQ(Read(entry.path()), Read(built)) << built;
    }
    // Without a minimum, a run that wrote nothing into the directory would pass, as the loop would
    // have nothing to compare.
    EXPECT_GE(files, 30u);
    fs::remove_all(again);
}

}  // namespace
