#pragma once
// Base of every loadable asset (templates, configuration assets, texts, pictures, sounds). Assets are
// shared: whoever holds one keeps it loaded; the caches drop what nothing else holds.
#include <memory>
#include <string>
#include <typeinfo>

namespace platform {

class Asset {
  public:
    virtual ~Asset() = default;
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    // Frees the content when the archive it came from is unloaded with its objects; holders keep an
    // empty asset.
    virtual void Release() {}

  private:
    std::string _name;
};

// Anything assets can be loaded from by name: the built-in data folder or an asset archive.
class AssetSource {
  public:
    virtual ~AssetSource() = default;
    virtual std::shared_ptr<Asset> LoadAsset(std::string_view name, const std::type_info& type) = 0;
};

}  // namespace platform
