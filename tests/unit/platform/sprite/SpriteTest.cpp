/*
 * Checks the camera's coordinate conversion and the choice of the main camera, then draws plain
 * coloured sprites offscreen and reads single pixels back. The arithmetic rests on a screen of 750
 * x 1624 pixels with its centre at (375, 812), where an orthographic size of 8.12 makes one world
 * unit 100 pixels. Sample points are chosen to lie inside one sprite, in an overlap or just
 * outside.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/sprite/Camera.h"
#include "platform/sprite/SpriteRenderer.h"
#include "unit/platform/backend/RenderTestSupport.h"

using namespace platform;
using rendertest::Near;

namespace {

// A one-colour PNG of w x h pixels, as a picture asset.
std::shared_ptr<Texture2D> Picture(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, r, g, b, 255));
    // SDL_RWFromMem cannot grow its memory, so the encoded picture has to fit in these 64 KiB;
    // larger or more detailed pictures would need more.
    std::vector<char> buffer(1 << 16);
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The final 0 leaves the stream open, because its position is still needed to learn how many
    // bytes were written.
    IMG_SavePNG_RW(s, out, 0);
    auto size = static_cast<size_t>(SDL_RWtell(out));
    SDL_RWclose(out);
    SDL_FreeSurface(s);
    return std::make_shared<Texture2D>(std::string(buffer.data(), size));
}

class SpriteTest : public rendertest::OffscreenTest {};

TEST_F(SpriteTest, CameraConvertsBetweenScreenAndWorld) {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->gameObject()->SetTag("MainCamera");
    camera->orthographicSize = 8.12f;  // 1624 px high: 100 px per unit
    camera->transform()->localPosition = {1, 2, -10};
    EXPECT_EQ(Camera::main(), camera);
    Vector3 centre = camera->ScreenToWorldPoint({375, 812, 0});
    EXPECT_NEAR(centre.x, 1, 1e-4);
    EXPECT_NEAR(centre.y, 2, 1e-4);
    // The screen origin is the top left and y runs downwards, while world y runs upwards. The
    // corner is therefore 3.75 units left of the camera and 8.12 above it: (-2.75, 10.12).
    Vector3 topLeft = camera->ScreenToWorldPoint({0, 0, 0});
    EXPECT_NEAR(topLeft.x, 1 - 3.75f, 1e-3);
    EXPECT_NEAR(topLeft.y, 2 + 8.12f, 1e-3);
    Vector3 back = camera->WorldToScreenPoint(topLeft);
    // The tolerance here is in pixels; an error of 1e-4 units already makes 0.01 of a pixel.
    EXPECT_NEAR(back.x, 0, 1e-2);
    EXPECT_NEAR(back.y, 0, 1e-2);
}

TEST_F(SpriteTest, MainIsTheTaggedActiveCameraElseTheFirst) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto* first = GameObject::Create("First")->AddComponent<Camera>();
    auto* tagged = GameObject::Create("Tagged")->AddComponent<Camera>();
    EXPECT_EQ(Camera::main(), first);
    tagged->gameObject()->SetTag("MainCamera");
    EXPECT_EQ(Camera::main(), tagged);
    // A disabled camera loses its claim even with the tag, and the choice falls back to the first
    // one.
    tagged->SetEnabled(false);
    EXPECT_EQ(Camera::main(), first);
    tagged->SetEnabled(true);
    first->gameObject()->SetActive(false);
    DestroyImmediate(tagged->gameObject());
    EXPECT_EQ(Camera::main(), nullptr) << "an inactive camera does not count";
    first->gameObject()->SetActive(true);
    EXPECT_EQ(Camera::main(), first);
}

TEST_F(SpriteTest, SpritesDrawUnderTheCanvasInSortingOrder) {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->orthographicSize = 8.12f;
    camera->backgroundColor = {0, 0, 0, 1};
    auto place = [&](const char* name, std::shared_ptr<Texture2D> pic, Vector3 at, int order) {
        auto* s = GameObject::Create(name)->AddComponent<SpriteRenderer>();
        s->sprite = std::move(pic);
        s->sortingOrder = order;
        s->transform()->localPosition = at;
        return s;
    };
    // 100 x 100 px pictures are one unit, so 100 screen pixels here.
    place("Blue", Picture(100, 100, 0, 0, 255), {0.25f, 0, 0}, 2);
    // Red is created after Blue but has the lower order, so Blue on top proves that sorting goes
    // by sortingOrder and not by creation.
    place("Red", Picture(100, 100, 255, 0, 0), {0, 0, 0}, 1);
    auto* scaled = place("Green", Picture(100, 100, 0, 255, 0), {-3, 5, 0}, 0);
    scaled->transform()->localScale = {0.5f, 2, 1};
    rt->Step(1.0f / 60);

    // Red covers x from 325 to 425 and Blue from 350 to 450. So 335 lies in Red alone, 415 in both
    // and 295 in neither.
    EXPECT_TRUE(Near(At(375 - 40, 812), 255, 0, 0)) << rendertest::Show(At(335, 812));
    EXPECT_TRUE(Near(At(375 + 40, 812), 0, 0, 255)) << "higher order on top";
    EXPECT_TRUE(Near(At(375 - 80, 812), 0, 0, 0)) << "background outside";
    // Green: centre (75, 312), 50 x 200 px.
    EXPECT_TRUE(Near(At(75, 312 - 90), 0, 255, 0));
    // Green reaches from x 50 to 100, so 105 is just outside; at full width it would have been
    // covered.
    EXPECT_TRUE(Near(At(75 + 30, 312), 0, 0, 0));
}

TEST_F(SpriteTest, AdditiveSpritesKeepBothColoursWhereTheyOverlap) {
    auto* camera = GameObject::Create("Main Camera")->AddComponent<Camera>();
    camera->orthographicSize = 8.12f;
    camera->backgroundColor = {0, 0, 0, 1};
    auto place = [&](const char* name, Color colour, float x, SpriteBlend blend) {
        auto* s = GameObject::Create(name)->AddComponent<SpriteRenderer>();
        s->sprite = Picture(100, 100, 255, 255, 255);  // a white silhouette, tinted by `colour`
        s->color = colour;
        s->blend = blend;
        s->transform()->localPosition = {x, 0, 0};
        return s;
    };
    // Red covers x 325 to 425 and Blue 350 to 450, so 385 lies in both, where the sum is (255, 0,
    // 255), and 435 in Blue alone.
    place("Red", {1, 0, 0, 1}, 0, SpriteBlend::Additive);
    auto* blue = place("Blue", {0, 0, 1, 1}, 0.25f, SpriteBlend::Additive);
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(375 - 40, 812), 255, 0, 0)) << rendertest::Show(At(335, 812));
    EXPECT_TRUE(Near(At(375 + 10, 812), 255, 0, 255))
        << "both layers whole: " << rendertest::Show(At(385, 812));
    EXPECT_TRUE(Near(At(375 + 60, 812), 0, 0, 255));

    // Only the blend mode changes. An opaque Blue now hides Red at the same pixel, which also
    // shows that Blue is drawn second although neither sprite sets a sorting order.
    blue->blend = SpriteBlend::Alpha;
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(375 + 10, 812), 0, 0, 255)) << "painted over";
}

}  // namespace
