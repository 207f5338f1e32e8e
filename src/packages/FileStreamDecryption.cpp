#include "packages/FileStreamDecryption.h"

#include <string>

#include "packages/BundleStream.h"

std::unique_ptr<platform::AssetBundle> FileStreamDecryption::LoadAssetBundle(
    const platform::DecryptFileInfo& fileInfo) {
    // Both steps log their own failure.
    std::string error;
    auto stream = BundleStream::Open(fileInfo.fileLoadPath, &error);
    if (!stream) return nullptr;
    return platform::AssetBundle::LoadFromStream(std::move(stream), fileInfo.fileCRC,
                                                 GetManagedReadBufferSize(), &error);
}
