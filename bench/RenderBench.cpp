// One frame of an idle screen drawn by the offscreen back end: a canvas of 40 elements (a page, cards with
// rounded corners, titles, captions, a button) that do not change, so every text comes from the cache.
// This is the per-frame cost of a screen that waits for a tap, at the phone's full 750 x 1624.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Json.h"
#include "platform/runtime/Runtime.h"

namespace {

using platform::Json;

Json Element(const std::string& name, Json rect, Json graphic) {
    Json rt = {{"type", "RectTransform"}};
    for (auto& [k, v] : rect.items())
        rt[k] = v;
    return Json{{"name", name}, {"components", Json::array({rt, graphic})}};
}

// 1 page + 12 cards of (card, icon, title) + a header text and a button of (image, label): 40 elements.
std::string IdleScene() {
    Json children = Json::array();
    children.push_back(Element("Page", {{"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                               {{"type", "Image"}, {"color", "#f3f8fc"}}));
    children.push_back(Element("Header", {{"anchoredPosition", {0, 700}}, {"sizeDelta", {700, 80}}},
                               {{"type", "Text"}, {"text", "训练列表"}, {"fontSize", 44}, {"bold", true}}));
    for (int i = 0; i < 12; ++i) {
        float x = (i % 2 == 0) ? -180 : 180;
        float y = 560 - (i / 2) * 190;
        std::string n = std::to_string(i);
        children.push_back(Element("Card" + n, {{"anchoredPosition", {x, y}}, {"sizeDelta", {330, 170}}},
                                   {{"type", "Image"}, {"color", "#ffffff"}, {"cornerRadius", 24}}));
        children.push_back(Element("Icon" + n, {{"anchoredPosition", {x - 110, y}}, {"sizeDelta", {80, 80}}},
                                   {{"type", "Image"}, {"color", "#5fb3f0"}, {"cornerRadius", 40}}));
        children.push_back(
            Element("Title" + n, {{"anchoredPosition", {x + 40, y}}, {"sizeDelta", {220, 120}}},
                    {{"type", "Text"},
                     {"text", "飞机大战 第" + n + "关\n<color=orange>最高分 " + n + "0</color>"},
                     {"fontSize", 30}}));
    }
    children.push_back(Element("Button", {{"anchoredPosition", {0, -700}}, {"sizeDelta", {500, 100}}},
                               {{"type", "Image"}, {"color", "#2f80c8"}, {"cornerRadius", 50}}));
    children.push_back(
        Element("ButtonLabel", {{"anchoredPosition", {0, -700}}, {"sizeDelta", {500, 100}}},
                {{"type", "Text"}, {"text", "开始训练"}, {"fontSize", 36}, {"color", "#ffffff"}}));
    Json canvas = {{"name", "Canvas"},
                   {"components", Json::array({Json{{"type", "RectTransform"}}, Json{{"type", "Canvas"}}})},
                   {"children", children}};
    return Json{{"objects", Json::array({canvas})}}.dump();
}

// The fonts of the build's data folder when it is there, else the system's.
std::filesystem::path FontFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    auto fonts = exe.parent_path().parent_path() / "data" / "Fonts";
    return std::filesystem::exists(fonts, ec) ? fonts
                                              : std::filesystem::path("/usr/share/fonts/opentype/noto");
}

struct IdleScreen {
    platform::Runtime runtime;
    platform::HeadlessBackend screen{runtime, platform::Screen::kDefaultWidth,
                                     platform::Screen::kDefaultHeight, FontFolder()};
    IdleScreen() {
        runtime.scenes().LoadSceneFromText("Idle", "idle", IdleScene(), nullptr,
                                           platform::LoadSceneMode::Single);
        for (int i = 0; i < 3; ++i)
            runtime.Step(1.0f / 60);
    }
};

void BM_RenderIdleFrame(benchmark::State& state) {
    IdleScreen idle;
    uint64_t rendersBefore = idle.screen.renderer()->textCache().renders();
    for (auto _ : state)
        idle.runtime.Step(1.0f / 60);
    const auto& stats = idle.screen.renderer()->stats();
    state.counters["images"] = stats.images;
    state.counters["texts"] = stats.texts;
    state.counters["text_renders"] =
        static_cast<double>(idle.screen.renderer()->textCache().renders() - rendersBefore);
    state.counters["rasterised"] = static_cast<double>(stats.rasterised);
}
BENCHMARK(BM_RenderIdleFrame)->Unit(benchmark::kMicrosecond);

// The same screen drawn in full every frame, as after any change (texts still cached): the cost of SDL's
// software rasteriser at 750 x 1624, which a window's GPU renderer does not pay.
void BM_RenderIdleFrameFullRedraw(benchmark::State& state) {
    IdleScreen idle;
    for (auto _ : state) {
        idle.screen.renderer()->Invalidate();
        idle.runtime.Step(1.0f / 60);
    }
    state.counters["commands"] = static_cast<double>(idle.screen.renderer()->stats().commands);
}
BENCHMARK(BM_RenderIdleFrameFullRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace
