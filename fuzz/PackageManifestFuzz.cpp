// A package's manifest and its version file, as they arrive from the content server or the cache.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/packages/PackageManifest.h"
#include "platform/formats/PackageNames.h"

using namespace platform;

namespace {

// The properties a name must have for the rules to be worth anything: nothing that leaves its folder.
void CheckNameRules(std::string_view text) {
    if (PackageNames::IsValidFileName(text)) {
        FUZZ_CHECK(!text.empty() && text.size() <= PackageNames::kMaxNameLength);
        FUZZ_CHECK(text.find('/') == std::string_view::npos && text.find('\\') == std::string_view::npos);
        FUZZ_CHECK(text.find('\0') == std::string_view::npos && text.find("..") == std::string_view::npos);
        FUZZ_CHECK(text.front() != '.');
    }
    if (PackageNames::IsValidAssetPath(text)) {
        FUZZ_CHECK(!text.empty() && text.front() != '/');
        FUZZ_CHECK(text.find('\\') == std::string_view::npos && text.find('\0') == std::string_view::npos);
        FUZZ_CHECK(text.find("..") == std::string_view::npos);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // The version file is one name, with the white space around it dropped.
    auto space = [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; };
    std::string_view version = text;
    while (!version.empty() && space(version.back()))
        version.remove_suffix(1);
    while (!version.empty() && space(version.front()))
        version.remove_prefix(1);
    CheckNameRules(version);

    std::string error;
    auto manifest = PackageManifest::Parse(text, &error);
    if (!manifest) {
        FUZZ_CHECK(!error.empty());
        return 0;
    }
    CheckNameRules(manifest->package());
    CheckNameRules(manifest->version());
    FUZZ_CHECK(PackageNames::IsValidFileName(manifest->package()));
    FUZZ_CHECK(PackageNames::IsValidFileName(manifest->version()));
    for (const PackageArchive& archive : manifest->archives()) {
        FUZZ_CHECK(PackageNames::IsValidFileName(archive.name));
        FUZZ_CHECK(archive.size >= 0 && archive.sha256.size() == 64);
        FUZZ_CHECK(manifest->FindArchive(archive.name) == &archive);
    }
    (void)manifest->ArchiveOfScene(version);
    (void)manifest->ArchiveOfAsset(version);
    return 0;
}
