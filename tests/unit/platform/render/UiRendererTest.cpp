/*
 * Checks what the UI renderer puts on the screen. A test loads a scene from JSON, which also
 * leaves a drawn frame behind, then reads pixels back from the offscreen surface, often beside the
 * renderer's counters or the command list of its last frame. Changes made to live objects
 * afterwards show only after a Step. The default screen is 750 x 1624 with its middle at (375,
 * 812); anchored y counts upwards and pixel y downwards, so an anchored (0,-400) lands at pixel y
 * 1212. The DrawList test needs no scene and executes its commands on a software renderer of its
 * own.
 */
#include "platform/render/UiRenderer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/PictureSize.h"
#include "platform/assets/PixelTexture.h"
#include "platform/object/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "unit/platform/backend/RenderTestSupport.h"

using namespace platform;
using namespace rendertest;

namespace {

class UiRendererTest : public OffscreenTest {};

// Two full-screen canvases; the first in the file has the higher sorting order and must end up on top.
const char* kTwoCanvases = R"({"objects":[
  {"name":"Top","components":[{"type":"RectTransform"},{"type":"Canvas","sortingOrder":5}],
   "children":[{"name":"Red","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0.5,1],"sizeDelta":[0,0]},
                                          {"type":"Image","color":"#ff0000"}]}]},
  {"name":"Bottom","components":[{"type":"RectTransform"},{"type":"Canvas","sortingOrder":0}],
   "children":[{"name":"Blue","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                           {"type":"Image","color":"#0000ff"}]}]}
]})";

// The file lists the canvases in the reverse of their painting order, so a renderer that merely
// followed the file would fail. Red covers only x 0..375, which leaves x 600 to show the blue
// canvas underneath.
TEST_F(UiRendererTest, CanvasesGoBySortingOrder) {
    Load(kTwoCanvases);
    EXPECT_TRUE(Near(At(100, 800), 255, 0, 0)) << Show(At(100, 800));
    EXPECT_TRUE(Near(At(600, 800), 0, 0, 255)) << Show(At(600, 800));
    auto canvases = UiRenderer::CollectCanvases();
    ASSERT_EQ(canvases.size(), 2u);
    // The list runs from back to front: the lowest sorting order comes first and is painted first.
    EXPECT_EQ(canvases[0].canvas->gameObject()->name(), "Bottom");
}

