// The video player against a loopback server that streams a short generated clip: preparation, playing
// into an image, pausing, the end, the global volume, and the errors, all reported on the main thread.
#include "platform/video/VideoPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "platform/audio/AudioListener.h"
#include "platform/object/Objects.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

// Reads in binary mode so the served bytes equal the file's. A file that can't be opened gives an
// empty string, not an error; SetUp's size check catches that.
std::string ReadClip() {
    std::ifstream in(TERVANE_TEST_CLIP, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class VideoPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clip = ReadClip();
        // A fatal failure in SetUp makes gtest skip the test body, so a missing clip is reported
        // here with its path and not as a wait that runs out.
        ASSERT_GT(clip.size(), 1000u) << TERVANE_TEST_CLIP;
        server.Answer("/Clip.mp4", 200, clip, "video/mp4");
        AudioListener::SetVolume(1);
    }
    // The volume is global state that outlives the fixture, and the sound test leaves it at 0.6.
    void TearDown() override { AudioListener::SetVolume(1); }

    // A player drawing into its own image, with listeners that record what they hear and on which thread.
    VideoPlayer* Make(const std::string& url, Component* owner = nullptr) {
        // By default the listeners hang on an object that no test destroys. Passing another owner
        // lets a test destroy it while the player lives on.
        if (!owner) owner = listener;
        auto* object = GameObject::Create("Video");
        object->AddComponent<Image>();
        auto* player = object->AddComponent<VideoPlayer>();
        player->url = url;
        player->prepareCompleted.Attach(*owner, [this](VideoPlayer&) {
            ++prepared;
            // Latches: one callback on another thread leaves this false for the rest of the test,
            // whatever later callbacks do.
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
        player->errorReceived.Attach(*owner, [this](VideoPlayer&, const std::string& message) {
            errors.push_back(message);
            onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
        });
        return player;
    }
    template <class Done>
    bool StepUntil(Done&& done) {
        return test::StepUntil(rt, done);
    }
    // Bright pixels in the shown frame: the test picture is colourful, a black frame has none.
    static int BrightPixels(const VideoPlayer& player) {
        // No sprite yet, or one of another type, counts as no bright pixels, so callers can poll
        // this before the first frame is there.
        auto frame = std::dynamic_pointer_cast<PixelTexture>(player.GetComponent<Image>()->sprite);
        if (!frame) return 0;
        int bright = 0;
        const auto& px = frame->pixels();
        // Four bytes make a pixel; the first three are summed and the fourth is ignored. A pixel
        // of 100, 100, 100 sums to exactly 300 and doesn't count, while 101, 100, 100 does.
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            bright += px[i] + px[i + 1] + px[i + 2] > 300;
        return bright;
    }

    // Members are built in declaration order, so the runtime exists before the listener object is
    // created and is destroyed after the members below it.
    Runtime rt;
    test::LoopbackHttpServer server;
    std::string clip;
    GameObject* listenerObject = GameObject::Create("Listener");
    Component* listener = listenerObject->transform();
    std::thread::id mainThread = std::this_thread::get_id();
    int prepared = 0;
    std::vector<std::string> errors;
    bool onMainThread = true;
};

TEST_F(VideoPlayerTest, PreparesPausedThenPlaysIntoTheImageAndPauses) {
    VideoPlayer* player = Make(server.Url("/Clip.mp4"));
    player->Prepare();
    ASSERT_TRUE(StepUntil([&] { return prepared > 0; }));
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(player->isPrepared());
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(StepUntil([&] { return player->frameCount() > 0; })) << "the first frame shows while paused";
    EXPECT_EQ(player->width(), 160);
    EXPECT_EQ(player->height(), 90);
    // On a loaded machine the renderer may hand over a blank frame before the decoded picture.
    EXPECT_TRUE(StepUntil([&] { return BrightPixels(*player) > 160 * 90 / 4; })) << "the picture, not black";
    EXPECT_NEAR(player->length(), 2.0, 0.1);

    player->Play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(StepUntil([&] { return player->time() > 0.5; })) << "time runs while playing";
    const uint64_t framesPlaying = player->frameCount();
    EXPECT_GT(framesPlaying, 3u);

    player->Pause();
    EXPECT_FALSE(player->isPlaying());
    // Once the pause has reached the decoder, time stands still.
    double before = -1;
    // Two equal readings in a row mean the clock has stopped. Starting `before` at -1 keeps the
    // first reading from matching, and `now < 2.0` rejects a clip that stands still because it ran
    // to its end. The last reading stays in `before` for the comparison below.
    ASSERT_TRUE(StepUntil([&] {
        double now = player->time();
        bool still = now == before;
        before = now;
        return still && now < 2.0;
    }));
    for (int i = 0; i < 30; ++i)
        rt.Step(test::kFrameSeconds);
    EXPECT_EQ(player->time(), before);
    EXPECT_EQ(prepared, 1) << "prepared once per opening";
    EXPECT_TRUE(onMainThread);
}

TEST_F(VideoPlayerTest, PlayOpensAndRunsToTheEndThenStartsAgain) {
    VideoPlayer* player = Make(server.Url("/Clip.mp4"));
    // There is no Prepare here: Play has to open the clip by itself and still be playing once the
    // preparation is reported.
    player->Play();
    ASSERT_TRUE(StepUntil([&] { return prepared == 1; }));
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(StepUntil([&] { return !player->isPlaying(); })) << "it stops at the end";
    EXPECT_GT(player->time(), 1.5);
    EXPECT_GT(player->frameCount(), 10u);
    EXPECT_GT(BrightPixels(*player), 0) << "the last frame stays";
    // The time was above 1.5 at the end, so a reading below 1.0 after this can only come from a
    // restart.
    player->Play();
    EXPECT_TRUE(player->isPlaying());
    ASSERT_TRUE(StepUntil([&] { return player->time() < 1.0; })) << "from the beginning";
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, FailuresAreReportedOnceAsErrors) {
    struct Case {
        const char* name;
        std::string url;
    } cases[] = {
        {"missing file", server.Url("/Missing.mp4")},
        {"refused connection",
         "http://127.0.0.1:" + std::to_string(test::LoopbackHttpServer::RefusedPort()) + "/Clip.mp4"},
        {"not a video", server.Url("/Text.mp4")},
    };
    // Answers with status 200 and a video content type, so only the content itself can make the
    // player fail.
    server.Answer("/Text.mp4", 200, "this is no video", "video/mp4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        prepared = 0;
        VideoPlayer* player = Make(c.url);
        player->Play();
        ASSERT_TRUE(StepUntil([&] { return !errors.empty(); }));
        // Goes on stepping after the first error, so that a second report of the same failure
        // would be counted.
        for (int i = 0; i < 30; ++i)
            rt.Step(test::kFrameSeconds);
        EXPECT_EQ(errors.size(), 1u);
        EXPECT_FALSE(errors.front().empty());
        EXPECT_EQ(prepared, 0);
        EXPECT_FALSE(player->isPrepared());
        EXPECT_FALSE(player->isPlaying());
        // The cases share `errors` and `prepared`; a player left alive could still report into the
        // next case.
        DestroyImmediate(player->gameObject());
    }
    EXPECT_TRUE(onMainThread);
}

TEST_F(VideoPlayerTest, SoundFollowsTheGlobalVolume) {
    VideoPlayer* player = Make(server.Url("/Clip.mp4"));
    AudioListener::SetVolume(0.25f);
    player->Prepare();
    ASSERT_TRUE(StepUntil([&] { return prepared > 0; }));
    // The decoder's scale runs to 100, so 0.25 becomes 25. That fraction is exact in a float,
    // which allows an exact comparison; 0.6f is not, hence the tolerance further down.
    EXPECT_DOUBLE_EQ(player->decoderVolume(), 25);
    AudioListener::SetVolume(0.6f);
    rt.Step(test::kFrameSeconds);
    ASSERT_TRUE(StepUntil([&] { return player->decoderVolume() > 59.9; }));
    EXPECT_NEAR(player->decoderVolume(), 60, 0.01);
}

TEST_F(VideoPlayerTest, ListenersAttachOncePerOwnerAndGoWithTheirOwnerOrThePlayer) {
    VideoPlayer* player = Make(server.Url("/Clip.mp4"));
    int second = 0;
    // Attaching again for the same owner replaces the listener.
    player->prepareCompleted.Attach(*listener, [&](VideoPlayer&) { ++second; });
    EXPECT_EQ(player->prepareCompleted.size(), 1u);
    player->Prepare();
    ASSERT_TRUE(StepUntil([&] { return second > 0; }));
    // The counting listener from Make had the same owner and was replaced, so only `second` moved.
    EXPECT_EQ(prepared, 0);

    // A listener whose owner is gone is dropped.
    GameObject* owner = GameObject::Create("Owner");
    VideoPlayer* other = Make(server.Url("/Clip.mp4"), owner->transform());
    DestroyImmediate(owner);
    other->Prepare();
    // Asks the player itself, because with its listeners gone `prepared` can't show that the
    // opening has finished.
    ASSERT_TRUE(StepUntil([&] { return other->isPrepared(); }));
    // A player destroyed while it opens reports nothing.
    server.Hold("/Clip.mp4");
    VideoPlayer* doomed = Make(server.Url("/Clip.mp4"));
    doomed->Prepare();
    // One step with the answer held back lets the opening get under way, so the player is
    // destroyed in the middle of it and the answer is released only afterwards.
    rt.Step(test::kFrameSeconds);
    DestroyImmediate(doomed->gameObject());
    server.Release();
    for (int i = 0; i < 60; ++i)
        rt.Step(test::kFrameSeconds);
    // Covers both players: `other`, which did prepare but had lost its listeners, and `doomed`,
    // which was destroyed while opening.
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
