// One table of hostile names, and every place that takes a name from outside refuses each of them: the
// rule itself, the app (a manifest that names it, a built-in asset load), the packer (a content file of
// that name) and the content server (a request for it). Each check first shows that an honest name next
// to the hostile one does get through, so a refusal is the rule's doing and not a missing file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "Packer.h"
#include "StaticFiles.h"
#include "platform/assets/Resources.h"
#include "platform/assets/TextAsset.h"
#include "platform/formats/PackageNames.h"
#include "platform/packages/PackageManifest.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct Hostile {
    const char* what;
    std::string name;
};

const Hostile kHostile[] = {
    {"traversal", "../secret"},
    {"traversal inside", "a/../../secret"},
    {"traversal at the end", "a/.."},
    {"parent", ".."},
    {"current", "."},
    {"absolute", "/etc/passwd"},
    {"empty segment", "a//b"},
    {"trailing slash", "a/"},
    {"current segment first", "./x"},
    {"current segment inside", "a/./b"},
    {"backslash", "a\\b"},
    {"backslash traversal", "..\\secret"},
    {"line break", "a\nb"},
    {"tab", "a\tb"},
    {"escape", "a\x1b[31m"},
    {"delete", "a\x7f"},
    {"empty", ""},
    {"NUL", std::string("x\0.txt", 6)},
    {"C1 control",
     "a\xc2\x9b"
     "31m"},
    {"invalid byte", "a\xff"},
    {"lone continuation byte", "\x80x"},
    {"overlong form of /",
     "a\xc0\xaf"
     "b"},
    {"overlong form of .", "\xc0\xae\xc0\xae/secret"},
    {"surrogate", "a\xed\xa0\x80"},
    {"cut-off character", "名\xe5\xad"},
    {"past U+10FFFF", "a\xf4\x90\x80\x80"},
    {"overlong path", std::string(PackageNames::kMaxPathLength + 1, 'a')},
    {"overlong segment", std::string(PackageNames::kMaxSegmentLength + 1, 'a')},
};

std::string Printable(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out.size() > 60 ? out.substr(0, 60) + "..." : out;
}

// A JSON text; bytes that are not UTF-8 stay as they are, as a hostile server would send them.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string ManifestNaming(const std::string& scenePath, const std::string& archiveName) {
    return R"({"package":"Home","version":"1","archives":[{"name":)" + Quoted(archiveName) +
           R"(,"size":1,"sha256":")" + std::string(64, 'a') + R"(","crc32":"1"}],"scenes":{)" +
           Quoted(scenePath) + ":" + Quoted(archiveName) + "}}";
}

class HostileNamesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _dir = fs::temp_directory_path() / ("tervane-hostile-names-" + std::to_string(getpid()));
        fs::remove_all(_dir);
        // Beside the hostile names, the files that a lax check would find for them.
        for (const char* file :
             {"root/a/b.txt", "root/a/b/c.txt", "root/x.txt", "root/secret.txt", "secret.txt"})
            Write(_dir / file, "found");
    }
    void TearDown() override { fs::remove_all(_dir); }

    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Whether the packer publishes a package holding a file of that entry name; nullopt when no folder
    // listing can give that name (the file system cannot hold it, or it is not a plain relative path),
    // since the packer takes its names from listing the content folder.
    std::optional<bool> Pack(const std::string& entry) {
        const fs::path folder = _dir / "content/Home";
        fs::remove_all(_dir / "content");
        fs::remove_all(_dir / "publish");
        Write(folder / "Assets/Home.scene.json", "{}");
        const fs::path relative(entry);
        if (entry.empty() || !relative.is_relative() || *relative.begin() == ".." ||
            relative.lexically_normal().generic_string() != entry)
            return std::nullopt;
        std::error_code ec;
        fs::create_directories((folder / relative).parent_path(), ec);
        std::ofstream(folder / relative, std::ios::binary) << "x";
        bool listed = false;
        for (auto& e : fs::recursive_directory_iterator(folder))
            listed = listed || fs::relative(e.path(), folder).generic_string() == entry;
        if (!listed) return std::nullopt;
        Packer::Options o{_dir / "content", _dir / "publish", _dir / "data", "1.0.0", 0x5A, {}};
        std::ostringstream log;
        std::string error;
        return Packer(o).Run(log, &error);
    }

    fs::path _dir;
};

TEST_F(HostileNamesTest, EveryReaderRefusesEveryHostileName) {
    Resources resources(_dir / "root");
    StaticFiles server(_dir / "root");
    ASSERT_TRUE(PackageManifest::Parse(ManifestNaming("a/b", "x.bundle")));
    ASSERT_NE(resources.LoadAsset("a/b", typeid(TextAsset)), nullptr);
    ASSERT_NE(resources.LoadAsset("x", typeid(TextAsset)), nullptr);
    ASSERT_TRUE(server.Resolve("/a/b.txt"));
    ASSERT_TRUE(server.Resolve("/x.txt"));
    ASSERT_EQ(Pack("a.txt"), true);
    ASSERT_EQ(Pack("sub/a b.txt"), true);

    int packerCases = 0;
    for (const auto& h : kHostile) {
        SCOPED_TRACE(std::string(h.what) + ": \"" + Printable(h.name) + "\"");
        EXPECT_FALSE(PackageNames::IsValidAssetPath(h.name));
        EXPECT_FALSE(PackageNames::IsValidFileName(h.name));
        // The app: a manifest naming it as a scene or as an archive, and a built-in asset by that name.
        EXPECT_FALSE(PackageManifest::Parse(ManifestNaming(h.name, "x.bundle")));
        EXPECT_FALSE(PackageManifest::Parse(ManifestNaming("a/b", h.name)));
        EXPECT_EQ(resources.LoadAsset(h.name, typeid(TextAsset)), nullptr);
        if (!h.name.empty()) {
            EXPECT_TRUE(resources.LoadAllAssets(h.name, typeid(TextAsset)).empty());
        }
        // The server: the decoded request path, and the same with a ".txt" that a lax check would serve.
        EXPECT_FALSE(server.Resolve("/" + h.name));
        EXPECT_FALSE(server.Resolve("/" + h.name + ".txt"));
        // The packer: a content file of that name, where a folder can hold one.
        if (auto packed = Pack(h.name)) {
            EXPECT_FALSE(*packed);
            ++packerCases;
        }
    }
    EXPECT_GE(packerCases, 6) << "the names a folder can hold are tried on the packer";
}

}  // namespace
