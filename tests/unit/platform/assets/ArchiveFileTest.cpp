/*
 * Builds a small zip with libzip for each test, then checks that ArchiveFile reads it back from a
 * path or a Stream and refuses damaged or lying copies. The fixture writes the archive into a
 * per-test directory and keeps its bytes in memory, so a test can pass them on unchanged, alter
 * them with the byte-level helpers, or wrap them in a transforming stream. The writer and the
 * checks share one static table of expected entries. Bad input is checked both in the returned
 * error text and in the log, which is why the log is drained before each failing case.
 */
#include "platform/assets/ArchiveFile.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "platform/assets/FileStream.h"
#include "platform/assets/MemoryStream.h"
#include "platform/base/Log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Deterministic bytes; with few distinct values they deflate to about half, so the compressed data is long
// enough to damage in the middle.
Bytes Pattern(size_t size, uint32_t seed, uint32_t distinct) {
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a generator repeat in short cycles.
        // With 16 distinct values a byte carries about 4 bits of information; with 256 there is
        // next to nothing for deflate to gain.
        b = static_cast<uint8_t>((seed >> 24) % distinct);
    }
    return bytes;
}

struct Entry {
    std::string name;
    Bytes content;
    bool stored;
};

// The order matters, because Names() is compared with this list as a sequence. The static lifetime
// matters too: libzip gets pointers into these contents and reads them only in zip_close().
const std::vector<Entry>& Entries() {
    static const std::vector<Entry> entries = {
        {"a/b/c.png", Pattern(20000, 1, 16), false},
        {"d.png", Pattern(3000, 2, 256), true},
        {"文本/说明.txt", ToBytes("视力训练：请盯住红点，慢慢数到十。"), false},
    };
    return entries;
}

std::vector<std::string> EntryNames() {
    std::vector<std::string> names;
    for (const auto& e : Entries())
        names.push_back(e.name);
    return names;
}

