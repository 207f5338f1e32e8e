#pragma once
// An opened asset archive: named assets of any kind, loaded on demand and cached, unloaded together.
// Names are the archive's entry names ("a/b/c.png"); an asset may also be asked for without extension.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/assets/ArchiveFile.h"
#include "platform/assets/Stream.h"
#include "platform/base/Asset.h"

namespace platform {

class AssetBundle : public AssetSource {
  public:
    static std::unique_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& path, std::string* error);
    static std::unique_ptr<AssetBundle> LoadFromStream(std::unique_ptr<Stream> stream, uint32_t crc,
                                                       size_t readBufferSize, std::string* error);
    ~AssetBundle() override;

    const std::string& name() const { return _name; }
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(std::string_view name) const;

    template <class T>
    std::shared_ptr<T> LoadAsset(std::string_view name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, typeid(T)));
    }
    std::shared_ptr<Asset> LoadAsset(std::string_view name, const std::type_info& type) override;
    // The raw bytes of an entry (a scene file, say), at most ArchiveFile::kMaxTextSize of them.
    std::optional<std::string> ReadText(std::string_view name, std::string* error = nullptr) const;

    // Reads every entry through once (ArchiveFile::CheckEntries): the first fault, or empty.
    std::string CheckEntries() const { return _archive ? _archive->CheckEntries() : "the archive is closed"; }

    // Closes the archive. With unloadAllLoadedObjects, every asset loaded from it is emptied too.
    void Unload(bool unloadAllLoadedObjects);
    bool IsLoaded() const { return _archive != nullptr; }

  private:
    AssetBundle(std::string name, std::unique_ptr<ArchiveFile> archive);
    std::string ResolveEntry(std::string_view name) const;

    std::string _name;
    std::unique_ptr<ArchiveFile> _archive;
    std::map<std::string, std::shared_ptr<Asset>> _cache;
    std::vector<std::weak_ptr<Asset>> _handedOut;
};

}  // namespace platform
