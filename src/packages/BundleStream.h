#pragma once
// A read-only file stream over one stored archive: every byte on disk is the archive's byte XOR KEY, and
// each Read unscrambles, in the caller's buffer, exactly the bytes it delivered.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/FileStream.h"
#include "platform/assets/Stream.h"

// The one-byte key is a build setting shared with the packer (CMake cache TERVANE_BUNDLE_KEY).
#ifndef TERVANE_BUNDLE_KEY
#define TERVANE_BUNDLE_KEY 0x5A
#endif

class BundleStream : public platform::Stream {
  public:
    static constexpr uint8_t KEY = static_cast<uint8_t>(TERVANE_BUNDLE_KEY);

    // Opens an existing file for reading; nullptr, with the reason in error, when it cannot be opened.
    static std::unique_ptr<BundleStream> Open(const std::filesystem::path& path,
                                              std::string* error = nullptr);

    // XORs `count` bytes with KEY in place, a machine word at a time (a byte loop is not vectorised at -O2).
    static void Unscramble(uint8_t* bytes, size_t count);

    // Up to count bytes into array from offset; the number read, 0 at the end, -1 on error.
    int64_t Read(uint8_t* array, int64_t offset, int64_t count);
    int64_t Read(void* buffer, int64_t count) override;
    bool Seek(int64_t offset) override { return _file->Seek(offset); }
    int64_t Position() const override { return _file->Position(); }
    int64_t Length() const override { return _file->Length(); }

  private:
    explicit BundleStream(std::unique_ptr<platform::FileStream> file) : _file(std::move(file)) {}

    std::unique_ptr<platform::FileStream> _file;
};