// Siblings: later on top; an inactive object and its children are not drawn; groups multiply their alpha.
const char* kTree = R"({"objects":[
  {"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
   "children":[
     {"name":"White","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                   {"type":"Image","color":"#ffffff"}]},
     {"name":"Green","components":[{"type":"RectTransform","anchoredPosition":[-200,0],"sizeDelta":[200,200]},
                                   {"type":"Image","color":"#00ff00"}]},
     {"name":"Black","components":[{"type":"RectTransform","anchoredPosition":[-150,0],"sizeDelta":[200,200]},
                                   {"type":"Image","color":"#000000"}]},
     {"name":"Hidden","active":false,
      "components":[{"type":"RectTransform","anchoredPosition":[200,0],"sizeDelta":[200,200]},
                    {"type":"Image","color":"#ff0000"}]},
     {"name":"Faded","components":[{"type":"RectTransform","anchoredPosition":[0,-400],"sizeDelta":[400,200]},
                                   {"type":"CanvasGroup","alpha":0.5}],
      "children":[{"name":"Inner","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                                {"type":"CanvasGroup","alpha":0.5}],
                   "children":[{"name":"Ink","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                                          {"type":"Image","color":"#000000"}]}]}]}
   ]}
]})";

TEST_F(UiRendererTest, HierarchyOrderActiveStateAndGroupAlpha) {
    Load(kTree);
    // Green spans screen x 75..275, black 125..325, both y 712..912.
    EXPECT_TRUE(Near(At(100, 800), 0, 255, 0)) << Show(At(100, 800));
    // x 200 lies in 125..275, where both squares overlap, so black here proves that the later
    // sibling is painted over the earlier one.
    EXPECT_TRUE(Near(At(200, 800), 0, 0, 0)) << Show(At(200, 800));
    EXPECT_TRUE(Near(At(575, 800), 255, 255, 255)) << Show(At(575, 800));  // the inactive red square
    // Black at 0.5 x 0.5 over white: three quarters white.
    EXPECT_TRUE(Near(At(375, 1212), 191, 191, 191, 4)) << Show(At(375, 1212));
    rt->scenes().FindByPath("Canvas/Hidden")->SetActive(true);
    // Zero on the outer group takes the product to 0 whatever the inner group's 0.5 says, so the
    // white page must show through unchanged.
    rt->scenes().FindByPath("Canvas/Faded")->GetComponent<CanvasGroup>()->alpha = 0;
    // Both changes are made on live objects without a reload; the next Step has to pick up the
    // active flag and the alpha together.
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(575, 800), 255, 0, 0)) << Show(At(575, 800));
    EXPECT_TRUE(Near(At(375, 1212), 255, 255, 255)) << Show(At(375, 1212));
}

// A canvas that covers the screen with an opaque image hides the canvases below it, which are then not
// gathered at all; a see-through cover does not.
TEST_F(UiRendererTest, CanvasesUnderAnOpaqueFullScreenCanvasAreNotGathered) {
    Load(R"({"objects":[
      {"name":"Cover","components":[{"type":"RectTransform"},{"type":"Canvas","sortingOrder":10}],
       "children":[{"name":"Panel","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                                 {"type":"Image","color":"#f4f8fc"}],
                    "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":[400,60]},
                                                              {"type":"Text","text":"正在加载"}]}]}]},
      {"name":"Page","components":[{"type":"RectTransform"},{"type":"Canvas"}],
       "children":[{"name":"Blue","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[0.5,1],"sizeDelta":[0,0]},
                                                {"type":"Image","color":"#0000ff"}]},
                   {"name":"Title","components":[{"type":"RectTransform","sizeDelta":[400,60]},
                                                 {"type":"Text","text":"首页"}]}]}]})");
    // Held by reference, so the same name gives the new counts after each later Step.
    const auto& stats = screen->renderer()->stats();
    EXPECT_TRUE(Near(At(100, 800), 244, 248, 252)) << Show(At(100, 800));
    // The scene has two images and two texts. Counts of one each mean that Panel and Label were
    // gathered while Blue and Title, on the covered canvas, were left out.
    EXPECT_EQ(stats.images, 1);
    EXPECT_EQ(stats.texts, 1);
    auto* panel = rt->scenes().FindByPath("Cover/Panel")->GetComponent<Image>();
    // Alpha alone decides here: the panel still fills the screen, but it no longer hides what is
    // below, so the lower canvas has to be gathered again.
    panel->color.a = 0.5f;
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.images, 2);
    EXPECT_EQ(stats.texts, 2);
    // Half of (244, 248, 252) over half of (0, 0, 255) gives (122, 124, 253.5); the tolerance of 3
    // takes up the rounding.
    EXPECT_TRUE(Near(At(100, 800), 122, 124, 253, 3)) << Show(At(100, 800));
    rt->scenes().FindByPath("Cover")->SetActive(false);
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(100, 800), 0, 0, 255)) << Show(At(100, 800));
    // One text again, but this time it is Title: Label went with its inactive canvas, and Page is
    // no longer covered.
    EXPECT_EQ(stats.texts, 1);
}

TEST_F(UiRendererTest, SurvivorsCanvasIsDrawnAcrossSceneLoads) {
    Load(
        R"({"objects":[{"name":"Keep","components":[{"type":"RectTransform"},{"type":"Canvas","sortingOrder":10}],
      "children":[{"name":"Bar","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
                                               "pivot":[0.5,1],"sizeDelta":[0,100]},
                                              {"type":"Image","color":"#00ff00"}]}]}]})");
    // This has to come before the second Load, which would otherwise take Keep away with the rest
    // of the first scene.
    DontDestroyOnLoad(rt->scenes().FindByPath("Keep"));
    // The new page fills the whole screen with opaque blue at sorting order 0, so the green bar
    // can show only if the surviving canvas is still drawn, and above it.
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                               {"type":"Image","color":"#0000ff"}]}]}]})");
    // The bar hangs from the top edge with a height of 100 and so covers y 0..100; y 50 is inside
    // it and y 800 is well below.
    EXPECT_TRUE(Near(At(375, 50), 0, 255, 0)) << Show(At(375, 50));
    EXPECT_TRUE(Near(At(375, 800), 0, 0, 255)) << Show(At(375, 800));
}

