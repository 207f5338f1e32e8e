#include "platform/render/UiRenderer.h"

#include <memory>
#include <vector>

#include "platform/assets/PictureSize.h"
#include "platform/assets/PixelTexture.h"
#include "platform/object/GameObject.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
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

TEST_F(UiRendererTest, CanvasesGoBySortingOrder) {
    Load(kTwoCanvases);
    EXPECT_TRUE(Near(At(100, 800), 255, 0, 0)) << Show(At(100, 800));
    EXPECT_TRUE(Near(At(600, 800), 0, 0, 255)) << Show(At(600, 800));
    auto canvases = UiRenderer::CollectCanvases();
    ASSERT_EQ(canvases.size(), 2u);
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
    EXPECT_TRUE(Near(At(200, 800), 0, 0, 0)) << Show(At(200, 800));
    EXPECT_TRUE(Near(At(575, 800), 255, 255, 255)) << Show(At(575, 800));  // the inactive red square
    // Black at 0.5 x 0.5 over white: three quarters white.
    EXPECT_TRUE(Near(At(375, 1212), 191, 191, 191, 4)) << Show(At(375, 1212));
    rt->scenes().FindByPath("Canvas/Hidden")->SetActive(true);
    rt->scenes().FindByPath("Canvas/Faded")->GetComponent<CanvasGroup>()->alpha = 0;
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(575, 800), 255, 0, 0)) << Show(At(575, 800));
    EXPECT_TRUE(Near(At(375, 1212), 255, 255, 255)) << Show(At(375, 1212));
}

TEST_F(UiRendererTest, SurvivorsCanvasIsDrawnAcrossSceneLoads) {
    Load(
        R"({"objects":[{"name":"Keep","components":[{"type":"RectTransform"},{"type":"Canvas","sortingOrder":10}],
      "children":[{"name":"Bar","components":[{"type":"RectTransform","anchorMin":[0,1],"anchorMax":[1,1],
                                               "pivot":[0.5,1],"sizeDelta":[0,100]},
                                              {"type":"Image","color":"#00ff00"}]}]}]})");
    DontDestroyOnLoad(rt->scenes().FindByPath("Keep"));
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                               {"type":"Image","color":"#0000ff"}]}]}]})");
    EXPECT_TRUE(Near(At(375, 50), 0, 255, 0)) << Show(At(375, 50));
    EXPECT_TRUE(Near(At(375, 800), 0, 0, 255)) << Show(At(375, 800));
}

const char* kFullPage =
    R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
  "children":[{"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                           {"type":"Image","color":"#ffffff"}]}]}]})";

TEST_F(UiRendererTest, WideScreenGetsBarsLeftAndRight) {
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
    EXPECT_TRUE(Near(At(static_cast<int>(m.offsetX) + 2, 450), 255, 255, 255));
    EXPECT_TRUE(Near(At(static_cast<int>(m.offsetX) - 2, 450), 0, 0, 0));
}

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

TEST_F(UiRendererTest, ClearColourAndWorldLayerAreUnderTheCanvas) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Square","components":[{"type":"RectTransform","sizeDelta":[100,100]},
                                                 {"type":"Image","color":"#ff0000"}]}]}]})");
    screen->renderer()->SetClearColor({0, 0, 1, 1});
    bool worldDrawn = false;
    screen->renderer()->SetWorldDrawer([&](DrawList& list, SpriteTextureCache&, int w, int h) {
        worldDrawn = true;
        EXPECT_EQ(w, 750);
        EXPECT_EQ(h, 1624);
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
    uint64_t drawn = stats.rasterised;
    rt->Step(1.0f / 60);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn);
    EXPECT_EQ(stats.frames, drawn + 2);
    // Any change is drawn: a move, a colour, an object switched off.
    rt->scenes().FindByPath("Canvas/Green")->GetComponent<Image>()->color = Color{0, 0, 1, 1};
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 1);
    EXPECT_TRUE(Near(At(100, 800), 0, 0, 255)) << Show(At(100, 800));
    rt->scenes().FindByPath("Canvas/Black")->SetActive(false);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 2);
    EXPECT_TRUE(Near(At(300, 800), 255, 255, 255)) << Show(At(300, 800));
    screen->renderer()->Invalidate();
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 3);
}

// A video frame: raw pixels shown by an image, drawn anew whenever the pixels change in the same picture.
TEST_F(UiRendererTest, PixelPicturesAreDrawnAgainWhenTheirPixelsChange) {
    Load(kTree);
    auto frame = std::make_shared<PixelTexture>();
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
    uint64_t drawn = stats.rasterised;
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn) << "unchanged pixels are not drawn again";
    fill(0, 0, 255);
    rt->Step(1.0f / 60);
    EXPECT_EQ(stats.rasterised, drawn + 1);
    EXPECT_TRUE(Near(At(100, 800), 0, 0, 255)) << Show(At(100, 800));
}

TEST(DrawList, StartsFromTheLastCommandThatHidesTheWholeTarget) {
    DrawList list;
    list.Clear({0, 0, 0, 1});
    list.Fill({0, 0, 100, 100}, {1, 0, 0, 1});
    list.Fill({0, 0, 100, 100}, {0, 1, 0, 0.5f});
    list.Fill({10, 10, 5, 5}, {0, 0, 1, 1});
    list.Fill({0, 0, 0, 10}, {0, 0, 1, 1});  // empty: dropped
    EXPECT_EQ(list.size(), 4u);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(s);
    list.Execute(r, 100, 100);
    SDL_RenderPresent(r);
    EXPECT_TRUE(Near(PixelAt(s, 50, 50), 128, 128, 0, 2)) << Show(PixelAt(s, 50, 50));
    EXPECT_TRUE(Near(PixelAt(s, 12, 12), 0, 0, 255));
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(s);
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
    EXPECT_TRUE(Near(At(200, 812), 255, 0, 0));  // not masked yet
    rt->scenes().FindByPath("Canvas/View")->AddComponent<RectMask2D>();
    rt->Step(1.0f / 60);
    EXPECT_TRUE(Near(At(375, 812), 255, 0, 0));
    EXPECT_TRUE(Near(At(276, 713), 255, 0, 0));
    EXPECT_TRUE(Near(At(200, 812), 255, 255, 255)) << Show(At(200, 812));
    EXPECT_TRUE(Near(At(375, 700), 255, 255, 255)) << Show(At(375, 700));
    EXPECT_TRUE(Near(At(375, 1062), 0, 0, 255));  // outside the mask's subtree
    // The green square lies wholly outside the window: not even a command.
    for (const auto& c : screen->renderer()->lastFrame().commands())
        EXPECT_FALSE(c.kind == DrawCommand::Kind::Fill && c.g == 255 && c.r == 0 && c.b == 0);
}

TEST_F(UiRendererTest, ColourTagsColourTheirCharacters) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[{"name":"Label","components":[{"type":"RectTransform","sizeDelta":[700,200]},
        {"type":"Text","text":"<color=#00ff00>绿绿绿</color><color=red>红红红</color>","fontSize":60,"color":"#ffffff"}]}]}]})");
    int green = 0, red = 0, greenOnRight = 0;
    for (int y = 712; y < 912; ++y) {
        for (int x = 25; x < 725; ++x) {
            Rgba p = At(x, y);
            if (p.g > 200 && p.r < 60) {
                ++green;
                if (x > 375) ++greenOnRight;
            }
            if (p.r > 200 && p.g < 60) ++red;
        }
    }
    EXPECT_GT(green, 300);
    EXPECT_GT(red, 300);
    EXPECT_EQ(greenOnRight, 0);
}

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

}  // namespace
