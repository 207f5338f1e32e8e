// A package's manifest and its version file, as they arrive from the content server or the cache.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/formats/ManifestRecord.h"
#include "platform/formats/PackageNames.h"
#include "platform/formats/VersionFile.h"
#include "platform/packages/PackageManifest.h"
#include "platform/text/Utf8.h"

using namespace platform;

namespace {

// The properties a name must have for the rules to be worth anything: nothing that leaves its folder.
void CheckNameRules(std::string_view text) {
    // The checks go one way: a name the rule accepts must have these properties, while a refused
    // name proves nothing. The emptiness check comes first because front() needs a character.
    if (PackageNames::IsValidFileName(text)) {
        FUZZ_CHECK(!text.empty() && text.size() <= PackageNames::kMaxNameLength);
        FUZZ_CHECK(text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos);
        FUZZ_CHECK(text.find('\0') == std::string_view::npos && text.find("..") == std::string_view::npos);
        FUZZ_CHECK(text.front() != '.');
    }
    if (PackageNames::IsValidAssetPath(text)) {
        FUZZ_CHECK(!text.empty() && text.front() != '/');
        FUZZ_CHECK(text.find('\\') == std::string_view::npos && text.find('\0') == std::string_view::npos);
        FUZZ_CHECK(text.find("..") == std::string_view::npos && text.find("//") == std::string_view::npos);
        FUZZ_CHECK(text.back() != '/' && Utf8::Valid(text));
        // Read as unsigned, since with a signed char the UTF-8 bytes from 0x80 up would be
        // negative and fail the lower bound.
        for (unsigned char c : text)
            FUZZ_CHECK(c >= 0x20 && c != 0x7f);
        // Joined to a folder, it names something inside that folder, not the folder itself.
        const std::string joined = (std::filesystem::path("/folder") / std::string(text)).lexically_normal();
        // The prefix "/folder/" is 8 characters long, so the size must exceed 8: "a/b" gives
        // "/folder/a/b" and holds, while "." normalizes to the bare "/folder/" and would fail.
        FUZZ_CHECK(joined.starts_with("/folder/") && joined.size() > 8);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto version = VersionFile::Parse(text)) {
        CheckNameRules(*version);
        FUZZ_CHECK(PackageNames::IsValidFileName(*version));
        // Compares optionals, so a written version that no longer parses fails here too.
        FUZZ_CHECK(VersionFile::Parse(VersionFile::Text(*version)) == version);
    }
    // The raw input is also tried as a name, which reaches the rules without needing a well-formed
    // file around it.
    CheckNameRules(text);

    std::string error;
    auto manifest = PackageManifest::Parse(text, &error);
    auto record = ManifestRecord::Parse(text);
    // Both parsers must accept or refuse the same texts; this is also what allows record to be
    // dereferenced below once manifest is known to hold a value.
    FUZZ_CHECK(manifest.has_value() == record.has_value());
    if (!manifest) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    FUZZ_CHECK(PackageNames::IsValidFileName(manifest->package()));
    FUZZ_CHECK(PackageNames::IsValidFileName(manifest->version()));
    for (const PackageArchive& archive : manifest->archives()) {
        CheckNameRules(archive.name);
        FUZZ_CHECK(PackageNames::IsValidFileName(archive.name));
        FUZZ_CHECK(archive.size >= 0 && archive.sha256.size() == 64);
        // Compares addresses, not contents: were two archives to share a name, the lookup could
        // return only one of them and the check would fail for the other.
        FUZZ_CHECK(manifest->FindArchive(archive.name) == &archive);
    }
    // Walks the record's map but asks the manifest, so the two readings of one text are held
    // against each other.
    for (const auto& [path, archive] : record->scenes) {
        CheckNameRules(path);
        FUZZ_CHECK(manifest->ArchiveOfScene(path) && manifest->ArchiveOfScene(path)->name == archive);
    }
    if (record->assets)
        for (const auto& [path, archive] : *record->assets)
            FUZZ_CHECK(manifest->ArchiveOfAsset(path) && manifest->ArchiveOfAsset(path)->name == archive);

    // What the packer would write of it reads back as the same manifest.
    auto again = ManifestRecord::Parse(ManifestRecord::Text(*record));
    FUZZ_CHECK(again);
    FUZZ_CHECK(again->package == record->package && again->version == record->version);
    FUZZ_CHECK(again->archives == record->archives && again->scenes == record->scenes);
    // A record without assets and one with an empty map count as equal, so the writer may turn one
    // into the other.
    FUZZ_CHECK(again->assets.value_or(ManifestRecord::PathMap()) ==
               record->assets.value_or(ManifestRecord::PathMap()));
    return 0;
}
