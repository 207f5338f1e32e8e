#include "platform/assets/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/Log.h"

namespace platform {

std::unique_ptr<FileStream> FileStream::Open(const std::filesystem::path& path, std::string* error) {
    auto fail = [&](std::string text) -> std::unique_ptr<FileStream> {
        text = "Cannot open " + path.string() + ": " + text;
        Log::Error(text);
        if (error) *error = std::move(text);
        return nullptr;
    };
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        std::string reason = std::strerror(errno);
        ::close(fd);
        return fail(reason);
    }
    if (!S_ISREG(info.st_mode)) {
        // A directory opens fine read-only and only fails on the first read; refuse it here instead.
        ::close(fd);
        return fail("not a regular file");
    }
    return std::unique_ptr<FileStream>(new FileStream(fd, static_cast<int64_t>(info.st_size)));
}

FileStream::~FileStream() {
    ::close(_fd);
}

int64_t FileStream::Read(void* buffer, int64_t count) {
    if (count < 0) return -1;
    // pread keeps the position in this object alone, so nothing else sharing the descriptor can move it.
    auto want = static_cast<size_t>(std::min<int64_t>(count, std::max<int64_t>(_length - _position, 0)));
    if (want == 0) return 0;
    ssize_t n;
    do {
        n = ::pread(_fd, buffer, want, static_cast<off_t>(_position));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    _position += n;
    return n;
}

bool FileStream::Seek(int64_t offset) {
    if (offset < 0 || offset > _length) return false;
    _position = offset;
    return true;
}

}  // namespace platform
