/*
 * Holds open archives in one map, keyed by the caller's name or by the file path. Adding and
 * opening both refuse a key already taken, and lookups go through Find.
 */
#include "scenes/AssetBundleManager.h"

#include "core/tools/CommonTools.h"
#include "platform/base/Log.h"

void AssetBundleManager::AddAssetBundle(const std::string& abName,
                                        std::shared_ptr<platform::AssetBundle> assetBundle) {
    // Null is kept out of the map, so a null from Find means the name is not cached.
    if (!assetBundle) {
        platform::Log::Error("AB包为空，未加入缓存: " + abName);
        return;
    }
    if (_AssetBundleDic.contains(abName)) {
        platform::Log::Error("AB包已存在，多余的AB包未加入缓存: " + abName);
        return;
    }
    _AssetBundleDic.emplace(abName, std::move(assetBundle));
}

bool AssetBundleManager::ContainsKeyAB(const std::string& abName) const {
    return _AssetBundleDic.contains(abName);
}

// The pointer is borrowed from the map's entry: it does not keep the archive alive past
// UnloadAssetBundle.
platform::AssetBundle* AssetBundleManager::Find(const std::string& abName) const {
    auto it = _AssetBundleDic.find(abName);
    return it == _AssetBundleDic.end() ? nullptr : it->second.get();
}

void AssetBundleManager::LogNotLoaded(const std::string& abName) {
    platform::Log::Error("加载AB资源出错，检查是" + CommonTools::GetPlatform() +
                         "平台吗，加载包名:" + abName);
}

std::optional<std::vector<std::string>> AssetBundleManager::GetAssetBundleAllFileNames(
    const std::string& abName) const {
    platform::AssetBundle* bundle = Find(abName);
    if (!bundle) {
        LogNotLoaded(abName);
        return std::nullopt;
    }
    std::vector<std::string> names;
    for (auto& name : bundle->GetAllAssetNames()) {
        // For "ui/icons/star.png" the last slash is at 8, so substr(9) gives "star.png". Files of
        // the same name in different folders give duplicates.
        size_t slash = name.rfind('/');
        names.push_back(slash == std::string::npos ? name : name.substr(slash + 1));
    }
    return names;
}

std::shared_ptr<platform::AssetBundle> AssetBundleManager::LoadFromFile(const std::string& path) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<platform::AssetBundle> {
        platform::Log::Error("加载AB资源出错，检查是" + CommonTools::GetPlatform() + "平台吗，加载路径；" +
                             path + "，错误日志：" + why);
        return nullptr;
    };
    // An archive already open under this path stays cached: dropping its entry would leave it open with
    // no way left to unload it.
    if (_AssetBundleDic.contains(path)) return fail("该路径的AB包已加载");
    std::string error;
    std::unique_ptr<platform::AssetBundle> bundle = platform::AssetBundle::LoadFromFile(path, &error);
    if (!bundle) return fail(error.empty() ? "无法打开文件" : error);
    // Made shared because the map and the caller both own the archive from here on.
    std::shared_ptr<platform::AssetBundle> shared = std::move(bundle);
    _AssetBundleDic.emplace(path, shared);
    return shared;
}

void AssetBundleManager::UnloadAssetBundle() {
    if (_AssetBundleDic.empty()) return;
    // Callers may still own an archive, so clearing the map alone might not close it; each is
    // unloaded explicitly first.
    for (auto& [name, bundle] : _AssetBundleDic)
        if (bundle) bundle->Unload(true);
    _AssetBundleDic.clear();
}
