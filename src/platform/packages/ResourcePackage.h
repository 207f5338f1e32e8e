#pragma once
// One content package: its services, its active manifest, its cache folder "<persistent>/Packages/<name>/"
// (manifest.json, version.txt, files/) and the archives opened from it. Every operation that completes later
// is a Task resumed on the main thread; failures come back as results, never as exceptions.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/assets/AssetBundle.h"
#include "platform/packages/HostPlayModeParameters.h"
#include "platform/packages/OfflinePlayModeParameters.h"
#include "platform/packages/OperationResult.h"
#include "platform/packages/PackageManifest.h"
#include "platform/packages/ResourceDownloader.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Completion.h"
#include "platform/time/Task.h"
#include "platform/web/HttpFetcher.h"

namespace platform {

class PartFileWriter;

// What a manifest may ask of the device. The defaults are far above this app's content (a few MB a package)
// and far below what would fill a phone.
struct PackageLimits {
    int64_t maxFileBytes = 256ll << 20;
    int64_t maxPackageBytes = 1ll << 30;
    // Left free on the cache's file system after a download, for the system and the app's own files.
    int64_t minFreeBytes = 64ll << 20;
    // Before a fetched version may become the saved one, each archive it downloads must open as a zip with
    // the CRCs it records, and each scene file in it must parse. Off for packages whose archives are opaque
    // test data.
    bool checkArchives = false;
};

class ResourcePackage {
  public:
    // Made by PackageSystem::CreatePackage; the name is already checked. Its fetches run on `http` and its
    // file checks on `writer`, both of which outlive it and the downloaders it makes.
    ResourcePackage(std::string name, std::filesystem::path cacheFolder, std::filesystem::path buildinFolder,
                    HttpFetcher& http, PartFileWriter& writer);
    ~ResourcePackage();
    ResourcePackage(const ResourcePackage&) = delete;
    ResourcePackage& operator=(const ResourcePackage&) = delete;

    const std::string& name() const { return _name; }
    EOperationStatus InitializeStatus() const { return _initializeStatus; }

    Task<OperationResult> InitializeAsync(HostPlayModeParameters parameters);
    Task<OperationResult> InitializeAsync(OfflinePlayModeParameters parameters);

    // Asks the server for "<name>.version"; appendTimeTicks adds "?t=<milliseconds>".
    Task<VersionResult> RequestPackageVersionAsync(bool appendTimeTicks = true, int timeoutSeconds = 60);
    // Fetches, parses and validates "<name>_<version>.manifest.json" and makes it the active manifest in
    // memory. It is saved as the package's manifest (and version, when asked) only once all its files are
    // present: at once when nothing is missing, otherwise when a downloader has fetched the rest.
    Task<OperationResult> UpdatePackageManifestAsync(std::string version, bool savePackageVersion = true,
                                                     int timeoutSeconds = 60);
    // A downloader for every file of the active manifest that is neither in the cache (verified) nor built
    // in.
    std::unique_ptr<ResourceDownloader> CreateResourceDownloader(int maxParallel, int retries,
                                                                 int timeoutSeconds);

    // The first retry delay of the downloaders it makes.
    void SetRetryDelay(std::chrono::milliseconds first) { _retryDelay = first; }
    void SetLimits(const PackageLimits& limits) { _limits = limits; }