// A white page stretched over the whole canvas: white pixels mark exactly the canvas's area, and
// black ones the bars around it.
const char* kFullPage =
    R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
  "children":[{"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                           {"type":"Image","color":"#ffffff"}]}]}]})";

// The scale is the smaller of 1600/750 = 2.13 and 900/1624 = 0.554, so height is the limit. The
// canvas becomes about 415.6 pixels wide, which leaves some 592 on either side.
TEST_F(UiRendererTest, WideScreenGetsBarsLeftAndRight) {
    // The size is set before Load so that the frame read below is already laid out for it.
    Screen::SetResolution(1600, 900, false);
    Load(kFullPage);
    auto m = Canvas::MappingFor(1600, 900);
    EXPECT_NEAR(m.scale, 900.0f / 1624, 1e-5);
    EXPECT_NEAR(m.offsetX, (1600 - 750 * m.scale) / 2, 1e-3);
    EXPECT_NEAR(m.offsetY, 0, 1e-3);
    EXPECT_TRUE(Near(At(10, 450), 0, 0, 0)) << Show(At(10, 450));
    EXPECT_TRUE(Near(At(1590, 450), 0, 0, 0));
    EXPECT_TRUE(Near(At(800, 450), 255, 255, 255));
    EXPECT_TRUE(Near(At(800, 2), 255, 255, 255));
    // Two pixels to either side of the computed edge, about x 594 and x 590, tie the drawn page to
    // the mapping; the gap of two keeps the fractional offset of 592.18 from deciding the result.
    EXPECT_TRUE(Near(At(static_cast<int>(m.offsetX) + 2, 450), 255, 255, 255));
    EXPECT_TRUE(Near(At(static_cast<int>(m.offsetX) - 2, 450), 0, 0, 0));
}

// Here width is the limit: 750/750 = 1 is smaller than 2000/1624 = 1.23. The canvas keeps its size
// and sits at y 188..1812, so y 190 is page and y 186 is bar.
TEST_F(UiRendererTest, TallScreenGetsBarsAboveAndBelow) {
    Screen::SetResolution(750, 2000, false);
    Load(kFullPage);
    auto m = Canvas::MappingFor(750, 2000);
    EXPECT_NEAR(m.scale, 1, 1e-5);
    EXPECT_NEAR(m.offsetY, (2000 - 1624) / 2.0f, 1e-3);
    EXPECT_TRUE(Near(At(375, 10), 0, 0, 0)) << Show(At(375, 10));
    EXPECT_TRUE(Near(At(375, 1990), 0, 0, 0));
    EXPECT_TRUE(Near(At(375, 1000), 255, 255, 255));
    EXPECT_TRUE(Near(At(2, 1000), 255, 255, 255));
    EXPECT_TRUE(Near(At(375, 190), 255, 255, 255));
    EXPECT_TRUE(Near(At(375, 186), 0, 0, 0));
}

// The three layers are told apart by colour: blue clear colour at the back, a green strip from the
// world drawer, the red square of the canvas in front.
TEST_F(UiRendererTest, ClearColourAndWorldLayerAreUnderTheCanvas) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Square","components":[{"type":"RectTransform","sizeDelta":[100,100]},
                                                 {"type":"Image","color":"#ff0000"}]}]}]})");
    screen->renderer()->SetClearColor({0, 0, 1, 1});
    bool worldDrawn = false;
    screen->renderer()->SetWorldDrawer([&](DrawList& list, SpriteTextureCache&, int w, int h) {
        worldDrawn = true;
        // The drawer is handed the size of the output in pixels, and its fills below use the same
        // pixel coordinates.
        EXPECT_EQ(w, 750);
        EXPECT_EQ(h, 1624);
        // The strip spans y 762..862, the very rows of the red square, so at (375, 812) both are
        // drawn and red has to win, while (10, 800) shows the strip alone.
        list.Fill({0, 762, 750, 100}, Color{0, 1, 0, 1});
    });
    rt->Step(1.0f / 60);
    EXPECT_TRUE(worldDrawn);
    EXPECT_TRUE(Near(At(10, 10), 0, 0, 255));
    EXPECT_TRUE(Near(At(10, 800), 0, 255, 0));
    EXPECT_TRUE(Near(At(375, 812), 255, 0, 0));
}

TEST_F(UiRendererTest, AnUnchangedFrameIsNotDrawnAgain) {
    Load(kTree);
    const auto& stats = screen->renderer()->stats();
    // Taken after Load, so the frames drawn for loading are left out of the comparisons below.
    uint64_t drawn = stats.rasterised;
    rt->Step(1.0f / 60);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn);
    // frames counts every Step, drawn or not. That it equals drawn + 2 also shows that each frame
    // up to the end of Load was rasterised.
    EXPECT_EQ(stats.frames, drawn + 2);
    // Any change is drawn: a move, a colour, an object switched off.
    rt->scenes().FindByPath("Canvas/Green")->GetComponent<Image>()->color = Color{0, 0, 1, 1};
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 1);
    EXPECT_TRUE(Near(At(100, 800), 0, 0, 255)) << Show(At(100, 800));
    rt->scenes().FindByPath("Canvas/Black")->SetActive(false);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 2);
    // x 300 belongs to the black square alone, since green ends at 275, so with black switched off
    // the white page appears.
    EXPECT_TRUE(Near(At(300, 800), 255, 255, 255)) << Show(At(300, 800));
    // Nothing in the scene changes here; Invalidate alone has to make the next Step draw.
    screen->renderer()->Invalidate();
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 3);
}

