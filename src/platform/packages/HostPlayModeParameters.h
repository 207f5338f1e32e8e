#pragma once
// Set-up of a package that is updated from the content server: the app's three services.
#include <memory>

#include "platform/packages/IBuildinQueryServices.h"
#include "platform/packages/IDecryptionServices.h"
#include "platform/packages/IRemoteServices.h"

namespace platform {

struct HostPlayModeParameters {
    std::shared_ptr<IBuildinQueryServices> buildinQueryServices;
    std::shared_ptr<IDecryptionServices> decryptionServices;
    std::shared_ptr<IRemoteServices> remoteServices;
};

}  // namespace platform
