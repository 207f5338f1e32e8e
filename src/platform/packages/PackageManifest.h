#pragma once
// One version of a package as the app uses it: the published manifest (ManifestRecord, checked whole on
// reading) with its scenes and assets indexed by path.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formats/ManifestRecord.h"
#include "platform/formats/PackageArchive.h"

namespace platform {

class PackageManifest {
  public:
    // nullopt, with the reason in `error`, when the text is not a valid manifest.
    static std::optional<PackageManifest> Parse(std::string_view text, std::string* error = nullptr);

    const std::string& package() const { return _record.package; }
    const std::string& version() const { return _record.version; }
    const std::vector<PackageArchive>& archives() const { return _record.archives; }
    const PackageArchive* FindArchive(std::string_view name) const;
    bool HasScenes() const { return !_record.scenes.empty(); }
    // Scene path to the name of the archive holding it.
    const ManifestRecord::PathMap& scenes() const { return _record.scenes; }
    // The archive holding a scene (or asset) path; nullptr when the manifest has none.
    const PackageArchive* ArchiveOfScene(std::string_view scenePath) const;
    const PackageArchive* ArchiveOfAsset(std::string_view assetPath) const;

  private:
    explicit PackageManifest(ManifestRecord record) : _record(std::move(record)) {}

    ManifestRecord _record;
};

}  // namespace platform