// A video frame: raw pixels shown by an image, drawn anew whenever the pixels change in the same picture.
TEST_F(UiRendererTest, PixelPicturesAreDrawnAgainWhenTheirPixelsChange) {
    Load(kTree);
    // The one picture object is kept throughout and only its contents are replaced, so the image's
    // sprite stays the same and the renderer has to notice the new pixels by other means.
    auto frame = std::make_shared<PixelTexture>();
    // Fills a 2 x 2 picture with one opaque colour: four bytes per pixel in the order red, green,
    // blue, alpha, 16 bytes in all. One colour throughout means that stretching to 200 x 200
    // cannot alter what the test reads.
    auto fill = [&](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> px(4 * 2 * 2);
        for (size_t i = 0; i < px.size(); i += 4) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
            px[i + 3] = 255;
        }
        frame->SetPixels(2, 2, std::move(px));
    };
    fill(255, 0, 0);
    EXPECT_EQ(PictureSizeOf(frame.get()).width, 2);
    auto* image = rt->scenes().FindByPath("Canvas/Green")->GetComponent<Image>();
    image->sprite = frame;
    image->color = Color{1, 1, 1, 1};  // the picture as it is
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(100, 800), 255, 0, 0)) << Show(At(100, 800));
    const auto& stats = screen->renderer()->stats();
    // Taken after the frame that first showed the picture, so that frame does not count as a
    // redraw.
    uint64_t drawn = stats.rasterised;
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn) << "unchanged pixels are not drawn again";
    fill(0, 0, 255);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 1);
    EXPECT_TRUE(Near(At(100, 800), 0, 0, 255)) << Show(At(100, 800));
}

