/*
 * Turns manifest text into a checked record and back. Parse first lets RecordJson enforce the
 * fields and their types, then checks names, hashes and references, stopping at the first problem.
 * The archive loop has to finish before the path maps are checked, since it collects the names
 * they may refer to.
 */
#include "platform/formats/ManifestRecord.h"

#include <charconv>
#include <set>

#include "platform/formats/PackageNames.h"
#include "platform/formats/RecordJson.h"

namespace platform {

namespace {

bool IsHex64(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// from_chars takes no plus sign or leading space and reports overflow, and the end check refuses
// trailing characters: "4294967295" passes, "4294967296" and "12x" do not.
bool ParseCrc(const std::string& text, uint32_t* out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Returns nullopt so that a check in Parse can report and leave in one statement.
std::nullopt_t Fail(std::string* error, std::string text) {
    if (error) *error = "bad manifest: " + std::move(text);
    return std::nullopt;
}

}  // namespace

std::optional<ManifestRecord> ManifestRecord::Parse(std::string_view text, std::string* error) {
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    RecordJson::Json doc = RecordJson::Json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Fail(error, "not a JSON object");
    ManifestRecord m;
    std::string problem;
    if (!RecordJson::Read(doc, m, &problem)) return Fail(error, problem);
    if (!PackageNames::IsValidFileName(m.package)) return Fail(error, "bad package name");
    if (!PackageNames::IsValidFileName(m.version)) return Fail(error, "bad version");
    std::set<std::string> names;
    // Taken by non-const reference because ParseCrc fills in crc32Value.
    for (auto& archive : m.archives) {
        if (!PackageNames::IsValidFileName(archive.name))
            return Fail(error, "bad archive name \"" + archive.name + "\"");
        if (archive.size < 0) return Fail(error, "negative size of " + archive.name);
        if (!IsHex64(archive.sha256)) return Fail(error, "bad sha256 of " + archive.name);
        if (!ParseCrc(archive.crc32, &archive.crc32Value)) return Fail(error, "bad crc32 of " + archive.name);
        if (!names.insert(archive.name).second) return Fail(error, "duplicate archive " + archive.name);
    }
    // Absent assets become a null pointer and are skipped; the scenes are required and always
    // checked.
    for (const auto* map : {&m.scenes, m.assets ? &*m.assets : nullptr}) {
        if (!map) continue;
        for (const auto& [path, archive] : *map) {
            if (!PackageNames::IsValidAssetPath(path)) return Fail(error, "bad path \"" + path + "\"");
            if (!names.count(archive)) return Fail(error, "path " + path + " names no listed archive");
        }
    }
    return m;
}

std::string ManifestRecord::Text(const ManifestRecord& record) {
    return RecordJson::Write(record).dump(2) + "\n";
}

}  // namespace platform