uint32_t Crc(const Bytes& bytes) {
    return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteWhole(const fs::path& path, const Bytes& bytes) {
    // The destructor flushes and closes the file on return, so the archive can be opened right
    // after the call.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Offset of a name's first appearance, which is in its local header: 30 fixed bytes, the name, the extra
// field, then the entry's data.
size_t LocalNameOffset(const Bytes& zip, std::string_view name) {
    auto it = std::search(zip.begin(), zip.end(), name.begin(), name.end());
    // A name that is not found gives an offset equal to the buffer size; the signature check then
    // reports it, and the function still returns because EXPECT is not fatal.
    auto offset = static_cast<size_t>(it - zip.begin());
    EXPECT_TRUE(offset >= 30 && std::memcmp(&zip[offset - 30], "PK\3\4", 4) == 0) << name;
    return offset;
}

void FlipDataByte(Bytes& zip, std::string_view name, size_t into) {
    size_t nameAt = LocalNameOffset(zip, name);
    // The extra field's length is the last of the 30 fixed bytes: little-endian at header offset
    // 28, so the two bytes just before the name. For example, 0x1C 0x00 means 28 bytes to skip.
    size_t extraLength = zip[nameAt - 2] | zip[nameAt - 1] << 8;
    // XOR with a nonzero mask is sure to change the byte, and at() throws if the position lies
    // outside the archive.
    zip.at(nameAt + name.size() + extraLength + into) ^= 0x40;
}

// Least significant byte first, as ZIP stores its numbers: 0xF0000000 becomes 00 00 00 F0.
void PutLe32(Bytes& zip, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        zip.at(at + i) = static_cast<uint8_t>(value >> (8 * i));
}

// Rewrites the recorded uncompressed size in both the local header and the central directory, so the archive
// stays self-consistent and only the size is a lie.
void RecordSize(Bytes& zip, std::string_view name, uint32_t size) {
    // Steps back over the fixed part to the start of the local header, where the uncompressed size
    // sits at offset 22.
    size_t local = LocalNameOffset(zip, name) - 30;
    PutLe32(zip, local + 22, size);
    // Searching from just past the local name makes the next match the central directory's copy.
    // Its fixed part is 46 bytes, with the uncompressed size at offset 24.
    auto central = std::search(zip.begin() + static_cast<ptrdiff_t>(local + 30 + name.size()), zip.end(),
                               name.begin(), name.end()) -
                   zip.begin() - 46;
    // A wrong position must not be written to. The ASSERT leaves only this helper, so the calling
    // test carries on.
    ASSERT_EQ(std::memcmp(&zip.at(static_cast<size_t>(central)), "PK\1\2", 4), 0);
    PutLe32(zip, static_cast<size_t>(central) + 24, size);
}

// Decorates a stream, XOR-ing every byte read; it undoes the same XOR applied when the bytes were stored.
class XorStream : public Stream {
  public:
    // `destroyed` is written by the destructor, so the flag it points to must outlive the stream.
    XorStream(std::unique_ptr<Stream> inner, uint8_t key, bool* destroyed)
        : _inner(std::move(inner)), _key(key), _destroyed(destroyed) {}
    ~XorStream() override { *_destroyed = true; }

    int64_t Read(void* buffer, int64_t count) override {
        int64_t n = _inner->Read(buffer, count);
        auto* bytes = static_cast<uint8_t*>(buffer);
        // Only the bytes actually delivered are changed; a result of zero or less skips the loop
        // and is returned as it came.
        for (int64_t i = 0; i < n; ++i)
            bytes[i] ^= _key;
        return n;
    }
    // The key is the same at each position, so seeking needs no adjustment of the XOR.
    bool Seek(int64_t offset) override { return _inner->Seek(offset); }
    int64_t Position() const override { return _inner->Position(); }
    int64_t Length() const override { return _inner->Length(); }

  private:
    std::unique_ptr<Stream> _inner;
    uint8_t _key;
    bool* _destroyed;
};

class ArchiveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests provoke errors on purpose, so stderr logging is off until TearDown() turns it
        // back on.
        Log::SetStderr(false);
        Log::TakeRecent();
        // The process id and the test name keep test processes that run in parallel out of each
        // other's files.
        _dir = fs::temp_directory_path() / ("tervane-archive-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(_dir);
        _zipPath = _dir / "fixture.zip";

        int errorCode = 0;
        zip_t* zip = zip_open(_zipPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode);
        ASSERT_NE(zip, nullptr) << errorCode;
        // A directory entry sits among the files; Names() must leave it out.
        ASSERT_GE(zip_dir_add(zip, "a/", ZIP_FL_ENC_UTF_8), 0);
        for (const auto& e : Entries()) {
            // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it,
            // so it must stay valid until zip_close().
            zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
            zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            ASSERT_GE(index, 0) << zip_strerror(zip);
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                     e.stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        }
        // libzip writes the archive here, so its bytes can be read back only after this call.
        ASSERT_EQ(zip_close(zip), 0);
        _zipBytes = ReadWhole(_zipPath);
    }

    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup cannot fail the
        // test.
        fs::remove_all(_dir, ec);
        Log::SetStderr(true);
    }

    // Names are compared in archive order. An ASSERT in here ends just this helper, not the test
    // that calls it.
    static void ExpectAllEntries(const ArchiveFile& archive) {
        EXPECT_EQ(archive.Names(), EntryNames());
        EXPECT_FALSE(archive.Contains("a/"));
        for (const auto& e : Entries()) {
            SCOPED_TRACE(e.name);
            EXPECT_TRUE(archive.Contains(e.name));
            std::string error;
            auto bytes = archive.Read(e.name, &error);
            ASSERT_TRUE(bytes) << error;
            EXPECT_EQ(*bytes, e.content);
        }
    }

    fs::path _dir;
    fs::path _zipPath;
    Bytes _zipBytes;
};