// The offscreen target draws a changed frame only where it changed; what it shows then is what a full
// redraw shows.
TEST_F(UiRendererTest, AChangedFrameIsDrawnOnlyWhereItChangedAndLooksTheSame) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[
        {"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                     {"type":"Image","color":"#f3f8fc"}]},
        {"name":"Card","components":[{"type":"RectTransform","anchoredPosition":[0,100],"sizeDelta":[600,400]},
                                     {"type":"Image","color":"#ffffff","cornerRadius":30,"outlineWidth":3,"outlineColor":"#2f80c8"}]},
        {"name":"Picture","components":[{"type":"RectTransform","anchoredPosition":[-150,150],"sizeDelta":[200,150]},
                                        {"type":"Image","color":"#ffffff"}]},
        {"name":"Status","components":[{"type":"RectTransform","anchoredPosition":[0,0],"sizeDelta":[560,60]},
                                       {"type":"Text","text":"正在下载第1/10个文件","fontSize":30,"color":"#5a6b7b"}]},
        {"name":"Bar","components":[{"type":"RectTransform","anchoredPosition":[0,-300],"sizeDelta":[100,30]},
                                    {"type":"Image","color":"#2a73b8","cornerRadius":15}]},
        {"name":"Dim","active":false,"components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                                   {"type":"Image","color":"#1e28328c"}]}]}]})");
    // A stretched picture under the label: an area that reaches it takes all of it.
    auto frame = std::make_shared<PixelTexture>();
    // Red, green, blue and a half see-through yellow: with four different pixels, a stretched
    // picture redrawn with shifted sampling would differ from the full redraw.
    std::vector<uint8_t> px{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 128};
    frame->SetPixels(2, 2, std::move(px));
    rt->scenes().FindByPath("Canvas/Picture")->GetComponent<Image>()->sprite = frame;
    rt->Step(1.0f / 60);
    auto find = [&](const char* path) { return rt->scenes().FindByPath(std::string("Canvas/") + path); };
    // One step of the test: apply alters the live scene, and what names the step in failure
    // messages. Where small is false the counters are not checked at all; the comparison with a
    // full redraw is made either way.
    struct Change {
        const char* what;
        std::function<void()> apply;
        bool small;  // drawn in a small part of the screen
    };
    // The steps build on each other and their order matters: the last one switches off the cover
    // that the one before it switched on.
    const Change changes[] = {
        {"the status line's text",
         [&] { find("Status")->GetComponent<Text>()->text = "正在下载第2/10个文件"; }, true},
        {"the bar's width",
         [&] {
             // The bar grows from 100 x 30 to 300 x 30, so the redrawn area has to take in its new
             // extent and not just the old one.
             dynamic_cast<RectTransform*>(find("Bar")->transform())->sizeDelta = {300, 30};
         },
         true},
        {"the card's colour",
         [&] {
             // The card alone measures 600 x 400 = 240,000 pixels, more than a tenth of the
             // screen, hence not small.
             find("Card")->GetComponent<Image>()->color = Color{0.9f, 0.95f, 1, 1};
         },
         false},
        {"the picture's pixels",
         [&] {
             // Sixteen bytes of 200 make four grey pixels with alpha 200. The picture is then
             // see-through, so the card behind it has to be drawn again in the same area or the
             // old pixels would shine through.
             std::vector<uint8_t> next(16, 200);
             frame->SetPixels(2, 2, std::move(next));
         },
         true},
        {"a dimming cover appears", [&] { find("Dim")->SetActive(true); }, false},
        {"the cover goes and the label goes",
         [&] {
             find("Dim")->SetActive(false);
             find("Status")->SetActive(false);
         },
         false},
    };
    const auto& stats = screen->renderer()->stats();
    // Both draws of each step land in this one surface, which is why its pixels are copied out in
    // between.
    SDL_Surface* s = screen->surface();
    for (const Change& change : changes) {
        change.apply();
        // Read before the Step, because each round is judged by its own increase of the running
        // count.
        uint64_t partial = stats.partial;
        rt->Step(1.0f / 60);
        if (change.small) {
            EXPECT_EQ(stats.partial, partial + 1) << change.what;
            // A tenth of 750 x 1624 is 121,800 pixels. The status line takes 560 x 60 = 33,600 and
            // the picture 200 x 150 = 30,000, which leaves room for some margin around them.
            EXPECT_LT(stats.drawnPixels, int64_t{s->w} * s->h / 10) << change.what;
        }
        // Copied by pitch times height, so whole rows are taken even if they carry padding. The
        // copy must be made before the next Step overwrites the surface.
        std::vector<uint8_t> inPart(static_cast<uint8_t*>(s->pixels),
                                    static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(s->pitch) * s->h);
        // The scene is left alone, so the next Step draws the same frame again, this time from
        // scratch. It also gives the following change a fully drawn frame to start from.
        screen->renderer()->Invalidate();
        rt->Step(1.0f / 60);
        std::vector<uint8_t> whole(static_cast<uint8_t*>(s->pixels),
                                   static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(s->pitch) * s->h);
        // The bytes must match exactly, with no tolerance: a seam or a doubly blended edge of a
        // single level is a failure.
        EXPECT_TRUE(inPart == whole) << change.what
                                     << ": drawn in part, the frame differs from a full redraw";
    }
}

TEST(DrawList, StartsFromTheLastCommandThatHidesTheWholeTarget) {
    DrawList list;
    list.Clear({0, 0, 0, 1});
    // Opaque and as large as the target, so this fill hides the Clear before it. The next one is
    // just as large but see-through, and starting from that would lose the red.
    list.Fill({0, 0, 100, 100}, {1, 0, 0, 1});
    list.Fill({0, 0, 100, 100}, {0, 1, 0, 0.5f});
    list.Fill({10, 10, 5, 5}, {0, 0, 1, 1});
    list.Fill({0, 0, 0, 10}, {0, 0, 1, 1});  // empty: dropped
    // Five calls, four commands: the fill of width 0 never enters the list.
    EXPECT_EQ(list.size(), 4u);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    list.Execute(r, 100, 100);
    // Presenting flushes the drawing that SDL may still hold in its queue, so that the surface can
    // be read afterwards.
    SDL_RenderPresent(r);
    // Green at one half over red gives (127.5, 127.5, 0). Without the red below, the first channel
    // would be 0.
    EXPECT_TRUE(Near(PixelAt(s, 50, 50), 128, 128, 0, 2)) << Show(PixelAt(s, 50, 50));
    EXPECT_TRUE(Near(PixelAt(s, 12, 12), 0, 0, 255));
    // The renderer draws into the surface and so has to go first.
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
    // Lists compare by their commands: a copy is equal until one more command is added to it.
    DrawList same = list;
    EXPECT_EQ(same, list);
    same.Fill({1, 1, 1, 1}, {1, 1, 1, 1});
    EXPECT_NE(same, list);
}

TEST_F(UiRendererTest, AMaskClipsTheChildrenToItsRectangle) {
    // A 200 x 200 window (screen 275..475 x 712..912) over a 600 x 600 red child.
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[
        {"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                     {"type":"Image","color":"#ffffff"}]},
        {"name":"View","components":[{"type":"RectTransform","sizeDelta":[200,200]}],
         "children":[{"name":"Content","components":[{"type":"RectTransform","sizeDelta":[600,600]},
                                                     {"type":"Image","color":"#ff0000"}]},
                     {"name":"Far","components":[{"type":"RectTransform","anchoredPosition":[0,500],"sizeDelta":[50,50]},
                                                 {"type":"Image","color":"#00ff00"}]}]},
        {"name":"After","components":[{"type":"RectTransform","anchoredPosition":[0,-250],"sizeDelta":[100,100]},
                                      {"type":"Image","color":"#0000ff"}]}]}]})");
    // The red child spans x 75..675, so x 200 is red without a mask; the same point is read again
    // once the mask is there.
    EXPECT_TRUE(Near(At(200, 812), 255, 0, 0));  // not masked yet
    // The mask is added to a scene that has already been drawn, so the next Step must take it up
    // without a reload.
    rt->scenes().FindByPath("Canvas/View")->AddComponent<RectMask2D>();
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(375, 812), 255, 0, 0));
    // One pixel in from the window's top left corner at (275, 712): the mask must not cut away
    // more than it should.
    EXPECT_TRUE(Near(At(276, 713), 255, 0, 0));
    EXPECT_TRUE(Near(At(200, 812), 255, 255, 255)) << Show(At(200, 812));
    // Twelve pixels above the window's top edge but still inside the red child, so only the clip
    // keeps this white.
    EXPECT_TRUE(Near(At(375, 700), 255, 255, 255)) << Show(At(375, 700));
    EXPECT_TRUE(Near(At(375, 1062), 0, 0, 255));  // outside the mask's subtree
    // The green square lies wholly outside the window: not even a command.
    for (const auto& c : screen->renderer()->lastFrame().commands())
        EXPECT_FALSE(c.kind == DrawCommand::Kind::Fill && c.g == 255 && c.r == 0 && c.b == 0);
}

