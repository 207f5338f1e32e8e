#include "platform/packages/PackageManifest.h"

#include <charconv>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/packages/PackageNames.h"

namespace platform {

namespace {

bool IsHex64(const std::string& text) {
    if (text.size() != 64) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool ParseCrc(const std::string& text, uint32_t* out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size();
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = "bad manifest: " + std::move(text);
    return false;
}

}  // namespace

std::optional<PackageManifest> PackageManifest::Parse(std::string_view text, std::string* error) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return Fail(error, "not a JSON object"), std::nullopt;
    PackageManifest m;
    auto pkg = doc.find("package");
    auto ver = doc.find("version");
    auto archives = doc.find("archives");
    if (pkg == doc.end() || !pkg->is_string()) return Fail(error, "missing package"), std::nullopt;
    if (ver == doc.end() || !ver->is_string()) return Fail(error, "missing version"), std::nullopt;
    if (archives == doc.end() || !archives->is_array()) return Fail(error, "missing archives"), std::nullopt;
    m._package = pkg->get<std::string>();
    m._version = ver->get<std::string>();
    if (!PackageNames::IsValidFileName(m._package)) return Fail(error, "bad package name"), std::nullopt;
    if (!PackageNames::IsValidFileName(m._version)) return Fail(error, "bad version"), std::nullopt;
    std::set<std::string> names;
    for (const auto& a : *archives) {
        if (!a.is_object()) return Fail(error, "archive is not an object"), std::nullopt;
        auto n = a.find("name"), s = a.find("size"), h = a.find("sha256"), c = a.find("crc32");
        if (n == a.end() || !n->is_string() || s == a.end() || !s->is_number_integer() || h == a.end() ||
            !h->is_string() || c == a.end() || !c->is_string())
            return Fail(error, "archive field missing or of the wrong type"), std::nullopt;
        PackageArchive entry;
        entry.name = n->get<std::string>();
        entry.size = s->get<int64_t>();
        entry.sha256 = h->get<std::string>();
        entry.crc32 = c->get<std::string>();
        if (!PackageNames::IsValidFileName(entry.name))
            return Fail(error, "bad archive name \"" + entry.name + "\""), std::nullopt;
        if (entry.size < 0) return Fail(error, "negative size of " + entry.name), std::nullopt;
        if (!IsHex64(entry.sha256)) return Fail(error, "bad sha256 of " + entry.name), std::nullopt;
        if (!ParseCrc(entry.crc32, &entry.crc32Value))
            return Fail(error, "bad crc32 of " + entry.name), std::nullopt;
        if (!names.insert(entry.name).second)
            return Fail(error, "duplicate archive " + entry.name), std::nullopt;
        m._archives.push_back(std::move(entry));
    }
    for (const char* key : {"scenes", "assets"}) {
        auto map = doc.find(key);
        if (map == doc.end()) {
            if (std::string_view(key) == "scenes") return Fail(error, "missing scenes"), std::nullopt;
            continue;
        }
        if (!map->is_object()) return Fail(error, std::string(key) + " is not an object"), std::nullopt;
        auto& target = std::string_view(key) == "scenes" ? m._scenes : m._assets;
        for (auto it = map->begin(); it != map->end(); ++it) {
            if (!PackageNames::IsValidAssetPath(it.key()))
                return Fail(error, "bad path \"" + it.key() + "\""), std::nullopt;
            if (!it->is_string() || !names.count(it->get<std::string>()))
                return Fail(error, "path " + it.key() + " names no listed archive"), std::nullopt;
            target.emplace(it.key(), it->get<std::string>());
        }
    }
    return m;
}

const PackageArchive* PackageManifest::FindArchive(std::string_view name) const {
    for (const auto& a : _archives)
        if (a.name == name) return &a;
    return nullptr;
}

const PackageArchive* PackageManifest::ArchiveOfScene(std::string_view scenePath) const {
    auto it = _scenes.find(scenePath);
    return it == _scenes.end() ? nullptr : FindArchive(it->second);
}

const PackageArchive* PackageManifest::ArchiveOfAsset(std::string_view assetPath) const {
    auto it = _assets.find(assetPath);
    return it == _assets.end() ? nullptr : FindArchive(it->second);
}

}  // namespace platform
