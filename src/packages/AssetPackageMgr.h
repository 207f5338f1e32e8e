#pragma once
// The app's layer over the content-package system: sets a package up for the play mode, brings it to the
// newest version on the content server while reporting to an updater, and loads scenes from packages.
#include <memory>
#include <optional>
#include <string>

#include "packages/IUpdater.h"
#include "platform/packages/OperationResult.h"
#include "platform/time/Task.h"

namespace platform {
class PackageSystem;
class ResourcePackage;
}  // namespace platform

class AssetPackageMgr {
  public:
    AssetPackageMgr() = delete;

    // Sets the package up and brings it up to date; every report goes to `updater` (skipped when null).
    // NOTE: the failure dialog's answer handler outlives this flow; when the updater is a scene component it
    // is held weakly, any other updater must outlive the dialog.
    static platform::Task<void> UpdatePackage(std::string packageName, IUpdater* updater);
    // Loads the scene at `path` from `package` (null: the main package), beside the loaded scenes when
    // `additive`, then unloads the main package's unused assets.
    static platform::Task<void> LoadSceneAsync(std::string path, bool additive,
                                               std::optional<std::string> package = std::nullopt);
    // The same, saying how it went.
    static platform::Task<platform::OperationResult> LoadScene(std::string path, bool additive,
                                                               std::optional<std::string> package);
    // The update failure dialog for a scene that did not load, `error` in its smaller text; its buttons
    // answer as after a failed download.
    static void ShowSceneLoadFailure(const std::string& error, IUpdater* updater);
    static void RemoveUnusedAssets(const std::optional<std::string>& package = std::nullopt);
    static void ClearPackageSandbox(const std::optional<std::string>& package = std::nullopt);

    // The package folder on the content server under `baseUrl`; a base that already ends with the
    // package's folder suffix is the folder itself.
    static std::string GetHostServerURL(const std::string& baseUrl, const std::string& packageName);

    // The package system every later call works on, set at start-up (tests set their own); with none, every
    // package is missing.
    static void SetPackageSystem(platform::PackageSystem* system);

  private:
    static platform::Task<void> SetUpPackage(std::string packageName);
    static platform::ResourcePackage* GetPackage(const std::optional<std::string>& packageName);
    static platform::PackageSystem* System();
};
