/*
 * Checks a key file that is created on first use, readable by its owner only, and returned
 * unchanged from then on. A file or folder that cannot serve as a key must yield no key and stay
 * as it was, since replacing it would lose whatever the old key protected. Every test works in a
 * temporary folder named after the process, and the parameterized cases inherit that folder from
 * the plain fixture.
 */
#include "platform/app/KeyStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty text.
std::string ReadWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The mask drops the file type bits, so the result compares directly with octal values such as
// 0600.
mode_t Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

class KeyStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::path(::testing::TempDir()) / ("keystore-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir);
    }
    void TearDown() override { fs::remove_all(_dir); }

    fs::path _dir;
};

TEST_F(KeyStoreTest, CreatesAPrivateKeyOnceAndReusesIt) {
    // Neither parent folder exists yet, so both must be created, each with access for its owner
    // only.
    const fs::path file = _dir / "secrets" / "inner" / "key.bin";
    const auto created = KeyStore(file).GetOrCreateKey();
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(Mode(_dir / "secrets"), 0700u);
    EXPECT_EQ(Mode(_dir / "secrets" / "inner"), 0700u);
    EXPECT_EQ(ReadWhole(file), std::string(created->begin(), created->end()));
    EXPECT_NE(*created, KeyStore::Key{});

    // A second store on the same path can only know the key from the file.
    KeyStore store(file);
    EXPECT_EQ(store.GetOrCreateKey(), created);
    EXPECT_EQ(store.GetOrCreateKey(), created);
    // Only the key itself is left in the folder, no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

struct UnusableCase {
    const char* name;
    std::function<void(const fs::path&)> make;
};

void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class KeyStoreUnusableTest : public KeyStoreTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(KeyStoreUnusableTest, GivesNoKeyAndLeavesTheFileAlone) {
    const fs::path file = _dir / "key.bin";
    GetParam().make(file);
    // The folder case has no content to compare, so there only the kind of entry is checked.
    const bool regular = fs::is_regular_file(file);
    const std::string before = regular ? ReadWhole(file) : "";

    EXPECT_EQ(KeyStore(file).GetOrCreateKey(), std::nullopt);
    EXPECT_EQ(fs::is_regular_file(file), regular);
    if (regular) {
        EXPECT_EQ(ReadWhole(file), before);
    }
}

void WriteBytes(const fs::path& file, size_t count) {
    std::ofstream(file, std::ios::binary) << std::string(count, '\x5a');
}

// 31 and 33 bytes lie on either side of the 32-byte key length, so a long file must not be cut
// down to a key.
INSTANTIATE_TEST_SUITE_P(
    Files, KeyStoreUnusableTest,
    ::testing::Values(UnusableCase{"Empty", [](const fs::path& f) { WriteBytes(f, 0); }},
                      UnusableCase{"OneByteShort", [](const fs::path& f) { WriteBytes(f, 31); }},
                      UnusableCase{"OneByteLong", [](const fs::path& f) { WriteBytes(f, 33); }},
                      UnusableCase{"Folder", [](const fs::path& f) { fs::create_directory(f); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyStoreTest, ParentThatIsAFileGivesNoKey) {
    // A regular file stands where a folder is needed, so the parent cannot be created.
    std::ofstream(_dir / "plain") << "x";
    EXPECT_EQ(KeyStore(_dir / "plain" / "key.bin").GetOrCreateKey(), std::nullopt);
    EXPECT_EQ(ReadWhole(_dir / "plain"), "x");
}

}  // namespace
}  // namespace platform
