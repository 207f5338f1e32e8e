/*
 * Opens a zip archive through a Stream, indexes its entries and reads them whole under size
 * limits. Both public ways of opening meet in Open, which checks the optional CRC, hands libzip a
 * callback over the stream, and then builds the name, index and alias tables. Resolve turns a
 * short name into an entry name, and Read takes only the exact name. The public calls on an open
 * archive hold one mutex, because they share the libzip handle, the stream position and the
 * tables. The handle must go before the Source that its callback uses; Close keeps that order.
 */
#include "platform/assets/ArchiveFile.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>

#include "platform/assets/FileStream.h"
#include "platform/base/Log.h"

namespace platform {
namespace {

// Logs first because the text is then moved into the caller's string; error may be null.
void Fail(std::string* error, std::string text) {
    Log::Error(text);
    if (error) *error = std::move(text);
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", value);
    return text;
}

// Leaves the stream rewound, ready for the zip to be opened from its start.
std::optional<uint32_t> StreamCrc(Stream& stream, size_t readBufferSize) {
    if (readBufferSize == 0) readBufferSize = 4096;
    // A caller asking for a huge buffer gets no more than the stream can fill.
    if (int64_t length = stream.Length(); length > 0) {
        readBufferSize =
            static_cast<size_t>(std::min<uint64_t>(readBufferSize, static_cast<uint64_t>(length)));
    }
    if (!stream.Seek(0)) return std::nullopt;
    std::vector<uint8_t> buffer;
    try {
        // A buffer that cannot be allocated counts as a failed check, which Open reports like a
        // read error.
        buffer.resize(readBufferSize);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // With a null buffer crc32_z returns the starting value for a new checksum.
    uLong crc = crc32_z(0, nullptr, 0);
    for (;;) {
        // A read may return fewer bytes than asked for, so only 0 ends the loop and only the n
        // bytes received enter the checksum.
        int64_t n = stream.Read(buffer.data(), static_cast<int64_t>(buffer.size()));
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        crc = crc32_z(crc, buffer.data(), static_cast<z_size_t>(n));
    }
    if (!stream.Seek(0)) return std::nullopt;
    return static_cast<uint32_t>(crc);
}

// Lets a unique_ptr close an entry on each return path. In Read and CheckEntries the pointer is
// declared after the lock, so the entry is closed while the mutex is still held.
struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// What libzip reads the archive through: the stream plus the last error, which libzip asks for separately.
struct ArchiveFile::Source {
    explicit Source(std::unique_ptr<Stream> s) : stream(std::move(s)) { zip_error_init(&error); }
    ~Source() { zip_error_fini(&error); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd);

    std::unique_ptr<Stream> stream;
    // Set by a failing command just before it returns -1; libzip then fetches it with
    // ZIP_SOURCE_ERROR.
    zip_error_t error;
};

// Serves each libzip request from the stream. userdata is the Source given to
// zip_source_function_create, so that object has to stay at its address for as long as the zip
// handle lives.
zip_int64_t ArchiveFile::Source::Callback(void* userdata, void* data, zip_uint64_t len,
                                          zip_source_cmd_t cmd) {
    auto& self = *static_cast<Source*>(userdata);
    Stream& stream = *self.stream;
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            // Rewinds on each open, so reading starts at byte 0 wherever the stream stood before.
            if (stream.Seek(0)) return 0;
            zip_error_set(&self.error, ZIP_ER_SEEK, EIO);
            return -1;
        case ZIP_SOURCE_READ: {
            // The stream counts in signed 64 bits, so a larger unsigned length is cut to the
            // greatest value it can take. A shorter read is allowed here.
            auto count = static_cast<int64_t>(
                std::min<zip_uint64_t>(len, static_cast<zip_uint64_t>(std::numeric_limits<int64_t>::max())));
            int64_t n = stream.Read(data, count);
            if (n >= 0) return n;
            zip_error_set(&self.error, ZIP_ER_READ, EIO);
            return -1;
        }
        case ZIP_SOURCE_CLOSE:
            // The stream stays open, since its lifetime is that of the Source and libzip may open
            // the source again.
            return 0;
        case ZIP_SOURCE_STAT: {
            // The macro checks that data has room for a zip_stat_t, and otherwise sets the error
            // and gives null.
            auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &self.error);
            if (!st) return -1;
            int64_t length = stream.Length();
            if (length < 0) {
                zip_error_set(&self.error, ZIP_ER_READ, EIO);
                return -1;
            }
            zip_stat_init(st);
            st->size = static_cast<zip_uint64_t>(length);
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self.error, data, len);
        // The archive owns this object and frees it after the zip handle is gone.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Turns libzip's offset and origin into an absolute position and refuses one outside
            // the stream. An offset of -22 from the end of a 1000-byte stream gives 978.
            zip_int64_t offset = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(stream.Position()),
                                                                static_cast<zip_uint64_t>(stream.Length()),
                                                                data, len, &self.error);
            if (offset < 0) return -1;
            if (stream.Seek(offset)) return 0;
            zip_error_set(&self.error, ZIP_ER_SEEK, EINVAL);
            return -1;
        }
        case ZIP_SOURCE_TELL:
            return stream.Position();
        // libzip would take an empty stream for an empty archive; for us it is a failed download or write.
        case ZIP_SOURCE_ACCEPT_EMPTY:
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // libzip asks here which commands it may use. A new case in the switch must be listed
            // too, before the closing -1. There are no write commands, which fits the read-only
            // opening.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_ACCEPT_EMPTY,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&self.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Takes over the zip handle; from here on Close, run at the latest by the destructor, discards it.
ArchiveFile::ArchiveFile(std::string label, std::unique_ptr<Source> source, zip_t* archive)
    : _label(std::move(label)), _source(std::move(source)), _zip(archive) {}

ArchiveFile::~ArchiveFile() {
    Close();
}

std::unique_ptr<ArchiveFile> ArchiveFile::OpenFile(const std::filesystem::path& path, std::string* error) {
    std::string openError;
    auto stream = FileStream::Open(path, &openError);
    if (!stream) {
        // FileStream has logged it already.
        if (error) *error = std::move(openError);
        return nullptr;
    }
    // The zeros mean no CRC check and the default buffer size, which would matter only for that
    // check.
    return Open(std::move(stream), 0, 0, path.string(), error);
}

std::unique_ptr<ArchiveFile> ArchiveFile::OpenStream(std::unique_ptr<Stream> stream, uint32_t expectedCrc,
                                                     size_t readBufferSize, std::string* error) {
    return Open(std::move(stream), expectedCrc, readBufferSize, "archive stream", error);
}

// Returns an archive with its tables complete or null, with the reason logged and in error. No
// lock is needed, as no other thread can know the object yet.
std::unique_ptr<ArchiveFile> ArchiveFile::Open(std::unique_ptr<Stream> stream, uint32_t expectedCrc,
                                               size_t readBufferSize, std::string label, std::string* error) {
    auto fail = [&](const std::string& text) -> std::unique_ptr<ArchiveFile> {
        Fail(error, "Cannot open " + label + ": " + text);
        return nullptr;
    };
    if (!stream) return fail("no stream");
    // A mismatch ends here, before libzip has parsed any of the bytes.
    if (expectedCrc != 0) {
        auto crc = StreamCrc(*stream, readBufferSize);
        if (!crc) return fail("the stream could not be read through to check its CRC");
        if (*crc != expectedCrc)
            return fail("CRC mismatch: expected " + Hex(expectedCrc) + ", got " + Hex(*crc));
    }

    // Has to be taken before the stream moves into the Source; the limit on the total size below
    // needs it.
    const int64_t archiveSize = stream->Length();
    // Held on the heap so that its address, which libzip keeps as userdata, stays the same when
    // the unique_ptr later moves into the ArchiveFile.
    auto source = std::make_unique<Source>(std::move(stream));
    zip_error_t zipError;
    zip_error_init(&zipError);
    zip_t* archive = nullptr;
    if (zip_source_t* zipSource = zip_source_function_create(&Source::Callback, source.get(), &zipError)) {
        // CHECKCONS only compares each local header with its central directory entry: a seek and a short
        // read per entry, cheap next to reading the entries, and it rejects archives that were spliced.
        archive = zip_open_from_source(zipSource, ZIP_RDONLY | ZIP_CHECKCONS, &zipError);
        // zip_open_from_source takes over the zip source only on success; after a failure it still
        // has to be freed here, while the Source it calls back into exists.
        if (!archive) zip_source_free(zipSource);
    }
    if (!archive) {
        // Copied into a string because zip_error_fini frees the message.
        std::string text = zip_error_strerror(&zipError);
        zip_error_fini(&zipError);
        return fail(text);
    }
    zip_error_fini(&zipError);

    // From here result owns both handle and stream, so the early return in the loop closes them
    // through the destructor.
    std::unique_ptr<ArchiveFile> result(new ArchiveFile(std::move(label), std::move(source), archive));
    zip_int64_t count = zip_get_num_entries(archive, 0);
    uint64_t total = 0;
    // An archive of 50,000 bytes may record 5,000,000 in all. One of 2,000 bytes would get
    // 200,000, so the floor of 1 MiB (1,048,576) applies instead. An unknown, negative length
    // counts as 0 and also gets the floor.
    const uint64_t totalLimit = std::max<uint64_t>(
        kSmallEntrySize, static_cast<uint64_t>(std::max<int64_t>(archiveSize, 0)) * kMaxRatio);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (!name) continue;
        std::string_view view(name);
        // A name ending in a slash is a directory, which has no content to read.
        if (view.empty() || view.back() == '/') continue;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0 &&
            (st.valid & ZIP_STAT_SIZE)) {
            // The cap keeps the sum from wrapping round when an entry records a size near the
            // 64-bit maximum. One byte over the entry limit is enough, as Read refuses such an
            // entry anyway.
            total += std::min<uint64_t>(st.size, kMaxEntrySize + 1);
            if (total > totalLimit) {
                Fail(error, "Cannot open " + result->_label + ": its entries record " +
                                std::to_string(total) + " bytes or more, over " + std::to_string(kMaxRatio) +
                                " times the archive's size");
                return nullptr;
            }
        }
        result->_names.emplace_back(view);
        // libzip's own lookup also finds the first of duplicated names; keep to that.
        if (!result->_indices.emplace(view, static_cast<uint64_t>(i)).second) {
            Log::Warning(result->_label + ": entry '" + std::string(view) + "' appears more than once");
        }
    }
    // "scenes/intro.json" gets the aliases "scenes/intro", "intro.json" and "intro". emplace keeps
    // the first owner of an alias, so the archive's order decides between entries that share one;
    // this loop must therefore run over _names and not over the sorted _indices.
    for (const auto& entry : result->_names) {
        std::filesystem::path p(entry);
        for (std::string alias :
             {(p.parent_path() / p.stem()).generic_string(), p.filename().string(), p.stem().string()})
            result->_aliases.emplace(std::move(alias), entry);
    }
    return result;
}

