#pragma once
// One archive of a published package version, as its manifest lists it: the stored (scrambled) file's
// name "<sha256>.bundle", its size and sha256, and the CRC-32 of the unscrambled archive as decimal text.
#include <cstdint>
#include <string>

namespace platform {

struct PackageArchive {
    std::string name;
    int64_t size = 0;
    std::string sha256;       // 64 lower-case hex digits
    std::string crc32;        // decimal text as written in the manifest
    uint32_t crc32Value = 0;  // the same number, filled in when a manifest is read; not written

    template <class V>
    void Reflect(V& v) {
        v("name", name);
        v("size", size);
        v("sha256", sha256);
        v("crc32", crc32);
    }

    // The listed fields; crc32Value follows from crc32.
    bool operator==(const PackageArchive& other) const {
        return name == other.name && size == other.size && sha256 == other.sha256 && crc32 == other.crc32;
    }
};

}  // namespace platform
