#pragma once
// The registry of content packages and the owner of their network and disk work: one libcurl multi handle
// (or the fetcher its options name) and one PartFileWriter, handed to every package and downloader it makes.
// Owned beside the runtime, which polls it (Runtime::AddService).
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/packages/PartFileWriter.h"
#include "platform/packages/ResourcePackage.h"
#include "platform/runtime/FrameService.h"
#include "platform/web/HttpMulti.h"

namespace platform {

class ResourcePackage;

struct PackageSystemOptions {
    std::filesystem::path cacheRoot;    // empty: Application::PersistentDataPath() / "Packages"
    std::filesystem::path buildinRoot;  // empty: Application::StreamingAssetsPath() / "Packages"
    // Fetches in place of the system's own multi handle (a test's answers); it outlives the system.
    HttpFetcher* fetcher = nullptr;
    // The certificate authorities the own multi handle trusts; empty: the system's.
    std::string caFile = {};
    // The wait before a download's first retry of a file (doubling for each further one).
    std::chrono::milliseconds retryDelay{1000};
    // What a package's manifest may ask for, and whether its archives are opened before it is saved.
    PackageLimits limits = {};
};

class PackageSystem : public FrameService {
  public:
    // The folders are fixed here, so the application's data folders are set before.
    explicit PackageSystem(PackageSystemOptions options = {});
    // Drops every package and transfer. NOTE: the downloaders it made must be gone by then.
    ~PackageSystem();

    ResourcePackage* TryGetPackage(std::string_view name);
    // The existing package of that name, or a new one; nullptr (logged) when the name is not a valid name.
    ResourcePackage* CreatePackage(std::string_view name);
    void SetDefaultPackage(ResourcePackage* package);
    ResourcePackage* GetDefaultPackage() const { return _defaultPackage; }
    const PackageSystemOptions& options() const { return _options; }

    HttpFetcher& Http() { return *_fetcher; }
    PartFileWriter& Writer() { return _writer; }

    // Hands the writer's finished work to its callers, then drives the transfers; each downloader passes on
    // what that poll brought right after it.
    void Poll() override;

  private:
    PackageSystemOptions _options;
    HttpMulti _http;
    HttpFetcher* _fetcher;
    PartFileWriter _writer;
    std::map<std::string, std::unique_ptr<ResourcePackage>, std::less<>> _packages;
    ResourcePackage* _defaultPackage = nullptr;
};

}  // namespace platform
