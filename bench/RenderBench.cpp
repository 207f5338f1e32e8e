// Drawing by the offscreen back end at the phone's full 750 x 1624:
// - one frame of an idle screen, a canvas of 40 elements (a page, cards with rounded corners, titles,
//   captions, a button) that do not change, so every text comes from the cache: the per-frame cost of a
//   screen that waits for a tap;
// - the same screen with one small label changing every frame (a counter or a status line), drawn again
//   only where it changed, its texts cached or new each frame;
// - the login page's first frame in a fresh process, with the fonts untouched and after the splash's
//   frames have run: what a user waits for before the first page shows;
// - a screen of labels that all change every frame (timers, counters, a status line), over a minute of
//   frames: its cost per frame and the memory it holds must stay flat;
// - a download's status line laid out and rasterised anew, back to back and a frame apart.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include "PublishedPackage.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/base/Json.h"
#include "platform/render/TextTextureCache.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Text.h"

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

using bench::BuildDir;

// The fonts of the build's data folder when it is there, else the system's.
std::filesystem::path FontFolder() {
    std::error_code ec;
    auto fonts = BuildDir() / "data" / "Fonts";
    return std::filesystem::exists(fonts, ec) ? fonts
                                              : std::filesystem::path("/usr/share/fonts/opentype/noto");
}

// Resident memory of this process, in MiB.
double ResidentMiB() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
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

// One title of the idle screen shows a new count each frame; new_text 0: one of 30 texts, all cached
// after the first round (the drawing alone); 1: a text never drawn before (its rasterising included).
void BM_RenderOneLabelChanging(benchmark::State& state) {
    IdleScreen idle;
    bool fresh = state.range(0) != 0;
    auto* label = idle.runtime.scenes().FindByPath("Canvas/Title5")->GetComponent<platform::Text>();
    const auto& stats = idle.screen.renderer()->stats();
    uint64_t partialBefore = stats.partial, framesBefore = stats.frames;
    int64_t pixels = 0;
    int n = 0;
    for (auto _ : state) {
        label->text = "最高分 " + std::to_string(fresh ? 100000 + n : 100000 + n % 30);
        idle.runtime.Step(1.0f / 60);
        pixels += stats.drawnPixels;
        ++n;
    }
    double frames = static_cast<double>(stats.frames - framesBefore);
    state.counters["partial_share"] = static_cast<double>(stats.partial - partialBefore) / frames;
    state.counters["drawn_pixels"] = static_cast<double>(pixels) / frames;
}
BENCHMARK(BM_RenderOneLabelChanging)->ArgName("new_text")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The login page's scene file from this build's published package, unscrambled.
bool LoginPageScene(std::string* path, std::string* text) {
    path->clear();
    auto bundle = bench::OpenPublishedScene("LoginRegister", path);
    if (!bundle) return false;
    auto scene = bundle->ReadText(*path);
    if (!scene) return false;
    *text = *scene;
    return true;
}

enum class Fonts { Cold, AfterSplash };

// From loading the login page's scene to its first drawn frame, in a new runtime and back end each time.
// Cold: the first text the process draws; AfterSplash: 60 empty frames (the splash's second) ran first.
void BM_LoginPageFirstFrame(benchmark::State& state) {
    std::string path, text;
    if (!LoginPageScene(&path, &text)) {
        state.SkipWithError("no published LoginRegister package in this build");
        return;
    }
    auto fonts = static_cast<Fonts>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto runtime = std::make_unique<platform::Runtime>(BuildDir() / "data");
        auto screen = std::make_unique<platform::HeadlessBackend>(
            *runtime, platform::Screen::kDefaultWidth, platform::Screen::kDefaultHeight, FontFolder());
        if (fonts == Fonts::AfterSplash)
            for (int i = 0; i < 60; ++i)
                runtime->Step(1.0f / 60);
        uint64_t drawn = screen->framesDrawn();
        state.ResumeTiming();
        runtime->scenes().LoadSceneFromText("LoginRegister", path, text, nullptr,
                                            platform::LoadSceneMode::Single);
        while (screen->framesDrawn() < drawn + 2)
            runtime->Step(1.0f / 60);
        state.PauseTiming();
        state.counters["text_renders"] = static_cast<double>(screen->renderer()->textCache().renders());
        screen.reset();
        runtime.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginPageFirstFrame)
    ->ArgName("after_splash")
    ->Arg(static_cast<int>(Fonts::Cold))
    ->Arg(static_cast<int>(Fonts::AfterSplash))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// 60 labels whose texts change every frame, drawn for a minute of frames (3,600). Reports the mean frame
