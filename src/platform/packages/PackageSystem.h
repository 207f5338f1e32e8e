#pragma once
// The process-wide registry of content packages and the owner of their network: it hooks its poll into the
// frame loop of the running Runtime (one curl_multi_perform and a drain per frame).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class ResourcePackage;
class ResourceDownloader;
class HttpMulti;

struct PackageSystemOptions {
    std::filesystem::path cacheRoot;    // empty: Application::PersistentDataPath() / "Packages"
    std::filesystem::path buildinRoot;  // empty: Application::StreamingAssetsPath() / "Packages"
};

class PackageSystem {
  public:
    // Idempotent; the first call fixes the folders.
    static void Initialize(PackageSystemOptions options = {});
    static bool IsInitialized();
    static ResourcePackage* TryGetPackage(std::string_view name);
    // The existing package of that name, or a new one; nullptr (logged) when the name is not a valid name.
    static ResourcePackage* CreatePackage(std::string_view name);
    static void SetDefaultPackage(ResourcePackage* package);
    static ResourcePackage* GetDefaultPackage();
    // Drops every package and transfer and forgets the set-up (tests).
    static void DestroyAll();

    // Used by the packages: the shared multi handle (hooked into the running frame loop on first use).
    static HttpMulti& Http();
    // Cancels a transfer of the current multi handle, if there still is one.
    static void CancelTransfer(uint64_t transferId);
    static void RegisterDownloader(ResourceDownloader* downloader);
    static void UnregisterDownloader(ResourceDownloader* downloader);
    static void Poll();
};

}  // namespace platform
