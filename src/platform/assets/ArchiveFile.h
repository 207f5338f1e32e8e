#pragma once
// A zip archive of assets, read with libzip through a Stream. Entry names are untrusted labels that are only
// looked up as given, never turned into file-system paths. Calls are serialised, so loader threads may share
// one archive.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/Stream.h"

struct zip;

namespace platform {

class ArchiveFile {
  public:
    // Entries recording a larger uncompressed size are refused before anything is allocated for them, so a
    // small hostile archive cannot exhaust memory.
    static constexpr uint64_t kMaxEntrySize = 512ull << 20;
    // Content compresses by a few times (pictures and sounds hardly at all, text up to some tens); deflate
    // can reach a thousand. An entry may record at most this many times its compressed size (and at least
    // kSmallEntrySize whatever it compresses to), the whole archive this many times its own size.
    static constexpr uint64_t kMaxRatio = 100;
    static constexpr uint64_t kSmallEntrySize = 1ull << 20;
    // Scene files and text assets are read whole and parsed: a few MB is far above any real one.
    static constexpr uint64_t kMaxTextSize = 4ull << 20;

    static std::unique_ptr<ArchiveFile> OpenFile(const std::filesystem::path& path, std::string* error);
    // The archive owns the stream until it is closed. A nonzero expectedCrc must equal the CRC-32 of all the
    // stream's bytes, read readBufferSize at a time (0 means 4096), before the zip itself is opened.
    static std::unique_ptr<ArchiveFile> OpenStream(std::unique_ptr<Stream> stream, uint32_t expectedCrc,
                                                   size_t readBufferSize, std::string* error);

    ~ArchiveFile();
    ArchiveFile(const ArchiveFile&) = delete;
    ArchiveFile& operator=(const ArchiveFile&) = delete;

    // File entries, without directories, in the order the archive stores them.
    std::vector<std::string> Names() const;
    bool Contains(std::string_view name) const;
    // The entry a name means: the entry of exactly that name, else the first (in the archive's order)
    // whose path without extension, file name or file name without extension it is. Empty when none.
    std::string Resolve(std::string_view name) const;
    // The whole entry decompressed; its CRC is verified, so damaged data fails rather than coming back wrong.
    // A nonzero maxSize refuses an entry recording more bytes than that.
    std::optional<std::vector<uint8_t>> Read(std::string_view name, std::string* error,
                                             uint64_t maxSize = 0) const;
    // Reads every entry through in small pieces, checking its CRC and the size limits, without keeping
    // it: an archive that passes opens every entry later. The first fault, or empty.
    std::string CheckEntries() const;
    // Releases the archive and its stream; afterwards the archive reads as empty. The destructor does this.
    void Close();

  private:
    struct Source;

    ArchiveFile(std::string label, std::unique_ptr<Source> source, struct zip* archive);
    static std::unique_ptr<ArchiveFile> Open(std::unique_ptr<Stream> stream, uint32_t expectedCrc,
                                             size_t readBufferSize, std::string label, std::string* error);
    // The most bytes an entry of that compressed size (0: not recorded) may record: the limits above, and
    // maxSize when nonzero.
    static uint64_t EntryLimit(uint64_t compressedSize, uint64_t maxSize);

    std::string _label;
    std::unique_ptr<Source> _source;
    struct zip* _zip;
    std::vector<std::string> _names;
    std::map<std::string, uint64_t, std::less<>> _indices;
    // Shorter names (see Resolve) to the entry they mean.
    std::map<std::string, std::string, std::less<>> _aliases;
    mutable std::mutex _mutex;
};

}  // namespace platform
