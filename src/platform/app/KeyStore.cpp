#include "platform/app/KeyStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/base/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return _fd; }
    // The close result matters when writing: it can be the first report of a failed write.
    int Release() { return std::exchange(_fd, -1); }

  private:
    int _fd;
};

// Only folders made here get 0700; existing ones, such as the home folder, keep their modes.
bool MakeFolders(const fs::path& dir, std::string& error) {
    fs::path current;
    for (const auto& part : dir) {
        current /= part;
        std::error_code ec;
        if (fs::is_directory(current, ec)) continue;
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
            error = current.string() + ": " + ErrnoText(errno);
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const KeyStore::Key& key) {
    size_t done = 0;
    while (done < key.size()) {
        const ssize_t n = ::write(fd, key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the new name itself durable, not only the file's bytes.
void SyncFolder(const fs::path& dir) {
    FileDescriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

KeyStore::KeyStore(std::filesystem::path keyFile) : _keyFile(std::move(keyFile)) {}

std::optional<KeyStore::Key> KeyStore::GetOrCreateKey() {
    if (!SodiumReady()) {
        Log::Error("libsodium could not be initialised; no key is available");
        return std::nullopt;
    }
    Key key{};
    switch (Read(key)) {
        case ReadResult::Read:
            return key;
        case ReadResult::Missing:
            return Create();
        case ReadResult::Unusable:
            break;
    }
    return std::nullopt;
}

KeyStore::ReadResult KeyStore::Read(Key& key) const {
    const std::string name = _keyFile.string();
    auto unusable = [&](const std::string& why) {
        Log::Error("Key file " + name + " is unusable (" + why + "); it is left untouched");
        return ReadResult::Unusable;
    };
    FileDescriptor fd(::open(name.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return errno == ENOENT ? ReadResult::Missing : unusable(ErrnoText(errno));

    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return unusable(ErrnoText(errno));
    if (!S_ISREG(info.st_mode)) return unusable("not a regular file");
    if (info.st_size != static_cast<off_t>(key.size()))
        return unusable(std::to_string(info.st_size) + " bytes instead of " + std::to_string(key.size()));
    if ((info.st_mode & 077) != 0) Log::Warning("Key file " + name + " can be read by other users");

    size_t done = 0;
    while (done < key.size()) {
        const ssize_t n = ::read(fd.Get(), key.data() + done, key.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return unusable(ErrnoText(errno));
        if (n == 0) return unusable("shorter than it claims");
        done += static_cast<size_t>(n);
    }
    return ReadResult::Read;
}

// The key is written in full to a private temporary file and only then given its name, so a crash at any
// moment leaves either no key file or a whole one, never a short file that would be refused for good.
std::optional<KeyStore::Key> KeyStore::Create() {
    const fs::path folder = _keyFile.parent_path();
    if (std::string error; !folder.empty() && !MakeFolders(folder, error)) {
        Log::Error("Could not create the key folder " + error);
        return std::nullopt;
    }
    const std::string name = _keyFile.string();
    const std::string temp = name + ".new-" + std::to_string(::getpid());
    // Only an earlier run that had this process id could have left this name behind.
    ::unlink(temp.c_str());

    FileDescriptor fd(::open(temp.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        Log::Error("Could not create the key file " + temp + ": " + ErrnoText(errno));
        return std::nullopt;
    }
    Key key{};
    randombytes_buf(key.data(), key.size());
    bool written = WriteAll(fd.Get(), key) && ::fsync(fd.Get()) == 0;
    int error = errno;
    if (::close(fd.Release()) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temp.c_str());
        sodium_memzero(key.data(), key.size());
        Log::Error("Could not write the key file " + temp + ": " + ErrnoText(error));
        return std::nullopt;
    }

    // Unlike rename(), link() never replaces a key that another instance has just put there.
    if (::link(temp.c_str(), name.c_str()) != 0) {
        error = errno;
        std::error_code ec;
        const bool linkUnsupported = error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
        if (error == EEXIST || !linkUnsupported || fs::exists(fs::symlink_status(_keyFile, ec))) {
            ::unlink(temp.c_str());
            sodium_memzero(key.data(), key.size());
            if (error == EEXIST && Read(key) == ReadResult::Read) return key;
            if (error != EEXIST)
                Log::Error("Could not create the key file " + name + ": " + ErrnoText(error));
            return std::nullopt;
        }
        // File systems without hard links: rename, having just seen that there is nothing to replace.
        if (::rename(temp.c_str(), name.c_str()) != 0) {
            error = errno;
            ::unlink(temp.c_str());
            sodium_memzero(key.data(), key.size());
            Log::Error("Could not create the key file " + name + ": " + ErrnoText(error));
            return std::nullopt;
        }
    } else {
        ::unlink(temp.c_str());
    }
    SyncFolder(folder);
    Log::Info("Created a new key file " + name);
    return key;
}

}  // namespace platform
