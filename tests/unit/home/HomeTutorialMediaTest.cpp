// The training tab's tutorial picture and video against a loopback content server: the address by the
// training's name, the placeholder, the width scaling, the shared cache and its end with the page, the
// failure marker with its retry, the pause after preparation, and one toast per failing video.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "LoopbackHttpServer.h"
#include "StepUntil.h"
#include "core/HttpsConfig.h"
#include "core/tools/CommonTools.h"
#include "home/HomeImageProducts.h"
#include "home/HomeVideoPlayer.h"
#include "net/HTTPWebRequest.h"
#include "platform/object/Objects.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/RectTransform.h"
#include "platform/web/WebRequestSystem.h"

using namespace platform;

namespace {

// A training's name is both its file name on the server and its key in the picture cache. Its
// characters take three UTF-8 bytes each, so these four reach the server as twelve percent
// escapes, which the tests compare with the raw request target.
const std::string kPlaneWars = "飞机大战";
const std::string kSharpness = "敏锐度训练";
const std::string kTextSelect = "选择填空";

// Binary mode keeps picture and video bytes unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A JPEG picture of this size.
std::string Picture(int width, int height) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 90, 160, 220));
    // The process id keeps test processes running side by side from overwriting each other's
    // picture.
    auto file =
        std::filesystem::temp_directory_path() / ("tervane-picture-" + std::to_string(::getpid()) + ".jpg");
    IMG_SaveJPG(s, file.c_str(), 80);
    SDL_FreeSurface(s);
    // The bytes must be in memory before the file is removed on the next line.
    std::string bytes = Read(file);
    std::filesystem::remove(file);
    return bytes;
}

// The path stays unencoded because the server's answers and request counts are looked up by the
// decoded path; only a request's target holds the escapes.
std::string ImagePath(const std::string& name) {
    return "/Tervane/HotUpdateResources/ImageTutorial/" + name + ".jpg";
}
std::string VideoPath(const std::string& name) {
    return "/Tervane/HotUpdateResources/VideoTutorial/" + name + ".mp4";
}

// Each test gets its own runtime, web system and server, but the hosts, the picture cache and the
// toasts are static and outlive the fixture. SetUp and TearDown therefore both reset them.
class HomeTutorialMediaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HttpsConfig::Hosts hosts = HttpsConfig::Defaults();
        // Only the resource address is redirected to the loopback server; the other hosts keep
        // their defaults.
        hosts.ResourceUrl = server.Url();
        HttpsConfig::Use(hosts);
        // A picture left by an earlier test would be shown from the cache, and the request counts
        // below would come out too low.
        HomeImageProducts::DicImages.clear();
        // Called for its side effect: taking the toasts empties the list, so a test sees only its
        // own.
        CommonTools::TakeToasts();
        rt.AddService(web);
        GameObject::Create("HTTPWebRequest")->AddComponent<HTTPWebRequest>()->SetWebRequestSystem(&web);
    }
    void TearDown() override {
        // The server goes away with the fixture, so its address must not stay configured for later
        // tests.
        HttpsConfig::Use(HttpsConfig::Defaults());
        HomeImageProducts::DicImages.clear();
        CommonTools::TakeToasts();
    }
    bool StepUntil(const std::function<bool()>& done) { return ::test::StepUntil(rt, done); }
    // Steps a fixed number of frames, for checks that something does not happen, where there is no
    // condition to wait for.
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            rt.Step(::test::kFrameSeconds);
    }

    // Builds the panel with its failure marker and loaded object hidden, so that finding one
    // active later proves the component showed it. With isLood true a later name replaces the
    // picture; with false the first one stays.
    HomeImageProducts* MakePicture(bool isLood) {
        GameObject* panel = GameObject::Create("ImagePanel");
        panel->ReplaceTransform<RectTransform>();
        auto* products = panel->AddComponent<HomeImageProducts>();
        GameObject* image = GameObject::Create("Image", panel);
        auto* rect = image->ReplaceTransform<RectTransform>();
        // Both coordinates differ from zero so that a load's effect is visible: x stays 12 while y
        // goes from 40 to 0.
        rect->anchoredPosition = {12, 40};
        products->ImageProducts = image->AddComponent<Image>();
        products->ImageProductsFail = GameObject::Create("Fail", panel);
        products->ImageProductsFail->SetActive(false);
        GameObject* loaded = GameObject::Create("Loaded", panel);
        loaded->SetActive(false);
        products->LoadedObjects = {Ref<GameObject>(loaded)};
        products->ImageLoad = placeholder;
        products->IsLood = isLood;
        return products;
    }
    // The cast relies on MakePicture having replaced the image's transform with a RectTransform.
    static Vector2 Size(const HomeImageProducts* p) {
        return dynamic_cast<RectTransform*>(p->ImageProducts->transform())->sizeDelta;
    }

    HomeVideoPlayer* MakeVideo(bool isPlayin) {
        GameObject* panel = GameObject::Create("VideoPanel");
        auto* home = panel->AddComponent<HomeVideoPlayer>();
        GameObject* screen = GameObject::Create("Screen", panel);
        screen->AddComponent<Image>();
        home->VideoPlayer = screen->AddComponent<VideoPlayer>();
        // Walks the addresses of the four marker fields, so each gets its own hidden object.
        for (auto* field : {&home->PauseVideo, &home->PlayVideo, &home->VideoLoad, &home->VideoFail}) {
            *field = GameObject::Create("Marker", panel);
            (*field)->SetActive(false);
        }
        home->IsPlayin = isPlayin;
        return home;
    }
    // Counts only the video error among the toasts but takes them all, so a second call counts
    // just what came after the first.
    int VideoToasts() {
        int n = 0;
        for (auto& t : CommonTools::TakeToasts())
            n += t == HomeVideoPlayer::kVideoError;
        return n;
    }

    // Members are destroyed in reverse order, so the runtime is built first and goes last.
    Runtime rt;
    WebRequestSystem web;
    test::LoopbackHttpServer server;
    // Its 64 by 48 size differs from every served picture's, so the displayed size alone tells
    // which one is showing.
    std::shared_ptr<Texture2D> placeholder = std::make_shared<Texture2D>(Picture(64, 48));
};