// time of the first and the last 600 frames, the cache's textures at the end and the memory grown.
void BM_LabelsChangingEveryFrame(benchmark::State& state) {
    constexpr int kLabels = 60;
    constexpr int kFrames = 3600;
    Json children = Json::array();
    for (int i = 0; i < kLabels; ++i) {
        float x = (i % 3 - 1) * 240.0f, y = 760 - (i / 3) * 76.0f;
        children.push_back(Element("Label" + std::to_string(i),
                                   {{"anchoredPosition", {x, y}}, {"sizeDelta", {230, 70}}},
                                   {{"type", "Text"}, {"text", ""}, {"fontSize", 28}}));
    }
    Json canvas = {{"name", "Canvas"},
                   {"components", Json::array({Json{{"type", "RectTransform"}}, Json{{"type", "Canvas"}}})},
                   {"children", children}};
    for (auto _ : state) {
        state.PauseTiming();
        platform::Runtime runtime;
        platform::HeadlessBackend screen{runtime, platform::Screen::kDefaultWidth,
                                         platform::Screen::kDefaultHeight, FontFolder()};
        runtime.scenes().LoadSceneFromText("Labels", "labels",
                                           Json{{"objects", Json::array({canvas})}}.dump(), nullptr,
                                           platform::LoadSceneMode::Single);
        runtime.Step(1.0f / 60);
        std::vector<platform::Text*> labels;
        for (int i = 0; i < kLabels; ++i)
            labels.push_back(runtime.scenes()
                                 .FindByPath("Canvas/Label" + std::to_string(i))
                                 ->GetComponent<platform::Text>());
        double residentBefore = ResidentMiB();
        state.ResumeTiming();
        double first = 0, last = 0;
        for (int frame = 0; frame < kFrames; ++frame) {
            auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kLabels; ++i)
                labels[i]->text = "计时 " + std::to_string(1000000 + frame * kLabels + i);  // one length
            runtime.Step(1.0f / 60);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            if (frame < 600) first += ms;
            if (frame >= kFrames - 600) last += ms;
        }
        state.PauseTiming();
        state.counters["first600_ms"] = first / 600;
        state.counters["last600_ms"] = last / 600;
        state.counters["textures"] = static_cast<double>(screen.renderer()->textCache().size());
        state.counters["rss_growth_MiB"] = ResidentMiB() - residentBefore;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LabelsChangingEveryFrame)->Unit(benchmark::kMillisecond)->Iterations(1);

// A download's status line laid out and rasterised anew each time (its numbers change), as the progress
// screen draws it; paced 1: a frame's pause (16 ms) between two, so that the caches have gone cold as in
// the app, where the line changes a few times a second.
void BM_RasteriseStatusLine(benchmark::State& state) {
    platform::FontLibrary fonts(FontFolder());
    int n = 0;
    for (auto _ : state) {
        platform::TextKey key;
        key.text = "正在下载第" + std::to_string(n % 200) + "/201个文件，总进度" + std::to_string(n) +
                   ".00MB/50.00MB";
        key.pixelSize = 30;
        key.wrapWidth = 640;
        SDL_Surface* s = platform::TextTextureCache::RenderSurface(fonts, key);
        benchmark::DoNotOptimize(s);
        SDL_FreeSurface(s);
        ++n;
        if (state.range(0)) {
            state.PauseTiming();
            SDL_Delay(16);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RasteriseStatusLine)->ArgName("paced")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
