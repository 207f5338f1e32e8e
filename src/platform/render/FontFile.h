#pragma once
// A font file read through a bounded cache of its recently read blocks, shared by every font opened from
// it. FreeType seeks and reads a few bytes at a time for each glyph it loads (a charstring, its offsets,
// the subroutines it calls); from a stdio stream each seek is a system call and a refilled buffer, and a
// mapping of the whole file would fault in, and keep resident, whole runs of pages around each glyph. The
// cache holds at most kMaxBlocks blocks, the least recently read going first. Main thread only.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

struct SDL_RWops;

namespace platform {

class FontFile {
  public:
    // Null when the file cannot be opened.
    static std::shared_ptr<FontFile> Open(const std::filesystem::path& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    int64_t size() const { return _size; }
    // Up to `n` bytes from `offset` into `out`; fewer at the end of the file or on a read error.
    size_t Read(int64_t offset, void* out, size_t n);
    // A new stream over the file (its own position, this cache), for TTF_OpenFontIndexRW to own and close.
    static SDL_RWops* NewStream(std::shared_ptr<FontFile> file);

    static constexpr size_t kBlockSize = 16 * 1024;
    static constexpr size_t kMaxBlocks = 64;
    size_t blocksHeld() const { return _blocks.size(); }
    uint64_t fileReads() const { return _fileReads; }

  private:
    FontFile(int fd, int64_t size) : _fd(fd), _size(size) {}
    struct Block {
        std::unique_ptr<char[]> data;
        size_t length = 0;
        uint64_t used = 0;
    };
    // The block of index `index`, read from the file if it is not held; null on a read error.
    const Block* Fetch(int64_t index);

    int _fd;
    int64_t _size;
    std::unordered_map<int64_t, Block> _blocks;
    uint64_t _clock = 0;
    uint64_t _fileReads = 0;
};

}  // namespace platform
