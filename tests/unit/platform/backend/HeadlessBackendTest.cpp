/*
 * Draws small scenes into an offscreen surface and judges the result by pixels, frame counts and
 * text cache counters. The usual path is Load, which parses the scene and steps the runtime once,
 * then further calls to Step, then a look at the surface or at a saved PNG. Screen and Input hold
 * static state shared with other tests: the fixture restores the screen size, while the input test
 * resets Input itself at both ends.
 */
#include "platform/backend/headless/HeadlessBackend.h"

#include <unistd.h>

#include "platform/input/Input.h"
#include "platform/ui/Text.h"
#include "unit/platform/backend/RenderTestSupport.h"

using namespace platform;
using namespace rendertest;

namespace {

// A white page; a red rounded card 300 x 200 with corners of 60 at canvas (225..525, 1012..1212), that
// is screen (225..525, 412..612) at the reference size; a Chinese label below it.
const char* kCard = R"({"objects":[
  {"name":"Canvas","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                 {"type":"Canvas"}],
   "children":[
     {"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                  {"type":"Image","color":"#ffffff"}]},
     {"name":"Card","components":[{"type":"RectTransform","anchoredPosition":[0,300],"sizeDelta":[300,200]},
                                  {"type":"Image","color":"#e02020","cornerRadius":60}]},
     {"name":"Label","components":[{"type":"RectTransform","anchoredPosition":[0,-200],"sizeDelta":[600,100]},
                                   {"type":"Text","text":"你好，世界","fontSize":48,"color":"#202020"}]}
   ]}
]})";

class HeadlessBackendTest : public OffscreenTest {};

// The process id in the name keeps test processes running at the same time from overwriting each
// other's file; the caller removes it.
std::filesystem::path TempPng(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string(name) + "-" + std::to_string(getpid()) + ".png");
}

TEST_F(HeadlessBackendTest, ScreenshotShowsARoundedCardAndChineseText) {
    Load(kCard);
    auto file = TempPng("tervane-card");
    std::string error;
    ASSERT_TRUE(screen->Screenshot(file, &error)) << error;
    SDL_Surface* png = IMG_Load(file.c_str());
    ASSERT_NE(png, nullptr) << IMG_GetError();
    EXPECT_EQ(png->w, 750);
    EXPECT_EQ(png->h, 1624);
    auto px = [&](int x, int y) { return PixelAt(png, x, y); };
    EXPECT_TRUE(Near(px(375, 512), 0xe0, 0x20, 0x20)) << Show(px(375, 512));  // middle of the card
    EXPECT_TRUE(Near(px(227, 512), 0xe0, 0x20, 0x20)) << Show(px(227, 512));  // middle of its left edge
    EXPECT_TRUE(Near(px(375, 414), 0xe0, 0x20, 0x20)) << Show(px(375, 414));  // middle of its top edge
    // The corner's circle has its centre at (285, 472). This pixel is 58 away from it on both
    // axes, about 82 in a straight line, so it lies beyond the radius of 60 and shows the page.
    EXPECT_TRUE(Near(px(227, 414), 255, 255, 255)) << Show(px(227, 414));     // corner: outside the radius
    EXPECT_TRUE(Near(px(522, 609), 255, 255, 255)) << Show(px(522, 609));
    EXPECT_TRUE(Near(px(100, 100), 255, 255, 255)) << Show(px(100, 100));  // page
    // The edge along the curve is blended: some pixel of the corner lies between page and card.
    bool blended = false;
    // Walks the diagonal inward from the card's corner. The curve crosses it near d = 60 - 60/√2,
    // about 17. Green is 0x20 on the card and 0xff on the page, so a value strictly between 0x30
    // and 0xf0 can only be a mix of both.
    for (int d = 0; d < 60 && !blended; ++d) {
        Rgba p = px(225 + d, 412 + d);
        blended = p.g > 0x30 && p.g < 0xf0;
    }
    EXPECT_TRUE(blended);
    // The label: dark pixels in its rectangle (screen 75..675 x 962..1062), none outside.
    int dark = 0;
    for (int y = 962; y < 1062; ++y)
        for (int x = 75; x < 675; x += 1)
            if (px(x, y).r < 128) ++dark;
    EXPECT_GT(dark, 500);
    // Row 940 is 22 pixels above the label's top edge at 962, so glyphs drawn too high would show
    // up here.
    for (int x = 75; x < 675; ++x)
        EXPECT_TRUE(Near(px(x, 940), 255, 255, 255));
    SDL_FreeSurface(png);
    std::filesystem::remove(file);
}

