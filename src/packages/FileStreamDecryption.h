#pragma once
// Opens a stored archive for the package system through a BundleStream, which unscrambles it as it reads.
#include <cstddef>
#include <memory>

#include "platform/packages/IDecryptionServices.h"

class FileStreamDecryption : public platform::IDecryptionServices {
  public:
    // The archive keeps the stream and closes it when it is unloaded. Null when the file cannot be opened
    // or is not an archive of that CRC.
    std::unique_ptr<platform::AssetBundle> LoadAssetBundle(
        const platform::DecryptFileInfo& fileInfo) override;
    std::unique_ptr<platform::AssetBundle> LoadAssetBundle(const platform::DecryptFileInfo& fileInfo,
                                                           std::string* error) override;

    static size_t GetManagedReadBufferSize() { return 1024; }
};
