#include "platform/render/TextTextureCache.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/assets/PixelTexture.h"
#include "platform/render/ShapePainter.h"
#include "platform/render/SpriteTextureCache.h"

#include "platform/object/GameObject.h"
#include "platform/ui/Text.h"
#include "unit/platform/backend/RenderTestSupport.h"

using namespace platform;
using namespace rendertest;

namespace {

class TextTextureCacheTest : public OffscreenTest {};

TEST_F(TextTextureCacheTest, ANicknameWithAnEmojiShowsTheEmojiInColour) {
    Load(R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[
        {"name":"Page","components":[{"type":"RectTransform","anchorMin":[0,0],"anchorMax":[1,1],"sizeDelta":[0,0]},
                                     {"type":"Image","color":"#ffffff"}]},
        {"name":"Nickname","components":[{"type":"RectTransform","sizeDelta":[600,120]},
          {"type":"Text","text":"小明😀🐼","fontSize":60,"color":"#2d3e50"}]}]}]})");
    // Rect: screen x 75..675, y 752..872. The text is dark blue-grey; the face and the panda are not.
    int yellow = 0, ink = 0;
    for (int y = 752; y < 872; ++y)
        for (int x = 75; x < 675; ++x) {
            Rgba p = At(x, y);
            if (p.r > 200 && p.g > 150 && p.b < 90) ++yellow;
            if (p.r < 128) ++ink;
        }
    EXPECT_GT(yellow, 400);  // the smiling face
    EXPECT_GT(ink, 1000);    // the name and the panda's black
}

// Labels that change every frame: the cache keeps to its budget, and a label drawn unchanged in every frame
// meanwhile is never drawn into a texture again.
TEST_F(TextTextureCacheTest, LabelsChangingEveryFrameKeepTheCacheWithinItsBudget) {
    std::string children =
        R"({"name":"Still","components":[{"type":"RectTransform","anchoredPosition":[0,760],
        "sizeDelta":[700,80]},{"type":"Text","text":"不变的标题","fontSize":40}]})";
    constexpr int kLabels = 16;
    for (int i = 0; i < kLabels; ++i)
        children += R"(,{"name":"L)" + std::to_string(i) +
                    R"(","components":[{"type":"RectTransform","anchoredPosition":[0,)" +
                    std::to_string(660 - i * 90) +
                    R"(],"sizeDelta":[740,90]},{"type":"Text","text":"","fontSize":64}]})";
    std::string scene =
        R"({"objects":[{"name":"Canvas","components":[{"type":"RectTransform"},{"type":"Canvas"}],
      "children":[)" +
        children + "]}]}";
    Load(scene.c_str());
    const TextTextureCache& cache = screen->renderer()->textCache();
    uint64_t rendersBefore = cache.renders();
    size_t frameBytes = 0;
    constexpr int kFrames = 40;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (int i = 0; i < kLabels; ++i)
            rt->scenes().FindByPath("Canvas/L" + std::to_string(i))->GetComponent<Text>()->text =
                "第" + std::to_string(frame) + "帧 计时器 " + std::to_string(frame * 1000 + i);
        rt->Step(1.0f / 60);
        if (frame == 0) frameBytes = cache.bytes();
        // Over budget, only what the last frame drew is kept beyond it.
        EXPECT_LE(cache.bytes(), TextTextureCache::kMaxBytes + frameBytes) << frame;
    }
    EXPECT_GT(frameBytes * kFrames, 2 * TextTextureCache::kMaxBytes) << "the labels never filled the budget";
    EXPECT_LT(cache.size(), static_cast<size_t>(kLabels * kFrames / 2));
    EXPECT_EQ(cache.renders() - rendersBefore, static_cast<uint64_t>(kLabels * kFrames));
}

// A drawn frame that used a texture since destroyed (another may now have its address) or given new
// pixels is out of date where that texture was: each cache names such textures to the renderer.
TEST_F(TextTextureCacheTest, EachCacheNamesTheTexturesItDestroysOrRepaints) {
    SDL_Renderer* r = screen->renderer()->sdlRenderer();
    {
        FontLibrary fonts(TERVANE_TEST_DATA_DIR "/Fonts");
        TextTextureCache texts(r, fonts);
        TextKey key;
        key.text = "状态";
        key.pixelSize = 30;
        SDL_Texture* drawn = texts.Get(key).texture;
        ASSERT_NE(drawn, nullptr);
        EXPECT_TRUE(texts.changes().empty());
        // Not drawn for long enough, it is dropped.
        for (uint64_t i = 0; i <= TextTextureCache::kKeepFrames + 30 && texts.size() > 0; ++i)
            texts.EndFrame();
        EXPECT_EQ(texts.size(), 0u);
        EXPECT_TRUE(texts.changes().Has(drawn));
        texts.changes().Forget();
        drawn = texts.Get(key).texture;
        texts.Clear();
        EXPECT_TRUE(texts.changes().Has(drawn));
    }
    {
        ShapePainter shapes(r);
        DrawList list;
        shapes.Fill(list, {0, 0, 100, 100}, 20, {1, 0, 0, 1});
        SDL_Texture* disc = list.commands().back().texture;
        ASSERT_NE(disc, nullptr);
        // Past its limit of discs the painter starts again from none.
        for (size_t i = 1; i <= ShapePainter::kMaxDiscs; ++i)
            shapes.Fill(list, {0, 0, 100, 100}, 20 + static_cast<int>(i % 20), {0, 0, i / 255.0f, 1});
        EXPECT_TRUE(shapes.changes().Has(disc));
    }
    {
        SpriteTextureCache sprites(r);
        auto picture = std::make_shared<PixelTexture>();
        picture->SetPixels(1, 1, std::vector<uint8_t>{1, 2, 3, 255});
        SDL_Texture* t = sprites.Get(picture);
        ASSERT_NE(t, nullptr);
        sprites.changes().Forget();
        sprites.Get(picture);
        EXPECT_TRUE(sprites.changes().empty()) << "the same pixels again";
        picture->SetPixels(1, 1, std::vector<uint8_t>{9, 9, 9, 255});
        EXPECT_EQ(sprites.Get(picture), t);
        EXPECT_TRUE(sprites.changes().Has(t)) << "new pixels in the same texture";
    }
}

}  // namespace
