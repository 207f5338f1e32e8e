#include "platform/render/TextTextureCache.h"

#include <string>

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

}  // namespace