TEST_F(ArchiveFileTest, ReadsEveryEntryWhicheverWayItIsOpened) {
    uint32_t crc = Crc(_zipBytes);
    struct Case {
        const char* label;
        std::function<std::unique_ptr<ArchiveFile>(std::string*)> open;
    };
    // A CRC argument of 0 means no check: the plain file stream case passes 0 instead of the
    // archive's CRC and still expects the open to succeed.
    const Case cases[] = {
        {"file", [&](std::string* e) { return ArchiveFile::OpenFile(_zipPath, e); }},
        // An odd buffer size makes the CRC pass end on a partial chunk.
        {"memory stream, CRC checked",
         [&](std::string* e) {
             return ArchiveFile::OpenStream(std::make_unique<MemoryStream>(_zipBytes), crc, 7, e);
         }},
        {"file stream",
         [&](std::string* e) { return ArchiveFile::OpenStream(FileStream::Open(_zipPath), 0, 0, e); }},
        {"file stream, CRC checked",
         [&](std::string* e) { return ArchiveFile::OpenStream(FileStream::Open(_zipPath), crc, 0, e); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string error;
        auto archive = c.open(&error);
        ASSERT_TRUE(archive) << error;
        ExpectAllEntries(*archive);
    }
}

TEST_F(ArchiveFileTest, FailsWithALoggedErrorOnBadInput) {
    enum class Via { File, StreamWithWrongCrc };
    struct Case {
        const char* label;
        // Turns the good archive into what is put on disk; nullopt puts nothing there.
        std::function<std::optional<Bytes>(Bytes)> make;
        Via via;
        // Empty: opening fails. Otherwise opening succeeds and reading this entry fails.
        std::string entry;
        std::string errorHas;
        // The reader's own limit on the entry's size (0: only the archive's).
        uint64_t maxSize = 0;
    };
    const Case cases[] = {
        {"missing file", [](Bytes) { return std::nullopt; }, Via::File, "", "fixture.zip"},
        {"empty file", [](Bytes) { return Bytes{}; }, Via::File, "", ""},
        {"not a zip", [](Bytes) { return Pattern(4000, 3, 256); }, Via::File, "", ""},
        {"truncated",
         [](Bytes zip) {
             // A zip's central directory is at its end, so halving the file cuts it off.
             zip.resize(zip.size() / 2);
             return zip;
         },
         Via::File, "", ""},
        {"wrong CRC", [](Bytes zip) { return zip; }, Via::StreamWithWrongCrc, "", "CRC mismatch"},
        {"damaged deflated entry",
         [](Bytes zip) {
             // The entry deflates to roughly 10000 bytes, so offset 2000 lies well inside its
             // compressed data.
             FlipDataByte(zip, "a/b/c.png", 2000);
             return zip;
         },
         Via::File, "a/b/c.png", "a/b/c.png"},
        // Nothing but the CRC can notice a changed byte in stored data.
        {"damaged stored entry",
         [](Bytes zip) {
             FlipDataByte(zip, "d.png", 1500);
             return zip;
         },
         Via::File, "d.png", "d.png"},
        // A zip bomb says so in its directory: the archive is refused before any entry is read.
        {"entries over a hundred times the archive",
         [](Bytes zip) {
             // This claims about 4 billion bytes for an archive of some 13 KB, yet stays below
             // 0xFFFFFFFF, which ZIP reserves to point to a Zip64 size.
             RecordSize(zip, "d.png", 0xF0000000u);
             return zip;
         },
         Via::File, "", "times the archive's size"},
        {"entry over its compression ratio",
         [](Bytes zip) {
             // Claiming 1048577 bytes for 3000 stored ones is about 350 times too many, but still
             // under a hundred times the whole archive. Opening therefore succeeds and the read is
             // what fails.
             RecordSize(zip, "d.png", (1u << 20) + 1);
             return zip;
         },
         Via::File, "d.png", "limit"},
        {"entry over the reader's limit", [](Bytes zip) { return zip; }, Via::File, "d.png", "limit", 100},
        {"no such entry", [](Bytes zip) { return zip; }, Via::File, "e.png", "e.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the previous case's archive, so that a case which writes nothing really finds no
        // file.
        fs::remove(_zipPath);
        auto bytes = c.make(_zipBytes);
        if (bytes) WriteWhole(_zipPath, *bytes);
        // Drops earlier lines, so a match below can only come from this case.
        Log::TakeRecent();

        std::string error;
        // Flipping one bit gives a CRC sure to differ from the real one. `*bytes` is dereferenced
        // only for the stream case, whose make() returns the archive.
        auto archive = c.via == Via::File ? ArchiveFile::OpenFile(_zipPath, &error)
                                          : ArchiveFile::OpenStream(std::make_unique<MemoryStream>(*bytes),
                                                                    Crc(*bytes) ^ 1, 0, &error);
        if (c.entry.empty()) {
            EXPECT_FALSE(archive);
        } else {
            ASSERT_TRUE(archive) << error;
            EXPECT_FALSE(archive->Read(c.entry, &error, c.maxSize));
        }
        EXPECT_NE(error.find(c.errorHas), std::string::npos) << error;
        auto lines = Log::TakeRecent();
        // The logged text must equal the returned error exactly and be at error level.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& line) {
            return line.level == LogLevel::Error && line.text == error;
        })) << error;
    }
}

TEST_F(ArchiveFileTest, ReadsThroughATransformingStreamAndOwnsItUntilClosed) {
    constexpr uint8_t kKey = 0x5a;
    Bytes scrambled = _zipBytes;
    for (auto& b : scrambled)
        b ^= kKey;
    // Declared before the stream and the archive, so it is still alive whenever the stream's
    // destructor writes to it.
    bool destroyed = false;
    auto stream = std::make_unique<XorStream>(std::make_unique<MemoryStream>(scrambled), kKey, &destroyed);

    // The CRC covers the bytes as the stream delivers them, not as they are stored.
    std::string error;
    // The archive takes over the stream here; the raw bytes are scrambled, so reading can only
    // work through the decorator.
    auto archive = ArchiveFile::OpenStream(std::move(stream), Crc(_zipBytes), 0, &error);
    ASSERT_TRUE(archive) << error;
    ExpectAllEntries(*archive);

    EXPECT_FALSE(destroyed);
    // Close() has to release the stream while the archive object lives on, and later calls must
    // answer empty or fail.
    archive->Close();
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(archive->Names().empty());
    EXPECT_FALSE(archive->Read("d.png", &error));
}

}  // namespace
}  // namespace platform