TEST_F(HomeTutorialMediaTest, ThePictureComesByItsEncodedNameAtTheDisplayWidthAndIsCached) {
    server.Answer(ImagePath(kPlaneWars), 200, Picture(1536, 1024), "image/jpeg");
    HomeImageProducts* products = MakePicture(true);
    products->ImageLoading(kPlaneWars);
    EXPECT_EQ(products->ImageProducts->sprite, placeholder) << "the placeholder while it loads";
    EXPECT_EQ(Size(products), (Vector2{64, 48})) << "at the placeholder's own size";
    EXPECT_EQ(dynamic_cast<RectTransform*>(products->ImageProducts->transform())->anchoredPosition,
              (Vector2{12, 0}));
    ASSERT_TRUE(StepUntil([&] { return products->_loading; }));
    // The width becomes 768 and the height keeps the ratio: 1024 * 768 / 1536 = 512.
    EXPECT_EQ(Size(products), (Vector2{768, 512}));
    EXPECT_TRUE(products->LoadedObjects[0]->activeSelf());
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].path, ImagePath(kPlaneWars));
    EXPECT_EQ(server.Requests()[0].target,
              "/Tervane/HotUpdateResources/ImageTutorial/%E9%A3%9E%E6%9C%BA%E5%A4%A7%E6%88%98.jpg");
    ASSERT_TRUE(HomeImageProducts::DicImages.contains(kPlaneWars));
    auto picture = products->ImageProducts->sprite;

    // Another training and back: the placeholder first, then the cached picture without a request.
    server.Answer(ImagePath(kSharpness), 200, Picture(800, 400), "image/jpeg");
    products->ImageLoading(kSharpness);
    // The first picture already set _loading, so the new cache entry is what marks the second
    // one's arrival. Its height is 400 * 768 / 800 = 384.
    ASSERT_TRUE(StepUntil([&] { return HomeImageProducts::DicImages.contains(kSharpness); }));
    EXPECT_EQ(Size(products), (Vector2{768, 384}));
    products->ImageLoading(kPlaneWars);
    EXPECT_EQ(products->ImageProducts->sprite, picture);
    EXPECT_EQ(Size(products), (Vector2{768, 512}));
    EXPECT_EQ(products->_imageName, kSharpness) << "a cached picture leaves the last requested name";
    // Gives an unwanted third request time to reach the server before the count is checked.
    Frames(10);
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(HomeTutorialMediaTest, WithoutReloadingTheFirstPictureStays) {
    server.Answer(ImagePath(kPlaneWars), 200, Picture(1536, 1024), "image/jpeg");
    HomeImageProducts* products = MakePicture(false);
    products->ImageLoading(kPlaneWars);
    ASSERT_TRUE(StepUntil([&] { return products->_loading; }));
    auto first = products->ImageProducts->sprite;
    products->ImageLoading(kSharpness);
    Frames(10);
    EXPECT_EQ(products->ImageProducts->sprite, first);
    EXPECT_EQ(server.Requests().size(), 1u) << "no request for the second training";
}

TEST_F(HomeTutorialMediaTest, LeavingThePageEmptiesTheCache) {
    server.Answer(ImagePath(kPlaneWars), 200, Picture(1536, 1024), "image/jpeg");
    HomeImageProducts* products = MakePicture(true);
    products->ImageLoading(kPlaneWars);
    ASSERT_TRUE(StepUntil([&] { return products->_loading; }));
    EXPECT_EQ(HomeImageProducts::DicImages.size(), 1u);
    // Immediate destruction empties the cache within the call, so the next line can check it
    // without stepping a frame.
    DestroyImmediate(products->gameObject());
    EXPECT_TRUE(HomeImageProducts::DicImages.empty());
    // The page opened again fetches anew.
    HomeImageProducts* again = MakePicture(true);
    again->ImageLoading(kPlaneWars);
    ASSERT_TRUE(StepUntil([&] { return again->_loading; }));
    EXPECT_EQ(server.RequestCount(ImagePath(kPlaneWars)), 2);
}

