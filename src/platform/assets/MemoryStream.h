#pragma once
// A Stream over bytes it owns, for content that is already in memory: downloads, test fixtures.
#include <cstdint>
#include <vector>

#include "platform/assets/Stream.h"

namespace platform {

class MemoryStream : public Stream {
  public:
    explicit MemoryStream(std::vector<uint8_t> bytes);

    int64_t Read(void* buffer, int64_t count) override;
    bool Seek(int64_t offset) override;
    int64_t Position() const override { return _position; }
    int64_t Length() const override { return static_cast<int64_t>(_bytes.size()); }

  private:
    std::vector<uint8_t> _bytes;
    int64_t _position = 0;
};

}  // namespace platform
