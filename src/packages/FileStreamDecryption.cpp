/*
 * Opens the stored file as a BundleStream and loads the archive from it, so the loader sees
 * unscrambled bytes.
 */
#include "packages/FileStreamDecryption.h"

#include <string>

#include "packages/BundleStream.h"

std::unique_ptr<platform::AssetBundle> FileStreamDecryption::LoadAssetBundle(
    const platform::DecryptFileInfo& fileInfo) {
    // Takes the reason and drops it; this overload's caller learns of failure only by null.
    std::string error;
    return LoadAssetBundle(fileInfo, &error);
}

std::unique_ptr<platform::AssetBundle> FileStreamDecryption::LoadAssetBundle(
    const platform::DecryptFileInfo& fileInfo, std::string* error) {
    // Both steps log their own failure.
    auto stream = BundleStream::Open(fileInfo.fileLoadPath, error);
    if (!stream) return nullptr;
    return platform::AssetBundle::LoadFromStream(std::move(stream), fileInfo.fileCRC,
                                                 GetManagedReadBufferSize(), error);
}
