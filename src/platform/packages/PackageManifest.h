#pragma once
// One version of a package: its archives (named by content hash, with size, sha256 and CRC-32) and which
// archive holds each scene and asset. Parsing validates every name; a bad manifest is rejected whole.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct PackageArchive {
    std::string name;
    int64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
    std::string crc32;   // decimal text as written in the manifest
    uint32_t crc32Value = 0;
};

class PackageManifest {
  public:
    // nullopt with the reason in error when the text is not a valid manifest.
    static std::optional<PackageManifest> Parse(std::string_view text, std::string* error);

    const std::string& package() const { return _package; }
    const std::string& version() const { return _version; }
    const std::vector<PackageArchive>& archives() const { return _archives; }
    const PackageArchive* FindArchive(std::string_view name) const;
    // The archive holding a scene (or asset) path; nullptr when the manifest has none.
    const PackageArchive* ArchiveOfScene(std::string_view scenePath) const;
    const PackageArchive* ArchiveOfAsset(std::string_view assetPath) const;

  private:
    std::string _package;
    std::string _version;
    std::vector<PackageArchive> _archives;
    std::map<std::string, std::string, std::less<>> _scenes;
    std::map<std::string, std::string, std::less<>> _assets;
};

}  // namespace platform
