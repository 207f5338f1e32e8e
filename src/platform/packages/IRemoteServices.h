#pragma once
// Where each remote file of a package lives: its main URL and the fallback URL tried after a failure.
#include <string>

namespace platform {

class IRemoteServices {
  public:
    virtual ~IRemoteServices() = default;
    virtual std::string GetRemoteMainURL(const std::string& fileName) = 0;
    virtual std::string GetRemoteFallbackURL(const std::string& fileName) = 0;
};

}  // namespace platform
