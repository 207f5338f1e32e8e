// The content packer: deterministic publishing, new versions only on change, name rules.
#include "Packer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string Read(const fs::path& path) {
    // A file that can't be opened reads as an empty string, with no failure reported here.
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary, so the file is flushed and closed before this returns and a
    // following Pack sees all its bytes.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file under a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Keys are paths relative to the root with forward slashes, so comparing two maps compares
    // names and contents at once. Empty folders leave no trace in it.
    std::map<std::string, std::string> out;
    for (auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out[fs::relative(e.path(), root).generic_string()] = Read(e.path());
    return out;
}

// Gives each test a fresh content tree with two packages, HomePage and PlaneWars, and keeps the
// publish and data output beside it under _dir. One package can then be changed while the other
// serves as the control.
class PackerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests that run in parallel out of each other's
        // folders; what an earlier run left under the same name is cleared next.
        _dir = fs::temp_directory_path() /
               ("tervane-packer-" + std::to_string(::getpid()) + "-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(_dir);
        Write(_dir / "content/HomePage/Assets/HotUpdateResources/Tervane/HomePage.scene.json",
              "{\"objects\":[]}");
        Write(_dir / "content/HomePage/Assets/HotUpdateResources/Tervane/Pictures/a.png", "png bytes");
        Write(_dir / "content/PlaneWars/Assets/HotUpdateResources/TrainGames/PlaneWars.scene.json", "{}");
    }
    void TearDown() override { fs::remove_all(_dir); }

    bool Pack(std::vector<std::string> builtin = {}, std::string* error = nullptr) {
        // The fields are filled by position, so their order must follow Packer::Options. 0x5A is
        // the byte the manifest test uses to undo the XOR on the stored archive.
        Packer::Options o{_dir / "content",  _dir / "publish", _dir / "data", "1.0.0", 0x5A,
                          std::move(builtin)};
        std::ostringstream log;
        std::string ignored;
        // Each call builds a new Packer, so whatever a second run knows of the first it has to
        // find on disk.
        return Packer(o).Run(log, error ? error : &ignored);
    }
    fs::path Folder(const std::string& package) { return _dir / "publish/Tervane/Android/100" / package; }

    fs::path _dir;
};

// The version must stay at 1 and no second manifest may appear, as the content did not change
// between the runs.
TEST_F(PackerTest, PackingTwiceChangesNothing) {
    ASSERT_TRUE(Pack());
    auto first = Snapshot(_dir / "publish");
    auto firstData = Snapshot(_dir / "data");
    ASSERT_TRUE(Pack());
    EXPECT_EQ(Snapshot(_dir / "publish"), first);
    EXPECT_EQ(Snapshot(_dir / "data"), firstData);
    EXPECT_EQ(Read(Folder("HomePage") / "HomePage.version"), "1\n");
    EXPECT_FALSE(fs::exists(Folder("HomePage") / "HomePage_2.manifest.json"));
    auto list = nlohmann::json::parse(Read(_dir / "data/Resources/Configs/BuildinFileManifest.json"));
    EXPECT_EQ(list["type"], "BuildinFileManifest");
    // No package was named as built in, yet the list file is still written, with an empty array.
    EXPECT_TRUE(list["BuildinFiles"].empty());
}

TEST_F(PackerTest, ManifestDescribesTheStoredArchive) {
    ASSERT_TRUE(Pack());
    auto manifest = nlohmann::json::parse(Read(Folder("HomePage") / "HomePage_1.manifest.json"));
    EXPECT_EQ(manifest["package"], "HomePage");
    EXPECT_EQ(manifest["version"], "1");
    ASSERT_EQ(manifest["archives"].size(), 1u);
    auto& archive = manifest["archives"][0];
    std::string name = archive["name"];
    EXPECT_EQ(name, archive["sha256"].get<std::string>() + ".bundle");
    std::string stored = Read(Folder("HomePage") / name);
    // The size is that of the stored bytes, while the CRC further down is taken over the plain
    // zip.
    EXPECT_EQ(archive["size"], stored.size());
    std::string zip = stored;
    // XOR with the same byte restores the original: a stored 0x0A becomes 0x50, the "P" of the zip
    // signature.
    for (char& c : zip)
        c = static_cast<char>(c ^ 0x5A);
    EXPECT_EQ(zip.substr(0, 4), std::string("PK\x03\x04", 4));
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(zip.data()), zip.size());
    // The manifest holds the checksum as decimal text, not as a JSON number.
    EXPECT_EQ(archive["crc32"], std::to_string(crc));
    EXPECT_EQ(manifest["scenes"]["Assets/HotUpdateResources/Tervane/HomePage.scene.json"], name);
    EXPECT_EQ(manifest["assets"]["Assets/HotUpdateResources/Tervane/Pictures/a.png"], name);
}

