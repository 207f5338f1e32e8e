#pragma once
// What the archive service is told about a stored archive it must open.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

struct DecryptFileInfo {
    std::string bundleName;
    std::filesystem::path fileLoadPath;
    uint32_t fileCRC = 0;  // CRC-32 of the unscrambled archive bytes
};

}  // namespace platform
