#pragma once
// Answers whether a package file ships inside the app's built-in data folder (so it is never downloaded).
#include <string>

namespace platform {

class IBuildinQueryServices {
  public:
    virtual ~IBuildinQueryServices() = default;
    // fileCRC is the decimal CRC-32 text of the manifest.
    virtual bool Query(const std::string& packageName, const std::string& fileName,
                       const std::string& fileCRC) = 0;
};

}  // namespace platform
