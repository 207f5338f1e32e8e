#pragma once
// Set-up of a package that reads only built-in files: the manifest "<data>/Packages/<P>/manifest.json"
// and its archives beside it. Without an archive service the archives are opened as plain zip files.
#include <memory>

#include "platform/packages/IDecryptionServices.h"

namespace platform {

struct OfflinePlayModeParameters {
    std::shared_ptr<IDecryptionServices> decryptionServices;
};

}  // namespace platform