std::vector<std::string> ArchiveFile::Names() const {
    std::lock_guard lock(_mutex);
    return _names;
}

// Matches exact entry names only; aliases are left to Resolve.
bool ArchiveFile::Contains(std::string_view name) const {
    std::lock_guard lock(_mutex);
    return _indices.find(name) != _indices.end();
}

std::string ArchiveFile::Resolve(std::string_view name) const {
    std::lock_guard lock(_mutex);
    if (name.empty()) return {};
    // Exact names come first, so an alias of another entry cannot hide a real one.
    if (_indices.find(name) != _indices.end()) return std::string(name);
    auto it = _aliases.find(name);
    return it == _aliases.end() ? std::string() : it->second;
}

// The smallest of the limits that apply. With maxSize 0, 1,000 compressed bytes give 100,000,
// raised to 1 MiB; 200,000 give 20,000,000; 10 MiB would give 1000 MiB and is held to 512 MiB. A
// maxSize of 4 MiB lowers the last two to 4 MiB.
uint64_t ArchiveFile::EntryLimit(uint64_t compressedSize, uint64_t maxSize) {
    uint64_t limit = kMaxEntrySize;
    if (compressedSize != 0) limit = std::min(limit, std::max(kSmallEntrySize, compressedSize * kMaxRatio));
    if (maxSize != 0) limit = std::min(limit, maxSize);
    return limit;
}

