/*
 * Pastes manifest JSON together as text and checks what PackageManifest::Parse accepts, what can
 * be read from the result, and what it turns down. Manifest and Archive insert their arguments
 * raw, so a test can spoil one value and keep the rest of the text. The accepting tests look
 * archives up by scene and asset path. The rejecting test walks a table in which each row must
 * yield no manifest and a non-empty error text.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/packages/PackageManifest.h"

using namespace platform;

namespace {

// Sixty-four lower-case hex digits, the length of a SHA-256 written in hex. The rejecting table
// swaps in 'g', 'A' and a three-character text to leave that form.
const std::string kHash(64, 'a');

// `archive` is the inside of the list, so it may hold several objects joined by commas, and `maps`
// is one or more whole members. Nothing is escaped here; the caller passes valid JSON or breaks it
// on purpose.
std::string Manifest(const std::string& archive, const std::string& maps) {
    return R"({"package":"Home","version":"3","archives":[)" + archive + "]," + maps + "}";
}

// Name and hash get their quotes here, size and crc do not, so the caller picks their JSON type:
// 10 arrives as a number, "10" with its own quotes as a text.
std::string Archive(const std::string& name, const std::string& size, const std::string& sha,
                    const std::string& crc) {
    return R"({"name":")" + name + R"(","size":)" + size + R"(,"sha256":")" + sha + R"(","crc32":)" + crc +
           "}";
}

// Built from kHash during static initialisation, which runs in order of definition within one
// source file, so kHash has to stay above it.
const std::string kGoodArchive = Archive("x.bundle", "10", kHash, "\"123\"");
const std::string kGoodMaps =
    R"("scenes":{"Assets/A.scene.json":"x.bundle"},"assets":{"Assets/p.png":"x.bundle"})";

TEST(PackageManifest, ParsesAValidManifest) {
    std::string error;
    auto m = PackageManifest::Parse(Manifest(kGoodArchive, kGoodMaps), &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->package(), "Home");
    EXPECT_EQ(m->version(), "3");
    ASSERT_EQ(m->archives().size(), 1u);
    EXPECT_EQ(m->archives()[0].size, 10);
    // The crc stands in the JSON as the text "123" and comes out as a number.
    EXPECT_EQ(m->archives()[0].crc32Value, 123u);
    // An ASSERT, because the next check dereferences the pointer.
    ASSERT_NE(m->ArchiveOfScene("Assets/A.scene.json"), nullptr);
    EXPECT_EQ(m->ArchiveOfScene("Assets/A.scene.json")->name, "x.bundle");
    EXPECT_EQ(m->ArchiveOfAsset("Assets/p.png")->name, "x.bundle");
    // A path the manifest does not list gives a null pointer.
    EXPECT_EQ(m->ArchiveOfScene("Assets/B.scene.json"), nullptr);
}

// The extra keys sit at two levels, "packedBy" inside an archive and "comment" beside the maps.
// Without an "assets" member every asset lookup finds nothing, while scenes still resolve.
TEST(PackageManifest, AssetsMayBeLeftOutAndUnknownKeysAreIgnored) {
    auto m = PackageManifest::Parse(
        Manifest(R"({"name":"x.bundle","size":10,"sha256":")" + kHash + R"(","crc32":"1","packedBy":"2"})",
                 R"("scenes":{"Assets/A.scene.json":"x.bundle"},"comment":"later packers may add keys")"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->ArchiveOfAsset("Assets/p.png"), nullptr);
    EXPECT_NE(m->ArchiveOfScene("Assets/A.scene.json"), nullptr);
}

struct BadCase {
    const char* what;
    std::string text;
};

TEST(PackageManifest, RejectsBadManifests) {
    const BadCase cases[] = {
        {"not JSON", "{\"package\":"},
        {"not an object", "[1,2]"},
        {"no package", R"({"version":"3","archives":[],"scenes":{}})"},
        {"no version", R"({"package":"Home","archives":[],"scenes":{}})"},
        {"no archives", R"({"package":"Home","version":"3","scenes":{}})"},
        {"no scenes", R"({"package":"Home","version":"3","archives":[]})"},
        {"package with a slash", R"({"package":"../Home","version":"3","archives":[],"scenes":{}})"},
        {"version with a slash", R"({"package":"Home","version":"a/3","archives":[],"scenes":{}})"},
        {"archive without size",
         Manifest(R"({"name":"x.bundle","sha256":")" + kHash + R"(","crc32":"1"})", kGoodMaps)},
        {"size as text", Manifest(Archive("x.bundle", "\"10\"", kHash, "\"1\""), kGoodMaps)},
        {"negative size", Manifest(Archive("x.bundle", "-1", kHash, "\"1\""), kGoodMaps)},
        {"size past 64 bits",
         Manifest(Archive("x.bundle", "18446744073709551615", kHash, "\"1\""), kGoodMaps)},
        {"fractional size", Manifest(Archive("x.bundle", "10.5", kHash, "\"1\""), kGoodMaps)},
        {"archives not a list", R"({"package":"Home","version":"3","archives":{},"scenes":{}})"},
        {"archive not an object", R"({"package":"Home","version":"3","archives":[1],"scenes":{}})"},
        {"scene archive not a text", Manifest(kGoodArchive, R"("scenes":{"Assets/A.scene.json":1})")},
        {"assets not an object", Manifest(kGoodArchive, R"("scenes":{},"assets":[])")},
        {"scene path a//b", Manifest(kGoodArchive, R"("scenes":{"Assets//A.scene.json":"x.bundle"})")},
        {"short hash", Manifest(Archive("x.bundle", "10", "abc", "\"1\""), kGoodMaps)},
        {"hash not hex", Manifest(Archive("x.bundle", "10", std::string(64, 'g'), "\"1\""), kGoodMaps)},
        {"upper-case hash", Manifest(Archive("x.bundle", "10", std::string(64, 'A'), "\"1\""), kGoodMaps)},
        {"crc as number", Manifest(Archive("x.bundle", "10", kHash, "1"), kGoodMaps)},
        {"crc not decimal", Manifest(Archive("x.bundle", "10", kHash, "\"0x1\""), kGoodMaps)},
        {"crc too large", Manifest(Archive("x.bundle", "10", kHash, "\"4294967296\""), kGoodMaps)},
        {"archive name escapes", Manifest(Archive("../x.bundle", "10", kHash, "\"1\""), kGoodMaps)},
        {"archive name absolute", Manifest(Archive("/x.bundle", "10", kHash, "\"1\""), kGoodMaps)},
        {"archive name hidden", Manifest(Archive(".x", "10", kHash, "\"1\""), kGoodMaps)},
        {"archive name empty", Manifest(Archive("", "10", kHash, "\"1\""), kGoodMaps)},
        {"duplicate archive", Manifest(kGoodArchive + "," + kGoodArchive, kGoodMaps)},
        {"scene path with ..", Manifest(kGoodArchive, R"("scenes":{"Assets/../A.scene.json":"x.bundle"})")},
        {"scene path absolute", Manifest(kGoodArchive, R"("scenes":{"/A.scene.json":"x.bundle"})")},
        {"scene path backslash", Manifest(kGoodArchive, R"("scenes":{"Assets\\A.scene.json":"x.bundle"})")},
        {"scene path NUL", Manifest(kGoodArchive, R"("scenes":{"Assets/A\u0000.json":"x.bundle"})")},
        {"scene in unknown archive",
         Manifest(kGoodArchive, R"("scenes":{"Assets/A.scene.json":"y.bundle"})")},
        {"asset in unknown archive",
         Manifest(kGoodArchive, R"("scenes":{},"assets":{"Assets/p.png":"y.bundle"})")},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so the text of an earlier failure cannot satisfy the check.
        std::string error;
        EXPECT_FALSE(PackageManifest::Parse(c.text, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

}  // namespace
