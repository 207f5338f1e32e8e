// What the tutorial step published for each training of the training tab: a JPEG picture of 1536 x 1024
// (shown at 768 x 512) and a streamable MP4 of 15 to 30 s with H.264 video and AAC sound, named by the
// training's Chinese name, and the app's own player prepares it.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "StepUntil.h"
#include "platform/runtime/Runtime.h"
#include "platform/video/VideoPlayer.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

fs::path Published() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish/Tervane/HotUpdateResources";
}

// The codec names of the file's streams, one a line, as ffprobe reads them.
std::string Codecs(const fs::path& file) {
    std::string command =
        "ffprobe -v error -show_entries stream=codec_name -of csv=p=0 '" + file.string() + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

TEST(TutorialMedia, EveryTrainingHasItsPictureAndVideo) {
    for (const char* training : {"敏锐度训练", "选择填空", "飞机大战"}) {
        SCOPED_TRACE(training);
        fs::path picture = Published() / "ImageTutorial" / (std::string(training) + ".jpg");
        SDL_Surface* s = IMG_Load(picture.c_str());
        ASSERT_NE(s, nullptr) << picture << ": " << IMG_GetError();
        EXPECT_EQ(s->w, 1536);
        EXPECT_EQ(s->h, 1024);
        SDL_FreeSurface(s);

        fs::path video = Published() / "VideoTutorial" / (std::string(training) + ".mp4");
        EXPECT_EQ(Codecs(video), "h264\naac\n");
        Runtime rt;
        auto* player = GameObject::Create("Video")->AddComponent<VideoPlayer>();
        player->url = video.string();
        player->Prepare();
        ASSERT_TRUE(test::StepUntil(rt, [&] { return player->isPrepared() && player->frameCount() > 0; }));
        EXPECT_GE(player->length(), 15.0);
        EXPECT_LE(player->length(), 30.0);
        EXPECT_EQ(player->width(), 640);
        EXPECT_EQ(player->height(), 360);
    }
}

}  // namespace
