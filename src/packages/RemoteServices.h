#pragma once
// Where each remote file of a package lives: under the main or the fallback package folder URL.
#include <string>
#include <utility>

#include "platform/packages/IRemoteServices.h"

class RemoteServices : public platform::IRemoteServices {
  public:
    RemoteServices(std::string defaultHostServer, std::string fallbackHostServer)
        : _defaultHostServer(std::move(defaultHostServer)),
          _fallbackHostServer(std::move(fallbackHostServer)) {}

    std::string GetRemoteMainURL(const std::string& fileName) override {
        return _defaultHostServer + "/" + fileName;
    }
    std::string GetRemoteFallbackURL(const std::string& fileName) override {
        return _fallbackHostServer + "/" + fileName;
    }

  private:
    const std::string _defaultHostServer;
    const std::string _fallbackHostServer;
};
