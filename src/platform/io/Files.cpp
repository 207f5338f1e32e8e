/*
 * Reads and writes whole files through POSIX descriptors and creates private folders and files. A
 * write keeps a fixed order: create the temporary file, write all its bytes, sync, close, give it
 * the target's name by rename or link, and last sync the folder. Moving the naming step earlier
 * would let a reader see an unfinished file.
 */
#include "platform/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace platform {

namespace {

std::string ErrnoText(int error) {
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor on every way out of a function; a negative value, from a failed open or
// after Release, is left alone. Copies are deleted because two owners would close the same number
// twice.
class Descriptor {
  public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return _fd; }
    // The close result matters when writing: it can be the first report of a failed write.
    int Release() { return std::exchange(_fd, -1); }

  private:
    int _fd;
};

// write() may take fewer bytes than asked, so the loop goes on where the last call stopped: if 60
// of 100 bytes were taken, the next call offers 40 from offset 60. Empty input succeeds without a
// call.
bool WriteAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal came before anything was written, so the same bytes are tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes the new name itself durable, not only the file's bytes.
void SyncFolder(const std::filesystem::path& file) {
    const std::filesystem::path dir = file.parent_path();
    // A path without a folder part, such as "a.txt", belongs to the working directory. A failure
    // here goes unreported; the file already has its name by then.
    Descriptor fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() >= 0) ::fsync(fd.Get());
}

}  // namespace

std::optional<std::string> Files::Read(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) return std::nullopt;
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return std::nullopt;
    std::string bytes;
    // The size only saves reallocations. The loop reads until read() returns 0, so a file that
    // grows meanwhile or reports size 0 is still read to its end.
    if (S_ISREG(info.st_mode) && info.st_size > 0) bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

Files::WriteResult Files::Write(const std::filesystem::path& path, std::string_view bytes,
                                const WriteOptions& options, std::string* error) {
    const bool keep = options.existing == Existing::Keep;
    const std::string name = path.string();
    const std::string temp = name + (keep ? ".new-" + std::to_string(::getpid()) : std::string(".tmp"));
    // A kept name's temporary file is this process's own: only an earlier run with its id left one behind.
    if (keep) ::unlink(temp.c_str());
    // The caller passes the error number in because the unlink here may change errno.
    auto failed = [&](const std::string& what, int why) {
        ::unlink(temp.c_str());
        if (error) *error = what + ": " + ErrnoText(why);
        return WriteResult::Failed;
    };
    // With O_EXCL a temporary file that is already there makes the open fail; with O_TRUNC it is
    // emptied and reused.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (keep ? O_EXCL : O_TRUNC);
    Descriptor fd(::open(temp.c_str(), flags, static_cast<mode_t>(options.mode)));
    if (fd.Get() < 0) return failed("cannot create " + temp, errno);
    const bool sync = options.sync == Sync::FileAndFolder;
    bool written = WriteAll(fd.Get(), bytes) && (!sync || ::fsync(fd.Get()) == 0);
    // Saved at once, since the close below may change errno.
    int failure = errno;
    // Release gives up the number first, so the destructor does not close it again. A close error
    // counts only after a good write, which keeps the reason of the first failure.
    if (::close(fd.Release()) != 0 && written) {
        written = false;
        failure = errno;
    }
    if (!written) return failed("cannot write " + temp, failure);

    if (!keep) {
        if (::rename(temp.c_str(), name.c_str()) != 0) return failed("cannot rename " + temp, errno);
    } else if (::link(temp.c_str(), name.c_str()) == 0) {
        // Unlike rename(), link() never replaces a file that another process has just put there.
        ::unlink(temp.c_str());
    } else {
        failure = errno;
        std::error_code ec;
        const bool linkUnsupported = failure == EPERM || failure == EOPNOTSUPP || failure == ENOSYS;
        if (failure == EEXIST ||
            (linkUnsupported && std::filesystem::exists(std::filesystem::symlink_status(path, ec)))) {
            ::unlink(temp.c_str());
            return WriteResult::AlreadyThere;
        }
        if (!linkUnsupported) return failed("cannot create " + name, failure);
        // File systems without hard links: rename, having just seen that there is nothing to replace.
        if (::rename(temp.c_str(), name.c_str()) != 0) return failed("cannot create " + name, errno);
    }
    if (sync) SyncFolder(path);
    return WriteResult::Written;
}

Files::WriteResult Files::Write(const std::filesystem::path& path, std::string_view bytes,
                                std::string* error) {
    return Write(path, bytes, WriteOptions{}, error);
}

// Parents are made first: for "a/b/c" with only "a" present, the nested call makes "a/b" before
// "c" is tried. An existing folder or an empty path ends the recursion.
bool Files::CreatePrivateFolders(const std::filesystem::path& folder, std::string* error) {
    if (folder.empty()) return true;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return true;
    // The root folder is its own parent, so without this comparison the recursion would not end
    // there.
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !CreatePrivateFolders(folder.parent_path(), error))
        return false;
    // Another process may make the folder between the check above and this call, so EEXIST is no
    // failure.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return true;
    if (error) *error = "cannot create " + folder.string() + ": " + ErrnoText(errno);
    return false;
}

bool Files::MakePrivateFile(const std::filesystem::path& file, std::string* error) {
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600));
    if (fd.Get() < 0) {
        if (error) *error = "cannot open " + file.string() + ": " + ErrnoText(errno);
        return false;
    }
    struct stat info {};
    // The mask 0077 finds group and other bits, and 0700 keeps just the owner's: 0644 becomes
    // 0600. A file of another user keeps its mode.
    if (::fstat(fd.Get(), &info) == 0 && (info.st_mode & 0077) != 0 && info.st_uid == ::geteuid() &&
        ::fchmod(fd.Get(), info.st_mode & 0700) != 0) {
        if (error) *error = "cannot restrict " + file.string() + ": " + ErrnoText(errno);
        return false;
    }
    return true;
}

}  // namespace platform