// Goes through the index in name order, so the fault returned is the first by name. The mutex is
// held for the whole pass, and other calls on this archive wait until it ends.
std::string ArchiveFile::CheckEntries() const {
    std::lock_guard lock(_mutex);
    if (!_zip) return "the archive is closed";
    std::vector<uint8_t> buffer(64 * 1024);
    for (const auto& [name, index] : _indices) {
        // The name is captured as a copy of its own because C++17 does not let a lambda capture a
        // structured binding.
        auto fault = [&, entry = name](const std::string& text) { return "'" + entry + "': " + text; };
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(_zip, index, 0, &st) != 0) return fault(zip_strerror(_zip));
        if (!(st.valid & ZIP_STAT_SIZE)) return fault("its size is not recorded");
        // A recorded compressed size of 0 is passed as 1, since EntryLimit takes 0 as not recorded
        // and would then skip the ratio. The limit is then 1 MiB.
        const uint64_t limit =
            EntryLimit((st.valid & ZIP_STAT_COMP_SIZE) ? std::max<uint64_t>(st.comp_size, 1) : 0, 0);
        if (st.size > limit)
            return fault("its size of " + std::to_string(st.size) + " bytes is over the limit of " +
                         std::to_string(limit));
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(_zip, index, 0));
        if (!file) return fault(zip_strerror(_zip));
        uint64_t done = 0;
        for (;;) {
            zip_int64_t n = zip_fread(file.get(), buffer.data(), buffer.size());
            if (n < 0) return fault(zip_file_strerror(file.get()));
            // The loop goes on until libzip reports the end instead of stopping at the recorded
            // size, because the CRC is compared only there; a mismatch comes back as a negative n.
            if (n == 0) break;
            done += static_cast<uint64_t>(n);
            if (done > st.size) return fault("its data runs past its recorded size");
        }
        if (done != st.size) return fault("its data ends before its recorded size");
    }
    return {};
}

