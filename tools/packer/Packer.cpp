/*
 * Packs each package folder into one scrambled zip and publishes it as a new version only when its
 * archives differ from the newest published ones. Packer::Run checks the options and package names
 * before it writes anything, then takes the packages in name order: PackPackage builds archive and
 * manifest in memory, PublishPackage writes them out. Packages chosen as built in are also copied
 * to the built-in folder and gathered into one JSON list, written last. CollectFiles and
 * PublishPackage write through `error` without testing it, so Run gives them a pointer that is not
 * null.
 */
#include "Packer.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "DeterministicZip.h"
#include "platform/formats/ManifestRecord.h"
#include "platform/formats/PackageNames.h"
#include "platform/formats/PublishLayout.h"
#include "platform/formats/VersionFile.h"
#include "platform/io/Files.h"

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using platform::Files;
using platform::ManifestRecord;
using platform::PackageArchive;
using platform::PackageNames;
using platform::PublishLayout;
using platform::VersionFile;

namespace {

constexpr const char* kSceneSuffix = ".scene.json";

struct Archive {
    PackageArchive listed;  // as the manifest lists it
    // The scrambled bytes exactly as they go to disk; the hash, size and file name in `listed`
    // describe these.
    std::string stored;
};

struct PackedPackage {
    std::string name;
    std::vector<Archive> archives;
    ManifestRecord manifest;  // without package and version, which publishing sets
};

// Written beside the target and renamed over it, so a reader never sees half a file. A build output needs
// no sync: a machine that loses power mid-build builds again.
bool WriteFileAtomically(const fs::path& path, const std::string& bytes, std::string* error) {
    // `ec` is not looked at, since the result of the write below decides.
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    return Files::Write(path, bytes, {.sync = Files::Sync::None}, error) == Files::WriteResult::Written;
}

// A file that is missing or cannot be read counts as different. An equal one is left alone, so its
// modification time stays too.
bool WriteIfDifferent(const fs::path& path, const std::string& bytes, std::string* error) {
    if (auto existing = Files::Read(path); existing && *existing == bytes) return true;
    return WriteFileAtomically(path, bytes, error);
}

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    // Two digits for each byte and one more for the terminating NUL that sodium_bin2hex writes;
    // the return relies on that NUL to find the end.
    char hex[crypto_hash_sha256_BYTES * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

// The checksum as decimal text, not hex: the bytes "123456789" give "3421780262".
std::string Crc32Text(const std::string& bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
    return std::to_string(static_cast<uint32_t>(crc));
}

// XOR with one byte undoes itself, so the same call with the same key restores the input. Key 0
// changes nothing.
std::string Scramble(std::string bytes, uint8_t key) {
    for (char& c : bytes)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
    return bytes;
}

// Every file under the package folder by entry name; false on a name the rules refuse or an unreadable file.
bool CollectFiles(const fs::path& folder, std::map<std::string, std::string>& files, std::string* error) {
    std::error_code ec;
    // With `ec` given, a listing error ends the loop instead of throwing; the check after the loop
    // tells it from a normal end.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory()) continue;
        std::string entry = fs::relative(it->path(), folder).generic_string();
        // Checked before the file is read or added, so that a refused name never gets into the zip
        // or the manifest.
        if (!PackageNames::IsValidAssetPath(entry)) {
            *error = "invalid file name in " + folder.string() + ": '" + entry + "'";
            return false;
        }
        if (!it->is_regular_file()) {
            *error = "not a regular file: " + it->path().string();
            return false;
        }
        auto bytes = Files::Read(it->path());
        if (!bytes) {
            *error = "cannot read " + it->path().string();
            return false;
        }
        files[entry] = std::move(*bytes);
    }
    if (ec) {
        *error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    // Guarantees PackPackage at least one entry to pack.
    if (files.empty()) {
        *error = "package folder " + folder.string() + " holds no files";
        return false;
    }
    return true;
}

// One archive per package for now; the manifest maps each entry to the archive that holds it.
std::optional<PackedPackage> PackPackage(const std::string& name, const fs::path& folder, uint8_t key,
                                         std::string* error) {
    std::map<std::string, std::string> files;
    if (!CollectFiles(folder, files, error)) return std::nullopt;
    auto zip = DeterministicZip::Build(files, error);
    if (!zip) return std::nullopt;
    Archive archive;
    // The order matters here: SHA-256, name and size are taken from the scrambled bytes, while the
    // CRC-32 is that of the plain zip. A new key therefore changes the hash but not the CRC.
    archive.stored = Scramble(*zip, key);
    archive.listed.sha256 = Sha256Hex(archive.stored);
    archive.listed.name = PublishLayout::ArchiveFileName(archive.listed.sha256);
    archive.listed.size = static_cast<int64_t>(archive.stored.size());
    archive.listed.crc32 = Crc32Text(*zip);

    PackedPackage packed;
    packed.name = name;
    packed.manifest.archives.push_back(archive.listed);
    // Makes the optional map exist, even if it stays empty, because the loop below dereferences
    // it.
    packed.manifest.assets.emplace();
    for (auto& [entry, bytes] : files) {
        // The name must be longer than the suffix: "a.scene.json" (12 characters) is a scene,
        // while a file called just ".scene.json" (11) is listed as an asset.
        bool isScene =
            entry.size() > std::char_traits<char>::length(kSceneSuffix) && entry.ends_with(kSceneSuffix);
        (isScene ? packed.manifest.scenes : *packed.manifest.assets)[entry] = archive.listed.name;
    }
    // Moved only now, because the loop above still reads archive.listed.name.
    packed.archives.push_back(std::move(archive));
    return packed;
}

// The highest version N for which "<Package>_<N>.manifest.json" exists; 0 when there is none.
long NewestPublishedVersion(const fs::path& folder, const std::string& package) {
    // Versions are compared as numbers, so 10 beats 9. A folder that does not exist yet gives 0,
    // and the first version published is then 1.
    long newest = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (auto number = PublishLayout::ManifestNumberOf(it->path().filename().string(), package))
            newest = std::max(newest, *number);
    return newest;
}

// Continues from the newest manifest in `folder`, which is the only record of earlier versions.
// Returns true both when it publishes and when nothing changed.
bool PublishPackage(const PackedPackage& packed, const fs::path& folder, std::ostream& log,
                    std::string* error) {
    long newest = NewestPublishedVersion(folder, packed.name);
    std::string version = std::to_string(newest);
    const fs::path versionFile = folder / PublishLayout::VersionFileName(packed.name);
    if (newest > 0) {
        fs::path manifestPath = folder / PublishLayout::ManifestFileName(packed.name, version);
        auto text = Files::Read(manifestPath);
        auto old = text ? ManifestRecord::Parse(*text) : std::nullopt;
        // Stops here instead of publishing over a manifest that cannot be compared.
        if (!old) {
            *error = "cannot read the published manifest " + manifestPath.string();
            return false;
        }
        // Comparing the archives is enough to notice changed content or renamed entries, as both
        // alter the zip and with it the hash.
        if (old->archives == packed.manifest.archives) {
            // Unchanged; only a missing or stale version file is put right.
            if (!WriteIfDifferent(versionFile, VersionFile::Text(version), error)) return false;
            log << packed.name << ": unchanged at version " << version << "\n";
            return true;
        }
    }
    version = std::to_string(newest + 1);
    for (auto& archive : packed.archives) {
        fs::path path = folder / archive.listed.name;
        std::error_code ec;
        // The name comes from the hash of the bytes, so a file with this name and the right length
        // is kept. If its size cannot be read, the comparison fails and the archive is written
        // again.
        if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) == archive.stored.size()) continue;
        if (!WriteFileAtomically(path, archive.stored, error)) return false;
    }
    // A copy, because `packed` is const and its manifest has no package name or version yet.
    ManifestRecord manifest = packed.manifest;
    manifest.package = packed.name;
    manifest.version = version;
    // The version file goes last: a client that reads it finds everything it names.
    if (!WriteFileAtomically(folder / PublishLayout::ManifestFileName(packed.name, version),
                             ManifestRecord::Text(manifest), error) ||
        !WriteFileAtomically(versionFile, VersionFile::Text(version), error))
        return false;
    log << packed.name << ": published version " << version << "\n";
    return true;
}

}  // namespace

