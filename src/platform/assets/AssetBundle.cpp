/*
 * Serves decoded assets and texts out of one archive. A requested name first goes through
 * ResolveEntry, which also accepts short names; the entry is then read, decoded for the wanted
 * type and cached. Unload drops the archive and the cache, after which lookups find nothing.
 */
#include "platform/assets/AssetBundle.h"

#include "platform/assets/AssetDecoder.h"
#include "platform/base/Log.h"

namespace platform {

AssetBundle::AssetBundle(std::string name, std::unique_ptr<ArchiveFile> archive)
    : _name(std::move(name)), _archive(std::move(archive)) {}

AssetBundle::~AssetBundle() = default;

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::filesystem::path& path,
                                                       std::string* error) {
    auto archive = ArchiveFile::OpenFile(path, error);
    if (!archive) return nullptr;
    return std::unique_ptr<AssetBundle>(new AssetBundle(path.filename().string(), std::move(archive)));
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromStream(std::unique_ptr<Stream> stream, uint32_t crc,
                                                         size_t readBufferSize, std::string* error) {
    auto archive = ArchiveFile::OpenStream(std::move(stream), crc, readBufferSize, error);
    if (!archive) return nullptr;
    return std::unique_ptr<AssetBundle>(new AssetBundle("stream", std::move(archive)));
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    return _archive ? _archive->Names() : std::vector<std::string>{};
}

bool AssetBundle::Contains(std::string_view name) const {
    return !ResolveEntry(name).empty();
}

std::string AssetBundle::ResolveEntry(std::string_view name) const {
    // The archive pointer is null after Unload. Callers rely on this check: a name that is not
    // empty means _archive may be used.
    if (!_archive || name.empty()) return {};
    return _archive->Resolve(name);
}

namespace {

// Entries read whole as text and parsed.
bool IsTextEntry(const std::string& entry) {
    // The comparison is case-sensitive, so "A.JSON" does not count as text and gets only the
    // archive's general limits.
    auto ext = std::filesystem::path(entry).extension().string();
    return ext == ".json" || ext == ".txt" || ext == ".xml" || ext == ".csv";
}

}  // namespace

std::shared_ptr<Asset> AssetBundle::LoadAsset(std::string_view name, const std::type_info& type) {
    std::string entry = ResolveEntry(name);
    if (entry.empty()) return nullptr;
    // Built from the resolved entry, so "intro" and "scenes/intro.json" share one object if they
    // mean the same entry. The type is part of the key because the same bytes may be decoded
    // differently for another type.
    std::string key = entry + "|" + type.name();
    if (auto it = _cache.find(key); it != _cache.end()) return it->second;
    std::string error;
    auto bytes = _archive->Read(entry, &error, IsTextEntry(entry) ? ArchiveFile::kMaxTextSize : 0);
    if (!bytes) {
        Log::Error("asset '" + entry + "' of archive " + _name + ": " + error);
        return nullptr;
    }
    auto asset = AssetDecoder::Decode(entry, std::filesystem::path(entry).extension().string(),
                                      std::string(bytes->begin(), bytes->end()), type, this, &error);
    if (!asset) {
        Log::Error("archive " + _name + ": " + error);
        return nullptr;
    }
    // Only successes are stored, so an asset that failed is read and decoded again on the next
    // request.
    _cache[key] = asset;
    _handedOut.push_back(asset);
    return asset;
}

std::optional<std::string> AssetBundle::ReadText(std::string_view name, std::string* error) const {
    std::string entry = ResolveEntry(name);
    if (entry.empty()) {
        if (error) *error = "no entry '" + std::string(name) + "'";
        return std::nullopt;
    }
    // The text limit applies whatever the entry's extension, unlike in LoadAsset.
    auto bytes = _archive->Read(entry, error, ArchiveFile::kMaxTextSize);
    if (!bytes) return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    // Runs before the cache is cleared: an asset held by nothing but the cache would otherwise be
    // gone, and lock would find nothing to release. Assets that callers still hold are released
    // too, but their objects live on until the last pointer goes. Without the flag, those assets
    // are left as they are.
    if (unloadAllLoadedObjects)
        for (auto& weak : _handedOut)
            if (auto a = weak.lock()) a->Release();
    _handedOut.clear();
    _cache.clear();
    if (_archive) _archive->Close();
    _archive.reset();
}

}  // namespace platform
