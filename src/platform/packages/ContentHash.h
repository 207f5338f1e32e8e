#pragma once
// The sha256 that names and verifies published archive files, as lowercase hex.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class ContentHash {
  public:
    static std::string Sha256Hex(std::string_view bytes);
    static std::string Hex(const unsigned char* bytes, size_t count);
};

}  // namespace platform
