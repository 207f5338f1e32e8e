#pragma once
// An object template: the JSON of one object tree, copied into a scene by Instantiate. Assets it names
// are looked up in the source it came from.
#include <memory>
#include <string>

#include "platform/base/Asset.h"
#include "platform/base/Json.h"

namespace platform {

class TemplateAsset : public Asset {
  public:
    TemplateAsset(Json root, std::string file, AssetSource* source)
        : _root(std::move(root)), _file(std::move(file)), _source(source) {}
    const Json& root() const { return _root; }
    const std::string& file() const { return _file; }
    AssetSource* source() const { return _source; }

  private:
    Json _root;
    std::string _file;
    AssetSource* _source;  // NOTE: the built-in folder or an archive; it outlives the assets it hands out
};

}  // namespace platform
