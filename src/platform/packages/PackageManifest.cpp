/*
 * Wraps a parsed manifest record and answers which archive holds a path. Scene and asset lookups
 * first find the archive's name, then pass it to FindArchive.
 */
#include "platform/packages/PackageManifest.h"

namespace platform {

std::optional<PackageManifest> PackageManifest::Parse(std::string_view text, std::string* error) {
    auto record = ManifestRecord::Parse(text, error);
    if (!record) return std::nullopt;
    return PackageManifest(std::move(*record));
}

// A linear scan; the pointer leads into this manifest's own list and must not outlive it.
const PackageArchive* PackageManifest::FindArchive(std::string_view name) const {
    for (const auto& a : _record.archives)
        if (a.name == name) return &a;
    return nullptr;
}

const PackageArchive* PackageManifest::ArchiveOfScene(std::string_view scenePath) const {
    auto it = _record.scenes.find(scenePath);
    return it == _record.scenes.end() ? nullptr : FindArchive(it->second);
}

const PackageArchive* PackageManifest::ArchiveOfAsset(std::string_view assetPath) const {
    // The asset table is optional in the record.
    if (!_record.assets) return nullptr;
    auto it = _record.assets->find(assetPath);
    return it == _record.assets->end() ? nullptr : FindArchive(it->second);
}

}  // namespace platform
