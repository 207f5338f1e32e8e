#pragma once
// Tells the package system which package files ship inside the app, from the built-in file list.
#include <string>

#include "packages/StreamingAssetsHelper.h"
#include "platform/packages/IBuildinQueryServices.h"

class GameQueryServices : public platform::IBuildinQueryServices {
  public:
    // Whether a built-in file must also match the CRC asked about. Nothing sets it.
    static inline bool CompareFileCRC = false;

    bool Query(const std::string& packageName, const std::string& fileName,
               const std::string& fileCRC) override {
        return StreamingAssetsHelper::FileExists(packageName, fileName, fileCRC);
    }
};
