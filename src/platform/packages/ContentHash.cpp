/*
 * Computes sha256 digests with libsodium, of bytes in memory or of a file read in pieces, and
 * compares them as hex text.
 */
#include "platform/packages/ContentHash.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {

std::string ContentHash::Sha256Hex(std::string_view bytes) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return Hex(digest, sizeof digest);
}

std::string ContentHash::Hex(const unsigned char* bytes, size_t count) {
    // sodium_bin2hex also writes a closing NUL, so 3 bytes need 7 characters; the last is dropped
    // afterwards.
    std::string hex(count * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), bytes, count);
    hex.pop_back();
    return hex;
}

std::string ContentHash::CheckFile(const std::filesystem::path& path, int64_t size,
                                   const std::string& sha256Hex) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot read " + path.string() + ": " + std::strerror(errno);
    crypto_hash_sha256_state sha;
    crypto_hash_sha256_init(&sha);
    std::vector<unsigned char> buffer(256 * 1024);
    int64_t total = 0;
    std::string error;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        // A signal interrupted the read before any data came; it is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = std::string("read failed: ") + std::strerror(errno);
        if (n <= 0) break;
        total += n;
        // One byte too many already settles the answer, so an oversized file is not read to its
        // end.
        if (total > size) break;
        crypto_hash_sha256_update(&sha, buffer.data(), static_cast<size_t>(n));
    }
    ::close(fd);
    // Checked before the size, since a failed read also leaves the total short and would hide the
    // real cause.
    if (!error.empty()) return error;
    if (total != size) return "size differs from the manifest";
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&sha, digest);
    // The comparison is exact text, so an expected hash in uppercase would not match.
    return ContentHash::Hex(digest, sizeof digest) == sha256Hex ? std::string() : "sha256 mismatch";
}

}  // namespace platform