TEST_F(HeadlessBackendTest, ScreenshotBeforeAnyFrameDrawsOne) {
    auto file = TempPng("tervane-empty");
    // Nothing was loaded or stepped before this call, so the one frame counted below must come
    // from Screenshot itself.
    ASSERT_TRUE(screen->Screenshot(file));
    EXPECT_EQ(screen->framesDrawn(), 1u);
    std::filesystem::remove(file);
    std::string error;
    EXPECT_FALSE(screen->Screenshot("/nonexistent-folder/x.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(HeadlessBackendTest, UnchangedTextIsRenderedOnceAndReused) {
    Load(kCard);
    const auto& cache = screen->renderer()->textCache();
    // Load has already stepped one frame, which accounts for the single render of the scene's only
    // label.
    uint64_t renders = cache.renders();
    EXPECT_EQ(renders, 1u);
    for (int i = 0; i < 5; ++i)
        rt->Step(1.0f / 60);
    EXPECT_EQ(cache.renders(), renders);
    EXPECT_GE(cache.hits(), 5u);
    // A new text is a new texture; the fade of a label is not.
    auto* label = rt->scenes().FindByPath("Canvas/Label")->GetComponent<Text>();
    label->text = "再见";
    rt->Step(1.0f / 60);
    EXPECT_EQ(cache.renders(), renders + 1);
    // Only the alpha changes here. The render count must stay put, so colour alpha may not be part
    // of what makes a cached texture stale.
    label->color.a = 0.5f;
    rt->Step(1.0f / 60);
    EXPECT_EQ(cache.renders(), renders + 1);
}

TEST_F(HeadlessBackendTest, FramesAreDrawnOnTheRenderStepOnly) {
    Load(kCard);
    uint64_t frames = screen->framesDrawn();
    rt->Step(1.0f / 60);
    rt->Step(1.0f / 60);
    EXPECT_EQ(screen->framesDrawn(), frames + 2);
}

TEST_F(HeadlessBackendTest, QueuedInputReachesTheNextFrame) {
    Input::Reset();
    // The closure is only queued here; the pointer event it feeds has to be visible to frame hooks
    // within the very next Step.
    screen->QueueInput([] { Input::FeedPointer({10, 20}, true); });
    bool sawDown = false;
    // The hook captures a local by reference and stays registered, so the runtime must not be
    // stepped after this test body ends.
    rt->AddFrameHook(FramePhase::AfterCoroutines, [&] { sawDown = sawDown || Input::GetPointerDown(); });
    rt->Step(1.0f / 60);
    EXPECT_TRUE(sawDown);
    EXPECT_EQ(Input::pointerPosition(), (Vector2{10, 20}));
    rt->Step(1.0f / 60);
    EXPECT_FALSE(Input::GetPointerDown());  // "down" lasts one frame
    EXPECT_TRUE(Input::GetPointer());
    Input::Reset();
}

TEST_F(HeadlessBackendTest, ResolutionChangesResizeTheOffscreenScreen) {
    // Screen reports the new width at once; the surface is compared only after a step has given
    // the back end a frame to follow.
    Screen::SetResolution(400, 300, false);
    EXPECT_EQ(Screen::width(), 400);
    rt->Step(1.0f / 60);
    EXPECT_EQ(screen->surface()->w, 400);
    EXPECT_EQ(screen->surface()->h, 300);
}

}  // namespace
