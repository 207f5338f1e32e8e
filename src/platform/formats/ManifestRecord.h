#pragma once
// The published manifest "<package>_<version>.manifest.json" of one package version, as the packer writes
// it and the app reads it: the archives, and which archive holds each scene and asset by its entry path.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/formats/PackageArchive.h"

namespace platform {

struct ManifestRecord {
    using PathMap = std::map<std::string, std::string, std::less<>>;  // entry path -> archive name

    std::string package;
    std::string version;
    std::vector<PackageArchive> archives;
    PathMap scenes;
    std::optional<PathMap> assets;  // may be left out

    template <class V>
    void Reflect(V& v) {
        v("package", package);
        v("version", version);
        v("archives", archives);
        v("scenes", scenes);
        v("assets", assets);
    }

    // nullopt, with the reason in `error`, unless the text is a manifest whose every name passes
    // PackageNames, whose hashes and CRCs are well formed, whose archives are listed once and whose scenes
    // and assets name listed archives.
    static std::optional<ManifestRecord> Parse(std::string_view text, std::string* error = nullptr);
    // The published text: the fields in the order above, indented by two spaces, with a final line break.
    static std::string Text(const ManifestRecord& record);
};

}  // namespace platform