// The label's own colour is white, which passes neither colour test below, so every pixel counted
// owes its colour to a tag.
TEST_F(UiRendererTest, ColourTagsColourTheirCharacters) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":[700,200]},
        {"type":"Text","text":"<color=#00ff00>绿绿绿</color><color=red>红红红</color>","fontSize":60,"color":"#ffffff"}]}]}]})");
    int green = 0, red = 0, greenOnRight = 0;
    for (int y = 712; y < 912; ++y) {
        for (int x = 25; x < 725; ++x) {
            Rgba p = At(x, y);
            // A high threshold for one channel and a low one for the other leave out the blended
            // pixels at the glyph edges.
            if (p.g > 200 && p.r < 60) {
                ++green;
                if (x > 375) ++greenOnRight;
            }
            if (p.r > 200 && p.g < 60) ++red;
        }
    }
    EXPECT_GT(green, 300);
    EXPECT_GT(red, 300);
    // The green characters come first in the string, so none of them may reach past the middle of
    // the label at x 375.
    EXPECT_EQ(greenOnRight, 0);
}

// Twenty-three characters of 40 px need about 920 px. A width of 300 holds seven, which makes four
// lines.
TEST_F(UiRendererTest, TextWrapsWithinItsRectAndFollowsAlignment) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":[300,600]},
        {"type":"Text","text":"请让孩子戴好红蓝眼镜坐在距离屏幕四十厘米的地方","fontSize":40,"color":"#ffffff",
         "alignment":0}]}]}]})");
    // Rect: screen x 225..525, y 512..1112. Ink stays inside, starts at the top and spans several lines.
    int top = 2000, bottom = 0, left = 2000, right = 0;
    for (int y = 0; y < 1624; y += 1) {
        for (int x = 0; x < 750; x += 1) {
            if (At(x, y).r < 128) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    EXPECT_GE(left, 225);
    EXPECT_LE(right, 525);
    EXPECT_GE(top, 512);
    EXPECT_LT(top, 540);
    EXPECT_GT(bottom - top, 150);  // at least three lines of 40 px
}

// Ink (pixels brighter than the black ground) found outside `inside`, and the box of all ink.
struct InkReport {
    int outside = 0;
    // An empty box to begin with: with no ink at all, right - left is far below zero, so a check
    // for a minimum width also fails on a blank screen.
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
};
// Looks at every pixel of the screen, because ink may turn up anywhere. The box it returns
// includes its last column and row, while `inside` ends before x + w and y + h: for the label, x
// 574 is in and 575 is out.
InkReport InkAround(const std::function<Rgba(int, int)>& at, PixelRect inside, int width, int height) {
    InkReport r;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Rgba p = at(x, y);
            // One bright channel is enough to count as ink, so coloured text is found too, while
            // faint edge pixels below 96 are passed over.
            if (p.r < 96 && p.g < 96 && p.b < 96) continue;
            bool in = x >= inside.x && x < inside.x + inside.w && y >= inside.y && y < inside.y + inside.h;
            if (!in) ++r.outside;
            r.left = std::min(r.left, x), r.right = std::max(r.right, x);
            r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
        }
    }
    return r;
}

