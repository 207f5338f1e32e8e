/*
 * Finds files under the root by path and type, decodes them and shares the results through two
 * maps. LoadAsset turns a path without extension into a file and remembers it in _resolved;
 * LoadAllAssets walks a folder tree. Both go through LoadFile, which owns the lookup and filling
 * of _loaded.
 */
#include "platform/assets/Resources.h"

#include <algorithm>
#include <optional>

#include "platform/assets/AssetDecoder.h"
#include "platform/base/Log.h"
#include "platform/formats/PackageNames.h"
#include "platform/io/Files.h"

namespace platform {
namespace {

// Not owned. SetCurrent must have been given an instance before Current is called, since that
// dereferences it unchecked.
Resources* g_current = nullptr;

}  // namespace

Resources& Resources::Current() {
    return *g_current;
}

Resources* Resources::CurrentOrNull() {
    return g_current;
}

void Resources::SetCurrent(Resources* resources) {
    g_current = resources;
}

std::shared_ptr<Asset> Resources::LoadFile(const std::filesystem::path& file, std::string_view name,
                                           const std::type_info& type) {
    // The type is part of the key because one file can yield different assets: a .png is a
    // Texture2D or a TextAsset depending on what was asked.
    std::string key = file.string() + "|" + type.name();
    if (auto it = _loaded.find(key); it != _loaded.end()) return it->second;
    auto bytes = Files::Read(file);
    if (!bytes) return nullptr;
    std::string error;
    auto asset = AssetDecoder::Decode(name, file.extension().string(), std::move(*bytes), type, this, &error);
    // Failures are not cached, so the next request reads the file again.
    if (!asset) {
        Log::Error("built-in asset " + error);
        return nullptr;
    }
    _loaded[key] = asset;
    return asset;
}

std::shared_ptr<Asset> Resources::LoadAsset(std::string_view path, const std::type_info& type) {
    if (!PackageNames::IsValidAssetPath(path)) return nullptr;
    // The file a path was found in before: a scene load asks for the same templates again and again, and
    // one look at the file is cheaper than listing its folder.
    std::string key = std::string(path) + "|" + type.name();
    std::error_code ec;
    if (auto it = _resolved.find(key); it != _resolved.end()) {
        // Loaded already: the asset is in memory, whatever became of its file.
        if (auto loaded = _loaded.find(it->second.string() + "|" + type.name()); loaded != _loaded.end())
            return loaded->second;
        if (std::filesystem::is_regular_file(it->second, ec))
            if (auto asset = LoadFile(it->second, path, type)) return asset;
        // The remembered file is gone or no longer decodes; forget it and search the folder
        // afresh.
        _resolved.erase(it);
    }
    std::filesystem::path base = _root / std::filesystem::path(std::string(path));
    std::filesystem::path dir = base.parent_path();
    // For "Templates/Warning" the folder is Templates and the stem "Warning", which matches
    // Warning.json.
    std::string stem = base.filename().string();
    if (!std::filesystem::is_directory(dir, ec)) return nullptr;
    std::vector<std::filesystem::path> candidates;
    for (auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        if (entry.path().stem().string() == stem &&
            AssetDecoder::CanHold(entry.path().extension().string(), type))
            candidates.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting makes the choice repeatable: of a.jpg and a.png,
    // a.jpg is tried first, and a.png only if that fails to load.
    std::sort(candidates.begin(), candidates.end());
    for (auto& file : candidates)
        if (auto asset = LoadFile(file, path, type)) {
            _resolved[std::move(key)] = file;
            return asset;
        }
    return nullptr;
}

std::vector<std::shared_ptr<Asset>> Resources::LoadAllAssets(std::string_view folder,
                                                             const std::type_info& type) {
    std::vector<std::shared_ptr<Asset>> out;
    if (!folder.empty() && !PackageNames::IsValidAssetPath(folder)) return out;
    std::filesystem::path dir = folder.empty() ? _root : _root / std::filesystem::path(std::string(folder));
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) return out;
    std::vector<std::filesystem::path> files;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir, ec))
        if (entry.is_regular_file() && AssetDecoder::CanHold(entry.path().extension().string(), type))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (auto& file : files) {
        auto rel = std::filesystem::relative(file, _root, ec);
        // Rebuilds the name LoadAsset would be asked with: Templates/Warning.json under the root
        // becomes "Templates/Warning", with forward slashes.
        std::string name = (rel.parent_path() / rel.stem()).generic_string();
        if (auto asset = LoadFile(file, name, type)) out.push_back(std::move(asset));
    }
    return out;
}

size_t Resources::UnloadUnused() {
    // A count of 1 is the cache's own reference. _resolved stays, so a later load can go straight
    // to the file.
    return std::erase_if(_loaded, [](auto& entry) { return entry.second.use_count() == 1; });
}

}  // namespace platform
