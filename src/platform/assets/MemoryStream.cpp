/*
 * Copies out of the owned vector from a position that Read and Seek keep within 0 and Length(), so
 * the remainder computed in Read is never negative.
 */
#include "platform/assets/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace platform {

MemoryStream::MemoryStream(std::vector<uint8_t> bytes) : _bytes(std::move(bytes)) {}

int64_t MemoryStream::Read(void* buffer, int64_t count) {
    if (count < 0) return -1;
    int64_t n = std::min(count, Length() - _position);
    if (n <= 0) return 0;
    std::memcpy(buffer, _bytes.data() + _position, static_cast<size_t>(n));
    _position += n;
    return n;
}

bool MemoryStream::Seek(int64_t offset) {
    if (offset < 0 || offset > Length()) return false;
    _position = offset;
    return true;
}

}  // namespace platform
