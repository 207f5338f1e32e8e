#pragma once
// Where a published package lies, the same for the packer that writes the tree, the app that composes the
// URLs and the server that serves it: the folder "Tervane/Android/<app version without dots>/<package>"
// holds "<package>.version", one "<package>_<version>.manifest.json" per version and the archives
// "<sha256>.bundle" that the manifests name.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PublishLayout {
  public:
    static constexpr std::string_view kProjectFolder = "Tervane";
    static constexpr std::string_view kPlatformFolder = "Android";
    static constexpr std::string_view kArchiveSuffix = ".bundle";
    // The folder of the app's built-in and of its persistent data that holds one folder per package: the
    // archives that ship inside the app, and the download cache.
    static constexpr std::string_view kPackagesFolder = "Packages";

    // "1.2.3" gives "123".
    static std::string VersionFolder(std::string_view appVersion);
    // "Tervane/Android/123": the folder of every package of one app version; relative, without a leading
    // or trailing "/".
    static std::string AppVersionFolder(std::string_view appVersion);
    // "Tervane/Android/123/HomePage", in the same form.
    static std::string PackageFolder(std::string_view appVersion, std::string_view package);
    static std::string VersionFileName(std::string_view package);
    static std::string ManifestFileName(std::string_view package, std::string_view version);
    // The version number N of a file named "<package>_<N>.manifest.json", N of 1 to 9 digits; nullopt for
    // any other name.
    static std::optional<long> ManifestNumberOf(std::string_view fileName, std::string_view package);
    // The stored archive whose (scrambled) bytes have this sha256.
    static std::string ArchiveFileName(std::string_view sha256Hex);
};

}  // namespace platform
