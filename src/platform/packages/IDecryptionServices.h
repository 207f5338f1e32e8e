#pragma once
// Opens a stored (scrambled) archive file as an asset bundle; nullptr when it cannot.
#include <memory>
#include <string>

#include "platform/assets/AssetBundle.h"
#include "platform/packages/DecryptFileInfo.h"

namespace platform {

class IDecryptionServices {
  public:
    virtual ~IDecryptionServices() = default;
    virtual std::unique_ptr<AssetBundle> LoadAssetBundle(const DecryptFileInfo& fileInfo) = 0;
    // The same, saying why not in `error`.
    virtual std::unique_ptr<AssetBundle> LoadAssetBundle(const DecryptFileInfo& fileInfo,
                                                         std::string* error) {
        auto bundle = LoadAssetBundle(fileInfo);
        if (!bundle && error) *error = "cannot open " + fileInfo.bundleName;
        return bundle;
    }
};

}  // namespace platform
