// What the sharpness training's generator wrote into its package: at least three picture sets of at least
// eight pictures each, every one a square card filled edge to edge with a bright figure outlined in dark
// ink; short, soft resize sounds; and the same bytes on every run.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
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

fs::path BuildDir() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path();
}

fs::path PackageDir() {
    return BuildDir() / "content/packages/SharpnessTraining/Assets/HotUpdateResources/TrainGames";
}

fs::path ContentDir() {
    return PackageDir() / "SharpnessTraining";
}

// The manager's fields in the scene file: the picture sets and the sounds it names.
nlohmann::json Manager() {
    auto scene = nlohmann::json::parse(Read(PackageDir() / "SharpnessTraining.scene.json"));
    for (auto& object : scene["objects"])
        for (auto& component : object["components"])
            if (component["type"] == "SH_GameManager") return component;
    ADD_FAILURE() << "no SH_GameManager in the scene";
    return {};
}

// Luma of a pixel, 0..255.
float Luma(const uint8_t* px) {
    return 0.299f * px[0] + 0.587f * px[1] + 0.114f * px[2];
}

TEST(SharpnessContentTest, ThreeSetsOfEightPicturesOrMoreAllGenerated) {
    nlohmann::json manager = Manager();
    ASSERT_GE(manager["SkinManagerConfig"].size(), 3u);
    std::set<std::string> names, pictures;
    for (auto& skin : manager["SkinManagerConfig"]) {
        std::string name = skin["Name"];
        SCOPED_TRACE(name);
        EXPECT_FALSE(name.empty());
        EXPECT_TRUE(names.insert(name).second) << "skin names are distinct";
        EXPECT_GE(skin["SkinList"].size(), 8u);
        for (auto& picture : skin["SkinList"]) {
            EXPECT_TRUE(pictures.insert(picture.get<std::string>()).second) << picture;
            EXPECT_TRUE(fs::exists(ContentDir() / "Sprites" / (picture.get<std::string>() + ".png")))
                << picture;
        }
    }
    size_t drawn = 0;
    for (auto& entry : fs::directory_iterator(ContentDir() / "Sprites"))
        drawn += entry.path().extension() == ".png";
    EXPECT_EQ(drawn, pictures.size()) << "every drawn picture is in a set";
}

TEST(SharpnessContentTest, EveryPictureIsAFullSquareCardWithABrightOutlinedFigure) {
    nlohmann::json manager = Manager();
    for (auto& skin : manager["SkinManagerConfig"])
        for (auto& name : skin["SkinList"]) {
            SCOPED_TRACE(name.get<std::string>());
            Pixels p = Decode(ContentDir() / "Sprites" / (name.get<std::string>() + ".png"));
            ASSERT_EQ(p.w, 256);
            ASSERT_EQ(p.h, 256);
            // Opaque along the middle of every edge: the card's extent is the picture's side.
            for (auto [x, y] : {std::pair{0, 128}, {255, 128}, {128, 0}, {128, 255}})
                EXPECT_EQ(p.At(x, y)[3], 255) << x << "," << y;
            EXPECT_LT(p.At(0, 0)[3], 128) << "rounded corners";
            // Colourful: many strongly saturated pixels; high contrast: dark ink beside light colour.
            size_t saturated = 0, dark = 0, light = 0;
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x) {
                    const uint8_t* px = p.At(x, y);
                    if (px[3] < 255) continue;
                    int spread = std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
                    saturated += spread > 80;
                    dark += Luma(px) < 70;
                    light += Luma(px) > 150;
                }
            size_t area = static_cast<size_t>(p.w * p.h);
            EXPECT_GT(saturated, area / 10);
            EXPECT_GT(dark, area / 50);
            EXPECT_GT(light, area / 20);
        }
}

TEST(SharpnessContentTest, ResizeSoundsAreShortSoftAndQuietAtBothEnds) {
    nlohmann::json manager = Manager();
    ASSERT_GE(manager["SoundList"].size(), 2u);
    for (auto& name : manager["SoundList"]) {
        SCOPED_TRACE(name.get<std::string>());
        Wav w = ReadWav(ContentDir() / "Sounds" / (name.get<std::string>() + ".wav"));
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, 22050);
        EXPECT_TRUE(w.bare) << "a 44-byte header, then the samples to the end of the file";
        // Shorter than the 2 s the small picture shows, so one resize's sound never runs into the next.
        EXPECT_GE(w.seconds(), 0.15f);
        EXPECT_LE(w.seconds(), 0.6f);
        ASSERT_FALSE(w.samples.empty());
        float peak = 0;
        for (float s : w.samples)
            peak = std::max(peak, std::fabs(s));
        EXPECT_GT(peak, 0.1f) << "audible";
        EXPECT_LT(peak, 0.4f) << "gentle";
        EXPECT_LT(std::fabs(w.samples.front()), 0.01f) << "no click at the start";
        EXPECT_LT(std::fabs(w.samples.back()), 0.01f) << "fades out";
    }
}

TEST(SharpnessContentTest, TheGeneratorWritesTheSameBytesEveryRun) {
    fs::path again = fs::temp_directory_path() / ("sharpness-content-" + std::to_string(::getpid()));
    fs::remove_all(again);
    std::string command = (BuildDir() / "tools/tervane_sharpness_content").string() + " " + again.string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(again)) {
        if (!entry.is_regular_file()) continue;
        ++files;
        fs::path built = ContentDir() / fs::relative(entry.path(), again);
        EXPECT_EQ(Read(entry.path()), Read(built)) << built;
    }
    EXPECT_GE(files, 28u);
    fs::remove_all(again);
}

}  // namespace
