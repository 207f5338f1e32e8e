#pragma once
// Assets built into the app: files under "<data>/Resources", loaded by path without extension
// ("Templates/Warning") and type. Loaded assets are kept until UnloadUnusedAssets finds nothing else holds
// them.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/Asset.h"

namespace platform {

class Resources : public AssetSource {
  public:
    explicit Resources(std::filesystem::path root) : _root(std::move(root)) {}

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::dynamic_pointer_cast<T>(Current().LoadAsset(path, typeid(T)));
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& a : Current().LoadAllAssets(folder, typeid(T)))
            if (auto t = std::dynamic_pointer_cast<T>(a)) out.push_back(std::move(t));
        return out;
    }
    // Drops every loaded asset that nothing outside the cache holds; returns how many.
    static size_t UnloadUnusedAssets() { return Current().UnloadUnused(); }

    std::shared_ptr<Asset> LoadAsset(std::string_view path, const std::type_info& type) override;
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(std::string_view folder, const std::type_info& type);
    size_t UnloadUnused();
    size_t LoadedCount() const { return _loaded.size(); }
    const std::filesystem::path& root() const { return _root; }

    // The built-in assets of the running frame loop, which sets itself as their owner.
    static Resources& Current();
    static Resources* CurrentOrNull();
    static void SetCurrent(Resources* resources);

  private:
    std::shared_ptr<Asset> LoadFile(const std::filesystem::path& file, std::string_view name,
                                    const std::type_info& type);
    std::filesystem::path _root;
    std::map<std::string, std::shared_ptr<Asset>> _loaded;   // by file path and type
    std::map<std::string, std::filesystem::path> _resolved;  // the file found for an asset path and type
};

}  // namespace platform
