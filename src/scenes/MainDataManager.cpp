/*
 * Answers lookups by scene, package or display name with linear scans over a vector of rows. The
 * rows come from the built-in asset through InitData or directly from the second constructor, and
 * the lookups never change them. Returned row pointers point into that vector, so they must not
 * outlive the manager.
 */
#include "scenes/MainDataManager.h"

#include "core/ResourceStatic.h"
#include "platform/app/Application.h"
#include "platform/base/Log.h"
#include "scenes/ResourcesManager.h"

MainDataManager::MainDataManager() {
    InitData();
}

MainDataManager::MainDataManager(std::vector<NativeSceneConfig::Config> rows)
    : _nativeSceneConfigs(std::move(rows)) {}

void MainDataManager::InitData() {
    auto asset =
        ResourcesManager::GetInstance().Load<NativeSceneConfig>(ResourceStatic::Resources::NATIVESCENECONFIG);
    // Cleared before the check, so a missing asset leaves an empty catalogue and lookups find
    // nothing.
    _nativeSceneConfigs.clear();
    if (!asset) {
        platform::Log::Error("场景配置缺失: " + ResourceStatic::Resources::NATIVESCENECONFIG);
        return;
    }
    // A copy, so releasing the built-in assets later cannot take the catalogue with it.
    _nativeSceneConfigs = asset->Configs;
}

std::string MainDataManager::FolderOf(NativeSceneConfig::Type type) {
    using Type = NativeSceneConfig::Type;
    using Path = ResourceStatic::NativePath;
    // Without a default case, compilers that check enum switches can report a new type that has no
    // folder yet.
    switch (type) {
        case Type::Amblyopia:
            return Path::Amblyopia;
        case Type::Afterimage:
            return Path::Afterimage;
        case Type::Disinhibition:
            return Path::Disinhibition;
        case Type::FineVision:
            return Path::FineVision;
        case Type::FusedVision:
            return Path::FusedVision;
        case Type::Stereoscopic:
            return Path::Stereoscopic;
        case Type::Other:
            return Path::Other;
    }
    return "";
}

const NativeSceneConfig::Config* MainDataManager::FindScene(const std::string& scene) const {
    for (auto& row : _nativeSceneConfigs)
        if (row.SceneName == scene) return &row;
    return nullptr;
}

std::string MainDataManager::GetScenePath(const std::string& scene) const {
    const NativeSceneConfig::Config* row = FindScene(scene);
    if (!row) {
        platform::Log::Warning("场景配置中没有场景: " + scene);
        return "";
    }
    std::string path = FolderOf(row->type);
    // With folder "A/", sub-folder "s1" and file "x" the path is "A/s1/x"; without a sub-folder it
    // is "A/x". No slash is added after the course folder here.
    if (!row->SubcontractingName.empty()) path += row->SubcontractingName + "/";
    path += row->SceneFilePath;
    platform::Log::Info("NativeSceneConfig路径:\n" + path);
    return path;
}

std::optional<std::string> MainDataManager::GetChinaSceneName(const std::string& packageName) const {
    // An empty catalogue returns without a warning; only a package missing from a filled one is
    // logged.
    if (_nativeSceneConfigs.empty() || packageName.empty()) return std::nullopt;
    for (auto& row : _nativeSceneConfigs)
        if (row.PackageName == packageName) return row.ChinaSceneName;
    platform::Log::Warning("场景配置中没有包: " + packageName);
    return std::nullopt;
}

std::optional<std::string> MainDataManager::GetPackageName(const std::string& scene) const {
    if (scene.empty()) return std::nullopt;
    // A row whose package name is empty still gives a value, an empty string, which differs from
    // null.
    if (const auto* row = FindScene(scene)) return row->PackageName;
    platform::Log::Warning("场景配置中没有场景: " + scene);
    return std::nullopt;
}

const NativeSceneConfig::Config* MainDataManager::GetPackageConfig(const std::string& chinaSceneName) const {
    if (chinaSceneName.empty()) return nullptr;
    // A miss is silent here, so the caller has to check for null.
    for (auto& row : _nativeSceneConfigs)
        if (row.ChinaSceneName == chinaSceneName) return &row;
    return nullptr;
}

bool MainDataManager::IsSceneExist(const std::string& sceneName) const {
    return FindScene(sceneName) != nullptr;
}

const NativeSceneConfig::Config* MainDataManager::GetRandomPackageConfig() const {
    if (_nativeSceneConfigs.empty()) return nullptr;
    // The upper bound has to be exclusive: with 3 rows the call is RandomRange(0, 3) and the valid
    // indices are 0 to 2.
    int index = platform::Application::RandomRange(0, static_cast<int>(_nativeSceneConfigs.size()));
    return &_nativeSceneConfigs[static_cast<size_t>(index)];
}