// Builds a scene with a single label. The pieces are spliced into the JSON as they are, so text
// must already be escaped and rect must be a JSON array; overflow is the numeric value of a
// TextOverflow.
std::string OneLabel(const std::string& text, int overflow, const char* rect = "[400,60]") {
    return std::string(
               R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":)") +
           rect + R"(},{"type":"Text","text":")" + text +
           R"(","fontSize":40,"color":"#ffffff","alignment":3,"overflow":)" + std::to_string(overflow) +
           R"(,"minFontSize":10}]}]}]})";
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// The label's rectangle on the default screen: 400 x 60 canvas units centred, at scale 1.
const PixelRect kLabelRect{175, 782, 400, 60};

// The text has 80 characters of 40 px, about 3200 px, and a run of digits on top, so it cannot fit
// into 400 x 60 at its full size and each mode has to deal with the excess.
TEST_F(UiRendererTest, LabelsNeverPaintOutsideTheirRectangleWhateverTheOverflowMode) {
    const std::string longText = Repeat("一二三四五六七八九十", 8) + " 12345678901234567890";
    struct Case {
        const char* name;
        TextOverflow overflow;
    } cases[] = {{"wrap", TextOverflow::Wrap},
                 {"truncate", TextOverflow::Truncate},
                 {"shrink", TextOverflow::Shrink},
                 {"single line", TextOverflow::SingleLine}};
    for (const Case& c : cases) {
        Load(OneLabel(longText, static_cast<int>(c.overflow)).c_str());
        InkReport ink = InkAround([this](int x, int y) { return At(x, y); }, kLabelRect, 750, 1624);
        EXPECT_EQ(ink.outside, 0) << c.name;
        // Guards against passing by drawing nothing: a blank label has no ink outside its
        // rectangle either.
        EXPECT_GT(ink.right - ink.left, 300) << c.name << ": the label shows text across its width";
    }

    // Truncating keeps one line here and ends it in an ellipsis; shrinking fits all of the text.
    auto copies = [this] {
        // Text reaches the frame as Copy commands. The list is gathered anew on each call, so it
        // describes whichever scene was loaded last.
        std::vector<DrawCommand> out;
        for (const auto& cmd : screen->renderer()->lastFrame().commands())
            if (cmd.kind == DrawCommand::Kind::Copy) out.push_back(cmd);
        return out;
    };
    Load(OneLabel(longText, static_cast<int>(TextOverflow::Truncate)).c_str());
    // An ASSERT, because the lines after it index the first element.
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_LE(copies()[0].dst.h, 60);
    EXPECT_LE(copies()[0].dst.w, 400);
    Load(OneLabel(longText, static_cast<int>(TextOverflow::Shrink)).c_str());
    ASSERT_EQ(copies().size(), 1u);
    EXPECT_LE(copies()[0].dst.h, 60);
    EXPECT_LE(copies()[0].dst.w, 400);
    EXPECT_GT(copies()[0].dst.h, 20) << "shrunk no further than needed";
    // A short text is left as it is in every mode.
    Load(OneLabel("短", static_cast<int>(TextOverflow::Shrink)).c_str());
    ASSERT_EQ(copies().size(), 1u);
    // Taller than the 40 px font size, which a label shrunk without need would not be.
    EXPECT_GT(copies()[0].dst.h, 40);
}

TEST_F(UiRendererTest, ASingleLineBeingEditedShowsTheCaretsEndOfItsText) {
    Load(OneLabel(Repeat("1234567890", 20), static_cast<int>(TextOverflow::SingleLine)).c_str());
    auto* label = rt->scenes().FindByPath("Canvas/Label")->GetComponent<Text>();
    // Returns the first Copy by value, so the result stays usable after later Steps. With no Copy
    // in the frame it is a default command, which the checks on position and clip then reject.
    auto copy = [this] {
        for (const auto& cmd : screen->renderer()->lastFrame().commands())
            if (cmd.kind == DrawCommand::Kind::Copy) return cmd;
        return DrawCommand{};
    };
    // Not being edited: the beginning shows.
    EXPECT_EQ(copy().dst.x, kLabelRect.x);
    // The text is one long line that runs past the label, and the clip is what keeps it inside.
    EXPECT_TRUE(copy().clipped);
    EXPECT_EQ(copy().clip, kLabelRect);

    // The two flags together stand for a field being typed in while its caret is in the visible
    // phase.
    label->editing = true;
    label->caretShown = true;
    rt->Step(1.0f / 60);
    DrawCommand text = copy();
    // At roughly 20 px a digit, 200 digits take some 4000 px, so showing the last ones in a width
    // of 400 moves the start thousands of pixels to the left.
    EXPECT_LT(text.dst.x, kLabelRect.x - 1000) << "scrolled left to its end";
    EXPECT_LE(text.dst.x + text.dst.w, kLabelRect.x + kLabelRect.w);
    // The caret is a plain white Fill, and this scene has no images to confuse it with. The
    // pointer leads into the renderer's last frame, so it is used before any further Step.
    const DrawCommand* caret = nullptr;
    for (const auto& cmd : screen->renderer()->lastFrame().commands())
        if (cmd.kind == DrawCommand::Kind::Fill && cmd.r == 255 && cmd.g == 255) caret = &cmd;
    ASSERT_NE(caret, nullptr);
    // Two pixels of slack let the caret touch the end of the text's box.
    EXPECT_GE(caret->dst.x, text.dst.x + text.dst.w - 2) << "after the last digit";
    EXPECT_LE(caret->dst.x + caret->dst.w, kLabelRect.x + kLabelRect.w);
    InkReport ink = InkAround([this](int x, int y) { return At(x, y); }, kLabelRect, 750, 1624);
    EXPECT_EQ(ink.outside, 0);
    EXPECT_GT(ink.right, kLabelRect.x + kLabelRect.w - 30) << "digits up to the right edge";
}