    // Loads the scene at `scenePath` from the archive that holds it; completes when it is loaded. A fetched
    // manifest is saved as the package's (and its version recorded) when a scene of it first loads; when
    // that fails and the saved version's files are all still present, the saved version is active again.
    Task<OperationResult> LoadSceneAsync(std::string scenePath, LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads the built-in assets and archive assets that nothing holds any more.
    void UnloadUnusedAssets();
    // Deletes the package's cache folder (the in-memory manifest stays active).
    void ClearCacheFiles();

    // The active manifest, or nullptr before one was loaded.
    const PackageManifest* ActiveManifest() const { return _active ? &*_active : nullptr; }
    // The version of the manifest saved in the cache (empty when none).
    std::string SavedManifestVersion() const;
    const std::filesystem::path& CacheFolder() const { return _cacheFolder; }

  private:
    enum class Mode { None, Host, Offline };
    // The first request of a text already started (the manifest asked for beside the version, or the
    // version request's own), whose answer FetchText takes in place of its own first attempt.
    struct Prefetch;
    Task<OperationResult> FetchText(std::string fileName, int timeoutSeconds, std::string* body,
                                    std::unique_ptr<Prefetch> first = nullptr);
    // Starts the request of the active version's manifest beside a version request: when the server
    // answers with that version (a package already up to date, the usual case), the manifest is on its
    // way already, and the update waits for one round trip instead of two.
    void StartManifestPrefetch(int timeoutSeconds);
    // Cancels the prefetch, if any (another version, a failure, the package gone).
    void DropPrefetch();
    // Starts FetchText's first attempt at `fileName` (the main address); null when it cannot start.
    std::unique_ptr<Prefetch> StartFirstAttempt(const std::string& fileName, int timeoutSeconds);
    bool IsCached(const PackageArchive& archive);
    // A fetched manifest's text as a writer thread read it: parsed and checked (or why not), and which of
    // its archives the cache holds as files, so that neither the parse nor the look costs a long frame.
    struct ManifestLook {
        std::string text;
        std::optional<PackageManifest> manifest;
        std::string error = "the manifest could not be read";
        std::set<std::string> present;
    };
    Task<std::shared_ptr<ManifestLook>> LookAtManifest(std::string text);
    // Checks the active manifest's cached archives (those `present`) that this run has not checked yet on
    // the writer's threads, so that a large package costs no long frame; damaged ones are removed.
    Task<void> VerifyCachedFiles(const std::set<std::string>& present);
    bool IsBuildin(const PackageArchive& archive) const;
    // Every archive of the active manifest was verified in this run.
    bool AllVerified() const;
    std::vector<PackageArchive> MissingFiles();
    bool SaveActiveManifest();
    // Every archive of `manifest` is in the cache (verified) or built in.
    bool AllPresent(const PackageManifest& manifest);
    Task<OperationResult> LoadSceneOnce(std::string scenePath, LoadSceneMode mode);
    AssetBundle* OpenArchive(const PackageArchive& archive, std::string* error);
    // The manifest saved in the cache, as read at set-up (`error` says why it is not one).
    void UseSavedManifest(std::string text, std::optional<PackageManifest> manifest,
                          const std::string& error);
    // version.txt names the active manifest's version.
    bool SavedVersionMatches() const;
    // Why `manifest` may not replace the active one: over a limit, or describing an archive this package
    // already has differently (names are content hashes, so one of the two is wrong, and the one held was
    // verified). Empty when it may.
    std::string Refusal(const PackageManifest& manifest) const;

    Task<HttpResult> FetchOnce(std::string url, int timeoutSeconds, std::shared_ptr<std::string> body);
    // Starts a request whose body goes to `body` and whose result completes `done`; 0 when it cannot start.
    HttpFetcher::TransferId StartText(std::string url, int timeoutSeconds, std::shared_ptr<std::string> body,
                                      Completion<HttpResult> done);

    std::string _name;
    HttpFetcher& _http;
    PartFileWriter& _writer;
    std::filesystem::path _cacheFolder;
    std::filesystem::path _buildinFolder;
    EOperationStatus _initializeStatus = EOperationStatus::None;
    Mode _mode = Mode::None;
    HostPlayModeParameters _services;
    std::optional<PackageManifest> _active;
    std::string _activeText;
    // The saved manifest a fetched one replaced, until a scene of the new one has loaded.
    std::optional<PackageManifest> _previous;
    std::string _previousText;
    bool _saveVersion = false;
    bool _activeSaved = false;
    std::set<std::string> _verified;
    // Archives of the active manifest that its last look found missing from the cache: not cached unless a
    // download has verified them since, so that no frame looks for each of them again.
    std::set<std::string> _absent;
    std::map<std::string, std::unique_ptr<AssetBundle>> _bundles;
    std::chrono::milliseconds _retryDelay{1000};
    PackageLimits _limits;
    std::unique_ptr<Prefetch> _prefetch;
    std::shared_ptr<bool> _alive;
};

}  // namespace platform
