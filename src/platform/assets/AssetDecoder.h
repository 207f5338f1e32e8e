#pragma once
// Turns the bytes of an asset file into an asset of the asked type, by the file's extension. Shared by the
// built-in data folder and asset archives so both hold the same kinds of asset.
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

#include "platform/base/Asset.h"

namespace platform {

class AssetDecoder {
  public:
    // Null (and an error text) when the file is not an asset of that type or is malformed.
    static std::shared_ptr<Asset> Decode(std::string_view name, std::string_view extension, std::string bytes,
                                         const std::type_info& type, AssetSource* source, std::string* error);
    // Whether a file with this extension could hold an asset of this type (no decoding).
    static bool CanHold(std::string_view extension, const std::type_info& type);
};

}  // namespace platform
