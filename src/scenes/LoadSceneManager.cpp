/*
 * Passes scene loads by name to the runtime's SceneManager, which Scenes() looks up anew on each
 * call. Without a runtime, queries answer false or empty, the direct load does nothing and
 * background loads return null. The local and delayed loads all end in LoadSceneAsync.
 */
#include "scenes/LoadSceneManager.h"

#include <filesystem>

#include "platform/base/Log.h"
#include "platform/runtime/Runtime.h"
#include "platform/time/Scheduler.h"

namespace {

platform::LoadSceneMode ModeOf(bool isAdditive) {
    return isAdditive ? platform::LoadSceneMode::Additive : platform::LoadSceneMode::Single;
}

platform::SceneManager* Scenes() {
    platform::Runtime* runtime = platform::Runtime::TryGet();
    return runtime ? &runtime->scenes() : nullptr;
}

}  // namespace

std::string LoadSceneManager::FileNameWithoutExtension(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // "Home.scene.json" has 15 characters and the suffix 11, so "Home" is left; stem() alone would
    // leave "Home.scene". Other names lose just their last extension.
    constexpr std::string_view sceneExtension = ".scene.json";
    if (name.size() > sceneExtension.size() && name.ends_with(sceneExtension))
        return name.substr(0, name.size() - sceneExtension.size());
    return std::filesystem::path(name).stem().string();
}

bool LoadSceneManager::IsGetFileNameWithoutExtension(const std::string& scene) const {
    platform::SceneManager* scenes = Scenes();
    if (!scenes) return false;
    const auto& build = scenes->buildScenes();
    for (size_t i = 0; i < build.size(); ++i) {
        std::string name = FileNameWithoutExtension(build[i].path);
        // The comparison is exact, case included, and the first match ends the search; the logged
        // index counts from 0.
        if (name != scene) continue;
        platform::Log::Info("场景名字：" + name + "\n第" + std::to_string(i) + "个\n路径位置：" +
                            build[i].path);
        return true;
    }
    return false;
}

std::string LoadSceneManager::GetActiveScene() const {
    platform::SceneManager* scenes = Scenes();
    platform::Scene* active = scenes ? scenes->ActiveScene() : nullptr;
    return active ? active->name() : "";
}

std::shared_ptr<platform::AsyncOperation> LoadSceneManager::LoadLocalScene() {
    return LoadLocalSceneAsync(false);
}

void LoadSceneManager::LoadScene(const std::string& sceneName, bool isAdditive) {
    if (platform::SceneManager* scenes = Scenes()) scenes->LoadScene(sceneName, ModeOf(isAdditive));
}

std::shared_ptr<platform::AsyncOperation> LoadSceneManager::LoadSceneAsync(const std::string& sceneName,
                                                                           bool isAdditive) {
    platform::SceneManager* scenes = Scenes();
    return scenes ? scenes->LoadSceneAsync(sceneName, ModeOf(isAdditive)) : nullptr;
}

std::shared_ptr<platform::AsyncOperation> LoadSceneManager::LoadLocalSceneAsync(bool isAdditive) {
    // With no active scene the name passed on is empty.
    return LoadSceneAsync(GetActiveScene(), isAdditive);
}

// The name is taken by value because the coroutine outlives the call: a reference could dangle
// after the first wait. The manager itself must also live until the wait is over.
platform::Coroutine LoadSceneManager::WaitLoadScene(std::string sceneName, float time, bool isAdditive) {
    co_await platform::WaitForSeconds{time};
    std::shared_ptr<platform::AsyncOperation> op = LoadSceneAsync(sceneName, isAdditive);
    // The coroutine also ends here when no load began, so its end does not prove the scene is in.
    if (!op) co_return;
    op->allowSceneActivation = true;
    while (!op->isDone)
        co_await platform::NextFrame{};
}
