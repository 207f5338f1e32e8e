// The login page's scene file as a navigation meets it once its package is up to date: BM_SceneFileParse
// is the parse of the file's text alone (the floor a navigation is measured against, with its two
// requests), BM_SceneFileLoad the whole load the scene-load step does (objects built, Awake, the scene
// replaced): parsed/1, a scene the process has not built before, its text parsed too; parsed/0, a scene
// built again (the login page after a logout), from the document kept parsed.
#include <benchmark/benchmark.h>

#include <string>

#include "PublishedPackage.h"
#include "platform/runtime/Runtime.h"
#include "platform/scene/SceneLoader.h"

namespace {

using namespace platform;

bool LoginSceneText(std::string* path, std::string* text, std::unique_ptr<AssetBundle>* bundle = nullptr) {
    auto opened = bench::OpenPublishedScene("LoginRegister", path);
    if (!opened) return false;
    auto scene = opened->ReadText(*path);
    if (!scene) return false;
    *text = std::move(*scene);
    if (bundle) *bundle = std::move(opened);
    return true;
}

void BM_SceneFileParse(benchmark::State& state) {
    std::string path, text;
    if (!LoginSceneText(&path, &text)) {
        state.SkipWithError("the published LoginRegister package is missing; build the release preset first");
        return;
    }
    for (auto _ : state) {
        Json doc = Json::parse(text, nullptr, false);
        benchmark::DoNotOptimize(doc);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_SceneFileParse)->Unit(benchmark::kMicrosecond);

void BM_SceneFileLoad(benchmark::State& state) {
    std::string path, text;
    std::unique_ptr<AssetBundle> bundle;
    if (!LoginSceneText(&path, &text, &bundle)) {
        state.SkipWithError("the published LoginRegister package is missing; build the release preset first");
        return;
    }
    Runtime runtime(bench::BuildDir() / "data");
    const bool parse = state.range(0) != 0;
    for (auto _ : state) {
        if (parse) SceneLoader::ForgetParsedScenes();
        runtime.scenes().LoadSceneFromText("LoginRegister", path, text, bundle.get(), LoadSceneMode::Single);
        runtime.scenes().FinishLoads();
    }
}
BENCHMARK(BM_SceneFileLoad)->ArgName("parsed")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