TEST_F(HomeTutorialMediaTest, AFailedPictureShowsTheMarkerAndItsRetryAsksAgain) {
    // No answer is registered for this name yet, which is what makes the first request fail.
    HomeImageProducts* products = MakePicture(true);
    products->ImageLoading(kTextSelect);
    ASSERT_TRUE(StepUntil([&] { return products->ImageProductsFail->activeSelf(); }));
    EXPECT_FALSE(CommonTools::TakeToasts().empty()) << "the request layer's toast";
    EXPECT_FALSE(products->_loading);
    EXPECT_TRUE(HomeImageProducts::DicImages.empty());
    server.Answer(ImagePath(kTextSelect), 200, Picture(1536, 1024), "image/jpeg");
    // The retry takes no name and asks for the failed one again, so the answer has to be
    // registered before it.
    products->ResterLoading();
    EXPECT_FALSE(products->ImageProductsFail->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return products->_loading; }));
    EXPECT_EQ(server.RequestCount(ImagePath(kTextSelect)), 2);
    EXPECT_EQ(Size(products), (Vector2{768, 512}));
}

TEST_F(HomeTutorialMediaTest, AfterPreparationTheVideoPlaysOrWaitsPausedWithThePlayButton) {
    server.Answer(VideoPath(kPlaneWars), 200, Read(TERVANE_TEST_CLIP), "video/mp4");
    for (bool isPlayin : {false, true}) {
        SCOPED_TRACE(isPlayin ? "IsPlayin" : "not IsPlayin");
        HomeVideoPlayer* home = MakeVideo(isPlayin);
        home->VideoLoading(kPlaneWars);
        EXPECT_TRUE(home->VideoLoad->activeSelf());
        // The handler has to finish in the step that reports the video prepared, since the markers
        // are checked without another frame.
        ASSERT_TRUE(StepUntil([&] { return home->VideoPlayer->isPrepared(); }));
        EXPECT_FALSE(home->VideoLoad->activeSelf());
        EXPECT_FALSE(home->VideoFail->activeSelf());
        EXPECT_EQ(home->PlayVideo->activeSelf(), !isPlayin);
        EXPECT_EQ(home->VideoPlayer->isPlaying(), isPlayin);
        if (!isPlayin) {
            home->ButtonPlayVideo();
            EXPECT_TRUE(home->VideoPlayer->isPlaying());
            home->ButtonPauseVideo();
            EXPECT_FALSE(home->VideoPlayer->isPlaying());
        }
        EXPECT_EQ(home->VideoPlayer->prepareCompleted.size(), 1u);
        // Removes this panel so that the second round starts with a player of its own.
        DestroyImmediate(home->gameObject());
    }
    auto targets = server.Targets();
    ASSERT_FALSE(targets.empty());
    // Only the first target is compared, so the test does not depend on how many requests a video
    // takes.
    EXPECT_EQ(targets.front(),
              "/Tervane/HotUpdateResources/VideoTutorial/%E9%A3%9E%E6%9C%BA%E5%A4%A7%E6%88%98.mp4");
    EXPECT_EQ(VideoToasts(), 0);
}

TEST_F(HomeTutorialMediaTest, ThreeTrainingsInARowAndAFailingVideoShowOneToast) {
    HomeVideoPlayer* home = MakeVideo(true);
    home->VideoLoading(kSharpness);
    // One frame between the calls lets each load get under way before the next name replaces it.
    // None of the three has an answer.
    Frames(1);
    home->VideoLoading(kTextSelect);
    Frames(1);
    home->VideoLoading(kPlaneWars);
    ASSERT_TRUE(StepUntil([&] { return home->VideoFail->activeSelf(); }));
    // Leaves time for late errors of the two replaced videos, which would raise the toast count
    // above one.
    Frames(60);
    EXPECT_EQ(VideoToasts(), 1);
    EXPECT_FALSE(home->VideoLoad->activeSelf());
    EXPECT_EQ(home->VideoPlayer->errorReceived.size(), 1u) << "the handler is attached once";
    // Its retry prepares the same video again.
    server.Answer(VideoPath(kPlaneWars), 200, Read(TERVANE_TEST_CLIP), "video/mp4");
    home->ResterLoading();
    EXPECT_FALSE(home->VideoFail->activeSelf());
    EXPECT_TRUE(home->VideoLoad->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return home->VideoPlayer->isPrepared(); }));
    EXPECT_FALSE(home->VideoLoad->activeSelf());
    // The earlier count took the first failure's toast, so zero here speaks for the retry alone.
    EXPECT_EQ(VideoToasts(), 0);
}

}  // namespace
