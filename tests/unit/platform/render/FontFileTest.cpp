/*
 * Checks block-cached file reads and the SDL streams layered over them. The fixture writes a
 * patterned temporary file and keeps the same bytes in memory, so reads can be compared with what
 * was written. One test reads through the file object directly and watches its cache counters; the
 * other drives two streams over one shared file.
 */
#include "platform/render/FontFile.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FontFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time from
        // overwriting or removing each other's file.
        _path = fs::temp_directory_path() / ("tervane-fontfile-" + std::to_string(getpid()) + ".bin");
        // Larger than the cache holds, and not a whole number of blocks.
        _bytes.resize(FontFile::kBlockSize * (FontFile::kMaxBlocks + 40) + 123);
        // The value depends on the index, unlike a constant fill, so bytes taken from a wrong
        // offset can show up as a mismatch.
        for (size_t i = 0; i < _bytes.size(); ++i)
            _bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before a test opens it.
        std::ofstream(_path, std::ios::binary)
            .write(_bytes.data(), static_cast<std::streamsize>(_bytes.size()));
    }
    void TearDown() override { fs::remove(_path); }

    fs::path _path;
    std::vector<char> _bytes;
};

TEST_F(FontFileTest, ReadsWhatTheFileHoldsAcrossBlocksAndHoldsAtMostItsBudget) {
    auto file = FontFile::Open(_path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->size(), static_cast<int64_t>(_bytes.size()));
    const int64_t size = file->size(), block = FontFile::kBlockSize;
    struct Case {
        int64_t offset;
        size_t length;
        size_t expected;
    };
    // Block - 3 for 10 bytes takes 3 from the first block and 7 from the second. The read at 5 *
    // block - 1 touches four blocks: one byte, two whole blocks, then block - 1 bytes. Near the
    // end the count is cut short, and offsets outside the file give 0.
    for (const Case& c :
         {Case{0, 16, 16}, Case{block - 3, 10, 10}, Case{5 * block - 1, 3 * block, 3 * block},
          Case{size - 5, 100, 5}, Case{size, 10, 0}, Case{size + 7, 10, 0}, Case{-1, 10, 0}}) {
        std::vector<char> out(c.length);
        ASSERT_EQ(file->Read(c.offset, out.data(), c.length), c.expected) << c.offset;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(c.expected),
                               _bytes.begin() + std::max<int64_t>(0, c.offset)))
            << c.offset;
    }
    // The whole file read twice in a row: every block is read once per pass, and no more are kept than
    // the budget allows.
    std::vector<char> all(_bytes.size());
    for (int pass = 0; pass < 2; ++pass)
        ASSERT_EQ(file->Read(0, all.data(), all.size()), all.size());
    EXPECT_EQ(all, _bytes);
    EXPECT_LE(file->blocksHeld(), FontFile::kMaxBlocks);
    // Reading again what was read last costs no read of the file.
    uint64_t reads = file->fileReads();
    std::vector<char> tail(100);
    file->Read(size - 100, tail.data(), tail.size());
    EXPECT_EQ(file->fileReads(), reads);
}

TEST_F(FontFileTest, StreamsOverOneFileKeepTheirOwnPositions) {
    auto file = FontFile::Open(_path);
    ASSERT_TRUE(file);
    SDL_RWops* a = FontFile::NewStream(file);
    SDL_RWops* b = FontFile::NewStream(file);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(SDL_RWsize(a), static_cast<Sint64>(_bytes.size()));
    char x[8], y[8];
    EXPECT_EQ(SDL_RWseek(a, 1000, RW_SEEK_SET), 1000);
    EXPECT_EQ(SDL_RWseek(b, -8, RW_SEEK_END), static_cast<Sint64>(_bytes.size()) - 8);
    EXPECT_EQ(SDL_RWread(a, x, 1, 8), 8u);
    // SDL_RWread counts objects, not bytes: two objects of 4 bytes return 2 but fill all 8 bytes
    // of y.
    EXPECT_EQ(SDL_RWread(b, y, 4, 2), 2u);
    EXPECT_TRUE(std::equal(x, x + 8, _bytes.begin() + 1000));
    EXPECT_TRUE(std::equal(y, y + 8, _bytes.end() - 8));
    EXPECT_EQ(SDL_RWtell(a), 1008);
    EXPECT_EQ(SDL_RWread(b, y, 1, 8), 0u);  // at the end
    // The position is 1008, so this would land at -992, before the start, and must be refused.
    EXPECT_LT(SDL_RWseek(a, -2000, RW_SEEK_CUR), 0);
    EXPECT_EQ(SDL_RWwrite(a, x, 1, 8), 0u);
    SDL_RWclose(a);
    SDL_RWclose(b);
    // Closing the streams must give up their shares of the file, leaving this local pointer as the
    // sole owner.
    EXPECT_EQ(file.use_count(), 1);
    EXPECT_FALSE(FontFile::Open(_path.string() + ".missing"));
}

}  // namespace
