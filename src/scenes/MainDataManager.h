#pragma once
// The scene catalogue at run time, read once from the built-in NativeSceneConfig asset: which package holds
// a scene, where it lies inside it and its display name. Keys compare exactly; the first matching row wins.
#include <optional>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "scenes/NativeSceneConfig.h"

class MainDataManager : public Singleton<MainDataManager> {
  public:
    // Loads the built-in catalogue.
    MainDataManager();
    // A catalogue of the given rows, for tools and tests that bring their own.
    explicit MainDataManager(std::vector<NativeSceneConfig::Config> rows);

    // The scene's path inside its package; empty, with a warning, for a scene the catalogue lacks.
    std::string GetScenePath(const std::string& scene) const;
    // Null for an empty key, an empty catalogue or a package no row names.
    std::optional<std::string> GetChinaSceneName(const std::string& packageName) const;
    // Null for an empty key or a scene no row names.
    std::optional<std::string> GetPackageName(const std::string& scene) const;
    // The row with that display name, or null.
    const NativeSceneConfig::Config* GetPackageConfig(const std::string& chinaSceneName) const;
    bool IsSceneExist(const std::string& sceneName) const;
    // A uniformly random row; null when the catalogue is empty.
    const NativeSceneConfig::Config* GetRandomPackageConfig() const;

    // The course folder of a row's type; empty for a value outside the enumeration.
    static std::string FolderOf(NativeSceneConfig::Type type);

  private:
    void InitData();
    const NativeSceneConfig::Config* FindScene(const std::string& scene) const;

    std::vector<NativeSceneConfig::Config> _nativeSceneConfigs;
};
