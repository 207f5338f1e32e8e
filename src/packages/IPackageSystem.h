#pragma once
// The operations of the content-package system that the package manager relies on, and nothing else of it,
// so that a test can stand in for the engine's system.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/packages/HostPlayModeParameters.h"
#include "platform/packages/OfflinePlayModeParameters.h"
#include "platform/packages/OperationResult.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Task.h"

class IPackageSystem {
  public:
    // Fetches the files of the active manifest that are neither cached nor built in.
    class Downloader {
      public:
        using ProgressCallback =
            std::function<void(int totalCount, int doneCount, int64_t totalBytes, int64_t doneBytes)>;
        using ErrorCallback = std::function<void(const std::string& fileName, const std::string& error)>;

        virtual ~Downloader() = default;
        virtual int TotalDownloadCount() const = 0;
        virtual int64_t TotalDownloadBytes() const = 0;
        // Both callbacks are set before BeginDownload and called on the main thread.
        ProgressCallback OnDownloadProgress;
        ErrorCallback OnDownloadError;
        virtual void BeginDownload() = 0;
        virtual platform::Task<platform::OperationResult> Wait() = 0;
    };

    // One named package.
    class Package {
      public:
        virtual ~Package() = default;
        virtual bool InitializeSucceeded() const = 0;
        virtual platform::Task<platform::OperationResult> InitializeAsync(
            platform::HostPlayModeParameters parameters) = 0;
        virtual platform::Task<platform::OperationResult> InitializeAsync(
            platform::OfflinePlayModeParameters parameters) = 0;
        virtual platform::Task<platform::VersionResult> RequestPackageVersionAsync(bool appendTimeTicks,
                                                                                   int timeoutSeconds) = 0;
        virtual platform::Task<platform::OperationResult> UpdatePackageManifestAsync(std::string version,
                                                                                     bool savePackageVersion,
                                                                                     int timeoutSeconds) = 0;
        virtual std::unique_ptr<Downloader> CreateResourceDownloader(int maxParallel, int retries,
                                                                     int timeoutSeconds) = 0;
        virtual platform::Task<platform::OperationResult> LoadSceneAsync(std::string scenePath,
                                                                         platform::LoadSceneMode mode) = 0;
        virtual void UnloadUnusedAssets() = 0;
        virtual void ClearCacheFiles() = 0;
    };

    virtual ~IPackageSystem() = default;
    virtual void Initialize() = 0;
    // Null when there is no such package.
    virtual std::shared_ptr<Package> TryGetPackage(std::string_view name) = 0;
    // The existing package of that name or a new one; null when the name is not valid.
    virtual std::shared_ptr<Package> CreatePackage(std::string_view name) = 0;
    virtual void SetDefaultPackage(Package& package) = 0;
};
