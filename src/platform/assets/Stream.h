#pragma once
// A seekable source of bytes that archives are read through, so that a stream transforming the bytes on
// the way (for example one that unscrambles them) can sit between the storage and the archive.
#include <cstdint>

namespace platform {

class Stream {
  public:
    virtual ~Stream() = default;

    // Up to count bytes into buffer; returns the number read, 0 at the end, -1 on error.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Absolute position; false (position unchanged) when offset lies outside [0, Length()].
    virtual bool Seek(int64_t offset) = 0;
    virtual int64_t Position() const = 0;
    virtual int64_t Length() const = 0;
};

}  // namespace platform
