#include "packages/BundleStream.h"

#include <utility>

std::unique_ptr<BundleStream> BundleStream::Open(const std::filesystem::path& path, std::string* error) {
    auto file = platform::FileStream::Open(path, error);
    if (!file) return nullptr;
    return std::unique_ptr<BundleStream>(new BundleStream(std::move(file)));
}

int64_t BundleStream::Read(uint8_t* array, int64_t offset, int64_t count) {
    if (!array || offset < 0 || count < 0) return -1;
    uint8_t* start = array + offset;
    int64_t read = _file->Read(start, count);
    // Only what this call delivered: a short read leaves the rest of the caller's buffer untouched.
    for (int64_t i = 0; i < read; ++i)
        start[i] ^= KEY;
    return read;
}

int64_t BundleStream::Read(void* buffer, int64_t count) {
    return Read(static_cast<uint8_t*>(buffer), 0, count);
}
