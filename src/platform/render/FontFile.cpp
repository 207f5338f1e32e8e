/*
 * Gives SDL read-only streams over one open file, all drawing on the same blocks in memory. A
 * stream callback finds its Stream inside the SDL_RWops and passes its position to FontFile::Read,
 * which copies out of the blocks that Fetch finds or loads. Each Stream holds a shared reference,
 * so the descriptor closes only when the last stream and the last other owner are gone.
 */
#include "platform/render/FontFile.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {
namespace {

// A stream's own position over the shared file.
struct Stream {
    std::shared_ptr<FontFile> file;
    int64_t pos = 0;
};

Stream* StreamOf(SDL_RWops* rw) {
    return static_cast<Stream*>(rw->hidden.unknown.data1);
}

Sint64 StreamSize(SDL_RWops* rw) {
    return StreamOf(rw)->file->size();
}

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    Stream* s = StreamOf(rw);
    int64_t base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? s->pos : s->file->size();
    // With a base of 100, an offset of -100 is allowed and -101 refused. A position past the end
    // is accepted; reads there return nothing.
    if (offset < -base) return SDL_SetError("font file: seek before its start");
    s->pos = base + offset;
    return s->pos;
}

size_t StreamRead(SDL_RWops* rw, void* out, size_t size, size_t count) {
    Stream* s = StreamOf(rw);
    if (size == 0 || count == 0) return 0;
    size_t got = s->file->Read(s->pos, out, size * count);
    // Moves by bytes, not whole items: 10 bytes got for items of 4 returns 2 and moves on by 10.
    s->pos += static_cast<int64_t>(got);
    return got / size;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) {
    SDL_SetError("font file: read only");
    return 0;
}

int StreamClose(SDL_RWops* rw) {
    delete StreamOf(rw);
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

std::shared_ptr<FontFile> FontFile::Open(const std::filesystem::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    // The cache needs a size known in advance and reads at any offset, which a pipe or a directory
    // does not offer.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    return std::shared_ptr<FontFile>(new FontFile(fd, static_cast<int64_t>(st.st_size)));
}

FontFile::~FontFile() {
    close(_fd);
}

// The pointer holds until a later call evicts that block, so Read copies from it before fetching
// the next. The index must lie inside the file, which Read's range check ensures.
const FontFile::Block* FontFile::Fetch(int64_t index) {
    if (auto it = _blocks.find(index); it != _blocks.end()) {
        it->second.used = ++_clock;
        return &it->second;
    }
    Block block;
    if (_blocks.size() >= kMaxBlocks) {
        auto oldest = std::min_element(_blocks.begin(), _blocks.end(), [](const auto& a, const auto& b) {
            return a.second.used < b.second.used;
        });
        block.data = std::move(oldest->second.data);  // its memory is reused for the new block
        _blocks.erase(oldest);
    } else {
        block.data = std::make_unique<char[]>(kBlockSize);
    }
    const int64_t start = index * static_cast<int64_t>(kBlockSize);
    // The last block is usually short: in a file of 40000 bytes, block 2 starts at 32768 and wants
    // 7232.
    const size_t want = static_cast<size_t>(std::min<int64_t>(kBlockSize, _size - start));
    while (block.length < want) {
        // pread may return less than asked, hence the loop, and leaves the descriptor's own
        // position alone.
        ssize_t n = pread(_fd, block.data.get() + block.length, want - block.length,
                          start + static_cast<int64_t>(block.length));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        block.length += static_cast<size_t>(n);
    }
    ++_fileReads;
    // An incomplete block is not stored, so the next request for it goes to the file again.
    if (block.length < want) return nullptr;  // a read error, or the file shrank under us
    block.used = ++_clock;
    return &_blocks.emplace(index, std::move(block)).first->second;
}

size_t FontFile::Read(int64_t offset, void* out, size_t n) {
    if (offset < 0 || offset >= _size) return 0;
    n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), _size - offset));
    size_t done = 0;
    while (done < n) {
        // A range may cross blocks: 10 bytes from 16380 take 4 from the end of block 0 and 6 from
        // the start of block 1.
        const int64_t at = offset + static_cast<int64_t>(done);
        const Block* block = Fetch(at / static_cast<int64_t>(kBlockSize));
        if (!block) break;
        const size_t within = static_cast<size_t>(at % static_cast<int64_t>(kBlockSize));
        if (within >= block->length) break;
        const size_t take = std::min(n - done, block->length - within);
        std::memcpy(static_cast<char*>(out) + done, block->data.get() + within, take);
        done += take;
    }
    return done;
}

SDL_RWops* FontFile::NewStream(std::shared_ptr<FontFile> file) {
    if (!file) return nullptr;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = StreamSize;
    rw->seek = StreamSeek;
    rw->read = StreamRead;
    rw->write = StreamWrite;
    rw->close = StreamClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    // The stream owns this reference until StreamClose deletes it.
    rw->hidden.unknown.data1 = new Stream{std::move(file)};
    return rw;
}

}  // namespace platform
