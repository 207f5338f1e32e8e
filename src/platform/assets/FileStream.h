#pragma once
// A read-only Stream over a regular file on disk. The file's length is taken when it is opened: asset
// files are not expected to change while they are being read.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/assets/Stream.h"

namespace platform {

class FileStream : public Stream {
  public:
    // nullptr, with the reason in error, when the path cannot be opened or is not a regular file.
    static std::unique_ptr<FileStream> Open(const std::filesystem::path& path, std::string* error = nullptr);

    ~FileStream() override;
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    int64_t Read(void* buffer, int64_t count) override;
    bool Seek(int64_t offset) override;
    int64_t Position() const override { return _position; }
    int64_t Length() const override { return _length; }

  private:
    FileStream(int fd, int64_t length) : _fd(fd), _length(length) {}

    int _fd;
    int64_t _length;
    int64_t _position = 0;
};

}  // namespace platform
