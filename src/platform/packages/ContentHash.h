#pragma once
// The sha256 that names and verifies published archive files, as lowercase hex.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

class ContentHash {
  public:
    static std::string Sha256Hex(std::string_view bytes);
    static std::string Hex(const unsigned char* bytes, size_t count);
    // Empty when the file has `size` bytes with that sha256; otherwise why not.
    static std::string CheckFile(const std::filesystem::path& path, int64_t size,
                                 const std::string& sha256Hex);
};

}  // namespace platform