// The bubble is centred on the page's top left corner. At scale 0.554 it reaches about 83 pixels
// to each side, so the points 3 and 40 pixels left of the edge would be white without clipping.
TEST_F(UiRendererTest, ACanvasDoesNotPaintIntoTheBarsOfAWideWindow) {
    Screen::SetResolution(1600, 900, false);
    // A bubble that hangs over the page's left and top edges, as the login page's header has.
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Bubble","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[0,1],
                   "anchoredPosition":[0,0],"sizeDelta":[300,300]},{"type":"Image","color":"#ffffff"}]}]}]})");
    auto m = Canvas::MappingFor(1600, 900);
    int edge = static_cast<int>(m.offsetX);
    EXPECT_TRUE(Near(At(edge - 3, 20), 0, 0, 0)) << Show(At(edge - 3, 20));
    EXPECT_TRUE(Near(At(edge - 40, 40), 0, 0, 0)) << Show(At(edge - 40, 40));
    EXPECT_TRUE(Near(At(edge + 3, 20), 255, 255, 255)) << Show(At(edge + 3, 20));
}

TEST_F(UiRendererTest, AVeryLongTextRasterisesOnlyTheLinesThatShow) {
    // Twenty thousand characters in a masked window of 600 x 300: a text far taller than one texture.
    std::string body = Repeat(Repeat("孩子每天训练十五分钟，", 4) + "\\n", 500);
    // The line breaks in body are written as backslash and n, which the JSON parser turns into
    // real ones. Each of the 500 paragraphs has 44 characters, about three rows of 28 px in a
    // width of 600, so the text is over 40,000 px tall.
    Load((std::string(
              R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"View","components":[{"type":"RectTransform","sizeDelta":[600,300]},{"type":"RectMask2D"}],
        "children":[{"name":"Body","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
                     "pivot":[0.5,1],"sizeDelta":[0,60000]},
                    {"type":"Text","text":")") +
          body + R"(","fontSize":28,"color":"#ffffff","alignment":0}]}]}]}]})")
             .c_str());
    const TextTextureCache& cache = screen->renderer()->textCache();
    // renders() keeps a running count, so this covers all that was rasterised since the test
    // began, and the later limit of 4 allows two more after scrolling.
    EXPECT_LE(cache.renders(), 2u) << "only the tiles inside the window";
    PixelRect view{75, 662, 600, 300};
    InkReport ink = InkAround([this](int x, int y) { return At(x, y); }, view, 750, 1624);
    EXPECT_EQ(ink.outside, 0);
    EXPECT_LT(ink.top, view.y + 40);
    EXPECT_GT(ink.bottom, view.y + view.h - 50) << "the window is full of text";

    // Scrolled far down, the text there shows, again from a tile or two.
    auto* body_rt = dynamic_cast<RectTransform*>(rt->scenes().FindByPath("Canvas/View/Body")->transform());
    // Moving the body up by 20000 brings the part that far down the text into the window, still
    // well short of its end.
    body_rt->anchoredPosition.y = 20000;
    rt->Step(1.0f / 60);
    EXPECT_LE(cache.renders(), 4u);
    ink = InkAround([this](int x, int y) { return At(x, y); }, view, 750, 1624);
    EXPECT_EQ(ink.outside, 0);
    // The window is 300 high; ink over more than 200 of it shows that the tiles for the new
    // position were made and put in the right place.
    EXPECT_GT(ink.bottom - ink.top, 200);
}

}  // namespace
