/*
 * Reads an archive from disk and undoes its XOR as the bytes arrive. Both Read overloads meet in
 * one, which passes just the delivered bytes to Unscramble; the key does not depend on position,
 * so reads may start anywhere after a Seek.
 */
#include "packages/BundleStream.h"

#include <cstring>
#include <utility>

std::unique_ptr<BundleStream> BundleStream::Open(const std::filesystem::path& path, std::string* error) {
    auto file = platform::FileStream::Open(path, error);
    if (!file) return nullptr;
    return std::unique_ptr<BundleStream>(new BundleStream(std::move(file)));
}

// `offset` indexes the array, not the file.
int64_t BundleStream::Read(uint8_t* array, int64_t offset, int64_t count) {
    if (!array || offset < 0 || count < 0) return -1;
    uint8_t* start = array + offset;
    int64_t read = _file->Read(start, count);
    // Only what this call delivered: a short read leaves the rest of the caller's buffer untouched.
    if (read > 0) Unscramble(start, static_cast<size_t>(read));
    return read;
}

void BundleStream::Unscramble(uint8_t* bytes, size_t count) {
    // Repeats KEY in all eight bytes: 0x5A gives 0x5A5A5A5A5A5A5A5A.
    constexpr uint64_t wide = 0x0101010101010101ull * KEY;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        uint64_t w[4];
        std::memcpy(w, bytes + i, sizeof w);
        w[0] ^= wide;
        w[1] ^= wide;
        w[2] ^= wide;
        w[3] ^= wide;
        std::memcpy(bytes + i, w, sizeof w);
    }
    // The tail: of 70 bytes, the last 6.
    for (; i < count; ++i)
        bytes[i] ^= KEY;
}

int64_t BundleStream::Read(void* buffer, int64_t count) {
    return Read(static_cast<uint8_t*>(buffer), 0, count);
}
