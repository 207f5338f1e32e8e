/*
 * Exercises whole-file reads and writes in a real temporary folder made anew for each test. Beyond
 * the result codes, the tests list the folder afterwards, since a write must leave neither its own
 * temporary file nor an older leftover behind. Replacing and keeping an existing file are checked
 * separately, and failures are tried with both.
 */
#include "platform/io/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace fs = std::filesystem;
using platform::Files;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("tervane-files-" + std::to_string(getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    static void Put(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Every name in the folder: a write leaves no temporary file behind, whatever its outcome.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(_dir))
            names.push_back(e.path().filename().string());
        // A directory iterator gives no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }
    static unsigned Mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // st_mode also holds the file type; the mask leaves the permission bits.
        return info.st_mode & 0777;
    }

    fs::path _dir;
};

TEST_F(FilesTest, ReadGivesEveryByteOrNothing) {
    // 204807 bytes, not a round block count, so the last chunk of a buffered read is a partial
    // one.
    std::string big(200 * 1024 + 7, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 31);
    Put(_dir / "big", big);
    Put(_dir / "empty", "");
    EXPECT_EQ(Files::Read(_dir / "big"), big);
    EXPECT_EQ(Files::Read(_dir / "empty"), "");
    EXPECT_EQ(Files::Read(_dir / "missing"), std::nullopt);
    EXPECT_EQ(Files::Read(_dir), std::nullopt) << "a folder is not a file";
}

TEST_F(FilesTest, ReplacingWritesTheWholeFileUnderItsName) {
    // The explicit length keeps the NUL and the b after it; without it the string would end at a.
    const std::string bytes("a\0b", 3);
    EXPECT_EQ(Files::Write(_dir / "f", bytes), Files::WriteResult::Written);
    EXPECT_EQ(Files::Read(_dir / "f"), bytes);
    // The final listing expects f alone, so this leftover must neither block the write nor survive
    // it.
    Put(_dir / "f.tmp", "left by a crash");
    for (auto sync : {Files::Sync::FileAndFolder, Files::Sync::None}) {
        EXPECT_EQ(Files::Write(_dir / "f", "new", {.sync = sync}), Files::WriteResult::Written);
        EXPECT_EQ(Files::Read(_dir / "f"), "new");
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"f"});
}

TEST_F(FilesTest, KeepingNeverReplacesAFileAlreadyThere) {
    const Files::WriteOptions keep{.existing = Files::Existing::Keep, .mode = 0600};
    // The name carries this process's id, so the write meets a leftover where its own temporary
    // file could go, and must still succeed.
    Put(_dir / ("key.new-" + std::to_string(getpid())), "left by an earlier run with this process id");
    EXPECT_EQ(Files::Write(_dir / "key", "first", keep), Files::WriteResult::Written);
    EXPECT_EQ(Mode(_dir / "key"), 0600u);
    EXPECT_EQ(Files::Write(_dir / "key", "second", keep), Files::WriteResult::AlreadyThere);
    EXPECT_EQ(Files::Read(_dir / "key"), "first");
    EXPECT_EQ(Names(), std::vector<std::string>{"key"});
}

TEST_F(FilesTest, AFailedWriteSaysWhyAndLeavesNothingBehind) {
    fs::create_directory(_dir / "folder");
    for (const auto& options :
         {Files::WriteOptions{}, Files::WriteOptions{.existing = Files::Existing::Keep}}) {
        std::string error;
        EXPECT_EQ(Files::Write(_dir / "missing" / "f", "x", options, &error), Files::WriteResult::Failed);
        EXPECT_NE(error, "");
        error.clear();
        auto folder = Files::Write(_dir / "folder", "x", options, &error);
        // Only Written is ruled out, which leaves Failed and AlreadyThere both acceptable for the
        // two option sets.
        EXPECT_NE(folder, Files::WriteResult::Written) << "a folder is never replaced by a file";
        EXPECT_TRUE(fs::is_directory(_dir / "folder"));
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

}  // namespace
