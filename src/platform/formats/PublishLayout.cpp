/*
 * Composes the folder and file names of a published package and reads the version number back out
 * of a manifest's name. The folder methods build on each other, from version to app version to
 * package. All of it is plain text work: no disk access, and no check of the names passed in.
 */
#include "platform/formats/PublishLayout.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kManifestSuffix = ".manifest.json";

}  // namespace

std::string PublishLayout::VersionFolder(std::string_view appVersion) {
    std::string out;
    for (char c : appVersion)
        if (c != '.') out += c;
    return out;
}

std::string PublishLayout::AppVersionFolder(std::string_view appVersion) {
    std::string out(kProjectFolder);
    out += '/';
    out += kPlatformFolder;
    out += '/';
    out += VersionFolder(appVersion);
    return out;
}

std::string PublishLayout::PackageFolder(std::string_view appVersion, std::string_view package) {
    return AppVersionFolder(appVersion) + "/" + std::string(package);
}

std::string PublishLayout::VersionFileName(std::string_view package) {
    return std::string(package) + ".version";
}

std::string PublishLayout::ManifestFileName(std::string_view package, std::string_view version) {
    std::string out(package);
    out += '_';
    out += version;
    out += kManifestSuffix;
    return out;
}

// The length test comes first, so the index below stays in range and at least one character is
// left for the number. For package "Home", "Home_12.manifest.json" has 21 characters against 4 + 1
// + 14 = 19, which leaves "12".
std::optional<long> PublishLayout::ManifestNumberOf(std::string_view fileName, std::string_view package) {
    if (fileName.size() <= package.size() + 1 + kManifestSuffix.size() || !fileName.starts_with(package) ||
        fileName[package.size()] != '_' || !fileName.ends_with(kManifestSuffix))
        return std::nullopt;
    std::string_view number =
        fileName.substr(package.size() + 1, fileName.size() - package.size() - 1 - kManifestSuffix.size());
    // Nine digits reach at most 999999999, which fits even a 32-bit long, so stol cannot throw.
    // Leading zeros pass: "007" gives 7.
    if (number.empty() || number.size() > 9 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stol(std::string(number));
}

std::string PublishLayout::ArchiveFileName(std::string_view sha256Hex) {
    return std::string(sha256Hex) + std::string(kArchiveSuffix);
}

}  // namespace platform
