// What the banner generator wrote into the home page's package: three JPEG pictures of the carousel's
// proportions, each with its light title lettering on the left over a darker sky, and a picture on the
// right that is neither the sky nor blank; and the tutorial picture's placeholder, at the size it is shown.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path BannerDir() {
    return fs::path(TERVANE_TEST_DATA_DIR).parent_path() /
           "content/packages/HomePage/Assets/HotUpdateResources/Tervane/HomePage/Banners";
}

// Share of pixels in the rectangle that are nearly white, and that differ clearly from the pixel above
// the rectangle's top-left corner (the sky at that height).
struct Coverage {
    double white = 0;
    double notSky = 0;
};

Coverage Measure(SDL_Surface* s, SDL_Rect r) {
    Coverage c;
    auto at = [s](int x, int y) {
        Uint8 red, green, blue;
        Uint32 v = *reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4);
        SDL_GetRGB(v, s->format, &red, &green, &blue);
        return SDL_Color{red, green, blue, 255};
    };
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y) {
        SDL_Color sky = at(4, y);
        for (int x = r.x; x < r.x + r.w; ++x) {
            SDL_Color p = at(x, y);
            c.white += p.r > 235 && p.g > 235 && p.b > 235;
            c.notSky += std::abs(p.r - sky.r) + std::abs(p.g - sky.g) + std::abs(p.b - sky.b) > 60;
            ++count;
        }
    }
    c.white /= count;
    c.notSky /= count;
    return c;
}

TEST(HomeBanners, ThreeCarouselPicturesWithTitleAndPicture) {
    for (int i = 1; i <= 3; ++i) {
        fs::path file = BannerDir() / ("HomeBanner" + std::to_string(i) + ".jpg");
        SCOPED_TRACE(file.string());
        SDL_Surface* loaded = IMG_Load(file.c_str());
        ASSERT_NE(loaded, nullptr) << IMG_GetError();
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 1380);
        EXPECT_EQ(s->h, 552);
        Coverage title = Measure(s, {90, 180, 600, 100});
        EXPECT_GT(title.white, 0.15) << "the title is lettered in white";
        Coverage picture = Measure(s, {880, 150, 440, 300});
        EXPECT_GT(picture.notSky, 0.1) << "something is drawn on the right";
        Coverage corner = Measure(s, {0, 0, 40, 552});
        EXPECT_LT(corner.white, 0.02) << "the sky itself is not white";
        SDL_FreeSurface(s);
    }
}

TEST(HomeBanners, TheTutorialPlaceholderShowsAFrameAndItsLineAtItsShownSize) {
    SDL_Surface* loaded = IMG_Load((BannerDir() / "TutorialLoading.jpg").c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(s, nullptr);
    // Inside the training tab's picture panel (544 x 256), the proportions of the tutorial pictures.
    EXPECT_EQ(s->w, 384);
    EXPECT_EQ(s->h, 256);
    EXPECT_GT(Measure(s, {128, 52, 128, 96}).notSky, 0.1) << "the picture frame";
    EXPECT_GT(Measure(s, {100, 180, 184, 36}).notSky, 0.05) << "the loading line";
    EXPECT_LT(Measure(s, {0, 0, 60, 256}).notSky, 0.01) << "the margins are the plain background";
    SDL_FreeSurface(s);
}

}  // namespace
