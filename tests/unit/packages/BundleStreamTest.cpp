/*
 * Checks that a scrambled bundle file reads back as its plain bytes, and that an archive stored
 * that way opens only when its CRC matches. The fixture writes 3000 known bytes, each XORed with
 * BundleStream::KEY, and keeps the plain copy to compare with. The stream tests open that file and
 * read it whole, in pieces or after a seek. The decryption test overwrites the same file with a
 * real zip scrambled in the same way and goes through FileStreamDecryption.
 */
#include "packages/BundleStream.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "packages/FileStreamDecryption.h"
#include "platform/base/Log.h"

namespace fs = std::filesystem;

namespace {

class BundleStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The i / 7 term keeps the data from repeating every 256 bytes, as i * 37 alone would, so
        // a read displaced by a whole 256-byte block still shows up. For i = 7 the value is 259 +
        // 1 = 260, stored as 4.
        for (int i = 0; i < 3000; ++i)
            plain.push_back(static_cast<uint8_t>((i * 37 + i / 7) & 0xFF));
        std::ofstream out(file, std::ios::binary);
        for (uint8_t b : plain)
            out.put(static_cast<char>(b ^ BundleStream::KEY));
    }
    void TearDown() override { fs::remove(file); }

    // The process id in the name keeps test processes running at the same time from writing over
    // each other's bundle.
    fs::path file = fs::temp_directory_path() / ("tervane-bundle-" + std::to_string(getpid()) + ".bundle");
    std::vector<uint8_t> plain;
};

TEST_F(BundleStreamTest, ReadsInChunksOfDifferentSizesEqualOneWholeRead) {
    auto whole = BundleStream::Open(file);
    ASSERT_TRUE(whole);
    std::vector<uint8_t> once(plain.size() + 16, 0xEE);
    EXPECT_EQ(whole->Read(once.data(), 0, static_cast<int64_t>(once.size())),
              static_cast<int64_t>(plain.size()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), once.begin()));
    EXPECT_EQ(once[plain.size()], 0xEE) << "bytes past the end are left alone";

    // Sizes are used in rotation until 3000 bytes are in. With {1024} the reads give 1024, 1024
    // and a short 952; the last pattern also mixes in requests for zero bytes.
    for (const std::vector<int64_t>& sizes :
         std::vector<std::vector<int64_t>>{{1}, {7, 1024, 3}, {1024}, {4096}, {0, 5, 999, 2}}) {
        auto stream = BundleStream::Open(file);
        ASSERT_TRUE(stream);
        std::vector<uint8_t> pieces;
        for (size_t i = 0; pieces.size() < plain.size(); ++i) {
            int64_t size = sizes[i % sizes.size()];
            // Read into the middle of a buffer whose other bytes must not be touched.
            std::vector<uint8_t> buffer(size + 8, 0xEE);
            int64_t n = stream->Read(buffer.data(), 4, size);
            ASSERT_GE(n, 0);
            // Zero is a proper answer to a request for zero bytes, so only an empty answer to a
            // real request ends the loop. Without this break a stream that ends early would keep
            // it running forever.
            if (size > 0 && n == 0) break;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(buffer[k], 0xEE);
            // The check starts at 4 + n, not 4 + size, so a short read must leave the rest of the
            // requested range alone too. A 4096-byte request that yields 3000 leaves positions
            // 3004 to 4103 at 0xEE.
            for (int64_t k = 4 + n; k < size + 8; ++k)
                EXPECT_EQ(buffer[k], 0xEE);
            pieces.insert(pieces.end(), buffer.begin() + 4, buffer.begin() + 4 + n);
        }
        EXPECT_EQ(pieces, plain) << "chunk pattern of " << sizes.size();
        std::vector<uint8_t> end(4);
        EXPECT_EQ(stream->Read(end.data(), 0, 4), 0);
    }
}

TEST_F(BundleStreamTest, SeekingKeepsTheBytesUnscrambled) {
    auto stream = BundleStream::Open(file);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Length(), static_cast<int64_t>(plain.size()));
    ASSERT_TRUE(stream->Seek(2000));
    uint8_t byte = 0;
    EXPECT_EQ(stream->Read(&byte, 1), 1);
    EXPECT_EQ(byte, plain[2000]);
    EXPECT_EQ(stream->Position(), 2001);
    EXPECT_EQ(stream->Read(&byte, 0, -1), -1);
}

TEST_F(BundleStreamTest, MissingFileOpensNothing) {
    std::string error;
    EXPECT_EQ(BundleStream::Open(file.string() + ".missing", &error), nullptr);
    EXPECT_FALSE(error.empty());
    platform::DecryptFileInfo info;
    info.fileLoadPath = file.string() + ".missing";
    EXPECT_EQ(FileStreamDecryption().LoadAssetBundle(info), nullptr);
    // This time the file exists, but its pattern bytes are no zip, so the failure comes from the
    // content instead of the path.
    info.fileLoadPath = file;
    EXPECT_EQ(FileStreamDecryption().LoadAssetBundle(info), nullptr) << "not an archive";
    platform::Log::TakeRecent();
}

TEST_F(BundleStreamTest, DecryptionOpensAScrambledArchiveCheckedAgainstItsCrc) {
    fs::path zipFile = file.string() + ".zip";
    int zipError = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    ASSERT_NE(archive, nullptr);
    static const char kText[] = "hello archive";
    // The terminating null is left out of the entry. The last argument 0 means that libzip does
    // not free the buffer, which must stay valid until zip_close has read it.
    zip_source_t* source = zip_source_buffer(archive, kText, sizeof(kText) - 1, 0);
    ASSERT_GE(zip_file_add(archive, "Assets/a.txt", source, ZIP_FL_OVERWRITE), 0);
    ASSERT_EQ(zip_close(archive), 0);

    std::ifstream in(zipFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(zipFile);
    // The CRC is taken over the plain zip bytes, before scrambling, because that is the form
    // LoadAssetBundle compares with fileCRC.
    uint32_t crc = static_cast<uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    {
        // The inner block closes the file, which flushes it, before LoadAssetBundle reads it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (char c : bytes)
            out.put(static_cast<char>(static_cast<uint8_t>(c) ^ BundleStream::KEY));
    }

    platform::DecryptFileInfo info;
    info.bundleName = "a.bundle";
    info.fileLoadPath = file;
    info.fileCRC = crc;
    auto bundle = FileStreamDecryption().LoadAssetBundle(info);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->ReadText("Assets/a.txt"), std::optional<std::string>("hello archive"));

    // The file on disk is unchanged, so the wrong CRC alone must make the load fail.
    info.fileCRC = crc + 1;
    EXPECT_EQ(FileStreamDecryption().LoadAssetBundle(info), nullptr);
    platform::Log::TakeRecent();
}

}  // namespace