bool Packer::Run(std::ostream& log, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    if (sodium_init() < 0) {
        *error = "libsodium cannot start";
        return false;
    }
    // Refused before any path is built from it.
    if (!PackageNames::IsValidFileName(PublishLayout::VersionFolder(_options.appVersion))) {
        *error = "invalid app version '" + _options.appVersion + "'";
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(_options.content, ec)) {
        *error = "no content folder " + _options.content.string();
        return false;
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(_options.content, ec), end; !ec && it != end; it.increment(ec)) {
        // Loose files directly in the content folder are ignored; only sub-folders are packages.
        if (!it->is_directory()) continue;
        std::string name = it->path().filename().string();
        if (!PackageNames::IsValidFileName(name)) {
            *error = "invalid package name '" + name + "'";
            return false;
        }
        names.push_back(name);
    }
    if (ec) {
        *error = "cannot list " + _options.content.string() + ": " + ec.message();
        return false;
    }
    // Directory order is not specified. Sorting fixes the order of the log and the built-in list,
    // and the binary search below depends on it.
    std::sort(names.begin(), names.end());
    for (auto& wanted : _options.builtinPackages)
        if (!std::binary_search(names.begin(), names.end(), wanted)) {
            *error = "no package '" + wanted + "' to build in";
            return false;
        }

    fs::path root = _options.publish / PublishLayout::AppVersionFolder(_options.appVersion);
    // An explicit array, so that a run without built-in packages writes [] and not null.
    Json builtinFiles = Json::array();
    for (auto& name : names) {
        auto packed = PackPackage(name, _options.content / name, _options.key, error);
        if (!packed) return false;
        // A failure ends the run, but packages already published stay; the next run finds those
        // unchanged and carries on to their built-in copies.
        if (!PublishPackage(*packed, root / name, log, error)) return false;
        if (std::find(_options.builtinPackages.begin(), _options.builtinPackages.end(), name) ==
            _options.builtinPackages.end())
            continue;
        // Also reached when the package was unchanged, so a missing built-in copy is restored
        // without a new version.
        for (auto& archive : packed->archives) {
            if (!WriteIfDifferent(
                    _options.builtin / PublishLayout::kPackagesFolder / name / archive.listed.name,
                    archive.stored, error))
                return false;
            builtinFiles.push_back({{"PackageName", name},
                                    {"FileName", archive.listed.name},
                                    {"FileCRC32", archive.listed.crc32}});
        }
    }
    // Ordered JSON keeps the keys as written here, so the same packages give the same text and
    // WriteIfDifferent can leave the file alone.
    Json list = {{"type", "BuildinFileManifest"}, {"BuildinFiles", builtinFiles}};
    return WriteIfDifferent(_options.builtin / "Resources" / "Configs" / "BuildinFileManifest.json",
                            list.dump(2) + "\n", error);
}