// Checks the recorded size before allocating, fills a buffer of just that size, then confirms that
// the data ends there. Each failure goes through fail, which logs it with the entry and archive
// names.
std::optional<std::vector<uint8_t>> ArchiveFile::Read(std::string_view name, std::string* error,
                                                      uint64_t maxSize) const {
    std::lock_guard lock(_mutex);
    auto fail = [&](const std::string& text) -> std::optional<std::vector<uint8_t>> {
        Fail(error, "Cannot read '" + std::string(name) + "' from " + _label + ": " + text);
        return std::nullopt;
    };
    if (!_zip) return fail("the archive is closed");
    auto it = _indices.find(name);
    if (it == _indices.end()) return fail("no such entry");

    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(_zip, it->second, 0, &st) != 0) return fail(zip_strerror(_zip));
    if (!(st.valid & ZIP_STAT_SIZE)) return fail("its size is not recorded");
    // As in CheckEntries, but the caller's maxSize can lower the limit further.
    if (const uint64_t limit =
            EntryLimit((st.valid & ZIP_STAT_COMP_SIZE) ? std::max<uint64_t>(st.comp_size, 1) : 0, maxSize);
        st.size > limit) {
        return fail("its size of " + std::to_string(st.size) + " bytes is over the limit of " +
                    std::to_string(limit));
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(_zip, it->second, 0));
    if (!file) return fail(zip_strerror(_zip));

    std::vector<uint8_t> bytes;
    try {
        bytes.resize(st.size);
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
    uint64_t done = 0;
    // zip_fread may deliver less than asked, so reading resumes at done. An entry of size 0 skips
    // the loop and meets only the single read after it.
    while (done < st.size) {
        zip_int64_t n = zip_fread(file.get(), bytes.data() + done, st.size - done);
        if (n < 0) return fail(zip_file_strerror(file.get()));
        if (n == 0) return fail("its data ends before its recorded size");
        done += static_cast<uint64_t>(n);
    }
    // libzip checks the CRC only when it reaches the end of the data, and the recorded size may be a lie:
    // one more read confirms the end, triggers the check and keeps the buffer at the recorded size.
    uint8_t extra;
    zip_int64_t n = zip_fread(file.get(), &extra, 1);
    if (n < 0) return fail(zip_file_strerror(file.get()));
    if (n > 0) return fail("its data runs past its recorded size");
    return bytes;
}

// May be called more than once: the handle is null after the first time and clearing empty tables
// does nothing.
void ArchiveFile::Close() {
    std::lock_guard lock(_mutex);
    if (_zip) {
        // Discards rather than closes, as there is nothing to write back. This must precede
        // _source.reset(), because libzip still calls the callback while it lets go of its source.
        zip_discard(_zip);
        _zip = nullptr;
    }
    _source.reset();
    _names.clear();
    _indices.clear();
    _aliases.clear();
}

}  // namespace platform
