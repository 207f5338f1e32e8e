/*
 * Adapts the engine's package system to the interface the package manager works with.
 * EnginePackageSystem looks up or creates a package and returns it in an EnginePackage handle,
 * which forwards calls to the engine package; a downloader it creates is wrapped in turn by
 * EngineDownloader. Results and tasks pass through unchanged, and a missing package or downloader
 * stays null instead of becoming an empty wrapper.
 */
#include "packages/EnginePackageSystem.h"

#include <utility>

#include "platform/packages/PackageSystem.h"
#include "platform/packages/ResourceDownloader.h"
#include "platform/packages/ResourcePackage.h"

using platform::OperationResult;
using platform::Task;

namespace {

// Owns the engine downloader, so destroying this wrapper destroys that too.
class EngineDownloader : public IPackageSystem::Downloader {
  public:
    explicit EngineDownloader(std::unique_ptr<platform::ResourceDownloader> downloader)
        : _downloader(std::move(downloader)) {}

    int TotalDownloadCount() const override { return _downloader->TotalDownloadCount(); }
    int64_t TotalDownloadBytes() const override { return _downloader->TotalDownloadBytes(); }
    void BeginDownload() override {
        // The handlers reach the engine downloader only here, ahead of the start, so the caller
        // must set them on this object before BeginDownload; one assigned later is not passed on.
        _downloader->OnDownloadProgress = OnDownloadProgress;
        _downloader->OnDownloadError = OnDownloadError;
        _downloader->BeginDownload();
    }
    Task<OperationResult> Wait() override { return _downloader->Wait(); }

  private:
    std::unique_ptr<platform::ResourceDownloader> _downloader;
};

// NOTE: a handle, not an owner: the package system keeps its packages for as long as it lives.
class EnginePackage : public IPackageSystem::Package {
  public:
    // `package` must not be null, since the forwarding methods use it unchecked; Wrap sees to
    // that.
    explicit EnginePackage(platform::ResourcePackage* package) : _package(package) {}

    platform::ResourcePackage* Get() const { return _package; }

    bool InitializeSucceeded() const override {
        // Any status other than Succeed reads as false, so false alone does not mean that
        // initialization failed.
        return _package->InitializeStatus() == platform::EOperationStatus::Succeed;
    }
    Task<OperationResult> InitializeAsync(platform::HostPlayModeParameters parameters) override {
        return _package->InitializeAsync(std::move(parameters));
    }
    Task<OperationResult> InitializeAsync(platform::OfflinePlayModeParameters parameters) override {
        return _package->InitializeAsync(std::move(parameters));
    }
    Task<platform::VersionResult> RequestPackageVersionAsync(bool appendTimeTicks,
                                                             int timeoutSeconds) override {
        return _package->RequestPackageVersionAsync(appendTimeTicks, timeoutSeconds);
    }
    Task<OperationResult> UpdatePackageManifestAsync(std::string version, bool savePackageVersion,
                                                     int timeoutSeconds) override {
        return _package->UpdatePackageManifestAsync(std::move(version), savePackageVersion, timeoutSeconds);
    }
    std::unique_ptr<IPackageSystem::Downloader> CreateResourceDownloader(int maxParallel, int retries,
                                                                         int timeoutSeconds) override {
        auto downloader = _package->CreateResourceDownloader(maxParallel, retries, timeoutSeconds);
        // Null goes back as null, because a wrapper around it would pass the caller's test and
        // then dereference null.
        if (!downloader) return nullptr;
        return std::make_unique<EngineDownloader>(std::move(downloader));
    }
    Task<OperationResult> LoadSceneAsync(std::string scenePath, platform::LoadSceneMode mode) override {
        return _package->LoadSceneAsync(std::move(scenePath), mode);
    }
    void UnloadUnusedAssets() override { _package->UnloadUnusedAssets(); }
    void ClearCacheFiles() override { _package->ClearCacheFiles(); }

  private:
    platform::ResourcePackage* _package;
};

// Makes a new handle on each call: two lookups of one package give different pointers, so compare
// Get() to tell whether they mean the same package.
std::shared_ptr<IPackageSystem::Package> Wrap(platform::ResourcePackage* package) {
    if (!package) return nullptr;
    return std::make_shared<EnginePackage>(package);
}

}  // namespace

// Empty because the constructor already receives an existing system.
void EnginePackageSystem::Initialize() {}

std::shared_ptr<IPackageSystem::Package> EnginePackageSystem::TryGetPackage(std::string_view name) {
    return Wrap(_system.TryGetPackage(name));
}

std::shared_ptr<IPackageSystem::Package> EnginePackageSystem::CreatePackage(std::string_view name) {
    return Wrap(_system.CreatePackage(name));
}

// The cast is unchecked, so `package` must be an EnginePackage, as returned by TryGetPackage or
// CreatePackage.
void EnginePackageSystem::SetDefaultPackage(Package& package) {
    // Only handles made here reach this system.
    _system.SetDefaultPackage(static_cast<EnginePackage&>(package).Get());
}
