#pragma once
// Cache of open asset archives by name (the name a caller gave, or the file path it was opened from),
// and the lookups of assets inside them. Archives stay open until UnloadAssetBundle closes them all.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "platform/assets/AssetBundle.h"

class AssetBundleManager : public Singleton<AssetBundleManager> {
  public:
    // A name already present keeps the archive it has; the surplus one is logged and not stored.
    void AddAssetBundle(const std::string& abName, std::shared_ptr<platform::AssetBundle> assetBundle);
    bool ContainsKeyAB(const std::string& abName) const;

    // The asset named like the archive itself; null (logged) when no such archive is cached.
    template <class T>
    std::shared_ptr<T> SingLoadAB(const std::string& abName) {
        return GetAssetBundleFileNames<T>(abName, abName);
    }

    // The asset `file` of the archive `abName`; null (logged) when no such archive is cached.
    template <class T>
    std::shared_ptr<T> GetAssetBundleFileNames(const std::string& abName, const std::string& file) {
        platform::AssetBundle* bundle = Find(abName);
        if (!bundle) {
            LogNotLoaded(abName);
            return nullptr;
        }
        return bundle->LoadAsset<T>(file);
    }

    // The archive's asset names without their folders, in the archive's order; null (logged) when no
    // such archive is cached.
    std::optional<std::vector<std::string>> GetAssetBundleAllFileNames(const std::string& abName) const;

    // Opens the archive file and caches it under `path`; null (logged) when it cannot be opened or that
    // path is open already.
    std::shared_ptr<platform::AssetBundle> LoadFromFile(const std::string& path);

    // Closes every cached archive together with everything loaded from it.
    void UnloadAssetBundle();

  private:
    platform::AssetBundle* Find(const std::string& abName) const;
    static void LogNotLoaded(const std::string& abName);

    std::map<std::string, std::shared_ptr<platform::AssetBundle>> _AssetBundleDic;
};
