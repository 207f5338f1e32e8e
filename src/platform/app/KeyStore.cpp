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
#include "platform/io/Files.h"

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

// The key is written in full to a private temporary file and only then given its name, never over a key
// that another instance has just put there, so a crash at any moment leaves either no key file or a whole
// one, never a short file that would be refused for good.
std::optional<KeyStore::Key> KeyStore::Create() {
    const fs::path folder = _keyFile.parent_path();
    if (std::string error; !folder.empty() && !MakeFolders(folder, error)) {
        Log::Error("Could not create the key folder " + error);
        return std::nullopt;
    }
    Key key{};
    randombytes_buf(key.data(), key.size());
    std::string error;
    const Files::WriteResult result = Files::Write(
        _keyFile, std::string_view(reinterpret_cast<const char*>(key.data()), key.size()),
        {.sync = Files::Sync::FileAndFolder, .existing = Files::Existing::Keep, .mode = 0600}, &error);
    if (result == Files::WriteResult::Written) {
        Log::Info("Created a new key file " + _keyFile.string());
        return key;
    }
    sodium_memzero(key.data(), key.size());
    if (result == Files::WriteResult::AlreadyThere && Read(key) == ReadResult::Read) return key;
    if (result == Files::WriteResult::Failed) Log::Error("Could not create the key file: " + error);
    return std::nullopt;
}

}  // namespace platform