TEST_F(PackerTest, ChangedFileGivesNewVersionAndKeepsOldFiles) {
    ASSERT_TRUE(Pack());
    auto before = Snapshot(_dir / "publish");
    auto planeWars = Snapshot(Folder("PlaneWars"));
    Write(_dir / "content/HomePage/Assets/HotUpdateResources/Tervane/Pictures/a.png", "other bytes");
    ASSERT_TRUE(Pack());
    auto after = Snapshot(_dir / "publish");
    // Walks only the earlier files, so the second run may add some but may not remove or alter
    // any.
    for (auto& [path, bytes] : before) {
        // HomePage's version file is the one file that has to change, from 1 to 2;
        // PlaneWars.version is still compared.
        if (path.ends_with("HomePage.version")) continue;
        ASSERT_TRUE(after.count(path)) << path;
        EXPECT_EQ(after[path], bytes) << path;
    }
    EXPECT_EQ(Read(Folder("HomePage") / "HomePage.version"), "2\n");
    auto v1 = nlohmann::json::parse(Read(Folder("HomePage") / "HomePage_1.manifest.json"));
    auto v2 = nlohmann::json::parse(Read(Folder("HomePage") / "HomePage_2.manifest.json"));
    // Archive names are built from their sha256, so changed content gets a new name and the old
    // archive can stay beside it.
    EXPECT_NE(v1["archives"][0]["name"], v2["archives"][0]["name"]);
    EXPECT_TRUE(fs::exists(Folder("HomePage") / v2["archives"][0]["name"].get<std::string>()));
    EXPECT_EQ(Snapshot(Folder("PlaneWars")), planeWars);
}

TEST_F(PackerTest, BuiltinPackagesAreCopiedAndListed) {
    ASSERT_TRUE(Pack({"PlaneWars"}));
    auto list = nlohmann::json::parse(Read(_dir / "data/Resources/Configs/BuildinFileManifest.json"));
    ASSERT_EQ(list["BuildinFiles"].size(), 1u);
    auto& element = list["BuildinFiles"][0];
    EXPECT_EQ(element["PackageName"], "PlaneWars");
    auto manifest = nlohmann::json::parse(Read(Folder("PlaneWars") / "PlaneWars_1.manifest.json"));
    EXPECT_EQ(element["FileName"], manifest["archives"][0]["name"]);
    EXPECT_EQ(element["FileCRC32"], manifest["archives"][0]["crc32"]);
    // The copy in the data folder has the same bytes as the published archive, so it is still in
    // its XORed form.
    EXPECT_EQ(Read(_dir / "data/Packages/PlaneWars" / element["FileName"].get<std::string>()),
              Read(Folder("PlaneWars") / element["FileName"].get<std::string>()));
}

TEST_F(PackerTest, BadInputIsRefused) {
    struct Case {
        std::string file;
        std::vector<std::string> builtin;
    };
    // The first four rows break a name rule: a space in the package name, a leading dot, a control
    // character and a backslash. The last writes no file and asks for a built-in package that has
    // no content.
    const Case cases[] = {
        {"bad package/x.txt", {}}, {".hidden/x.txt", {}}, {"Good/a\x01.txt", {}},
        {"Good/a\\b.txt", {}},     {"", {"Missing"}},
    };
    for (auto& c : cases) {
        fs::remove_all(_dir / "publish");
        fs::remove_all(_dir / "content/Good");
        if (!c.file.empty()) Write(_dir / "content" / c.file, "x");
        std::string error;
        EXPECT_FALSE(Pack(c.builtin, &error)) << c.file;
        EXPECT_FALSE(error.empty()) << c.file;
        // The first path component is the package folder, such as "bad package" for "bad
        // package/x.txt". It is removed whole so that the next case fails for its own reason.
        if (!c.file.empty()) fs::remove_all(_dir / "content" / fs::path(c.file).begin()->string());
    }
}

}  // namespace
