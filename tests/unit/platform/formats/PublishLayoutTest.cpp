/*
 * Pins the names used in the published tree as literal strings, then feeds tables of good and bad
 * text to the code that reads manifest numbers and version files. Input that can't be read must
 * come back as nullopt rather than as a guessed value. The version file is also checked in both
 * directions, written and then parsed.
 */
#include "platform/formats/PublishLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/formats/VersionFile.h"

using namespace platform;

namespace {

TEST(PublishLayout, FoldersAndFileNames) {
    // The dots are dropped and the digits stay, so 1.2.3 becomes 123, and a version without dots
    // is unchanged.
    EXPECT_EQ(PublishLayout::VersionFolder("1.2.3"), "123");
    EXPECT_EQ(PublishLayout::VersionFolder("1.0.0"), "100");
    EXPECT_EQ(PublishLayout::VersionFolder("10"), "10");
    EXPECT_EQ(PublishLayout::AppVersionFolder("1.2.3"), "Tervane/Android/123");
    EXPECT_EQ(PublishLayout::PackageFolder("1.2.3", "HomePage"), "Tervane/Android/123/HomePage");
    EXPECT_EQ(PublishLayout::VersionFileName("HomePage"), "HomePage.version");
    EXPECT_EQ(PublishLayout::ManifestFileName("HomePage", "3"), "HomePage_3.manifest.json");
    EXPECT_EQ(PublishLayout::ArchiveFileName("ab"), "ab.bundle");
}

TEST(PublishLayout, ManifestNumbersAreReadOnlyFromThisPackagesManifests) {
    // Nine digits are read and ten are refused; leading zeros are allowed, so 007 gives 7.
    // HomePage_Extra_3 is refused because what follows the package's own prefix must be digits
    // alone.
    const std::pair<std::string, std::optional<long>> cases[] = {
        {"HomePage_3.manifest.json", 3},
        {"HomePage_123456789.manifest.json", 123456789},
        {"HomePage_007.manifest.json", 7},
        {"HomePage_1234567890.manifest.json", std::nullopt},
        {"HomePage_.manifest.json", std::nullopt},
        {"HomePage_x.manifest.json", std::nullopt},
        {"HomePage_-1.manifest.json", std::nullopt},
        {"HomePage_3.manifest.json.tmp", std::nullopt},
        {"HomePage.version", std::nullopt},
        {"HomePageX_3.manifest.json", std::nullopt},
        {"Home_3.manifest.json", std::nullopt},
        {"HomePage_Extra_3.manifest.json", std::nullopt},
    };
    for (const auto& [file, number] : cases)
        EXPECT_EQ(PublishLayout::ManifestNumberOf(file, "HomePage"), number) << file;
}

TEST(VersionFile, ReadsOneVersionNameAndWritesItOnALine) {
    // Blanks and line ends around the name are trimmed, but inside it they make the text invalid.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"3\n", "3"},
        {"3", "3"},
        {" \t3\r\n", "3"},
        {"v1.2-a_b\n", "v1.2-a_b"},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"3\n4\n", std::nullopt},
        {"../3", std::nullopt},
        {"a/3", std::nullopt},
        {"3 4", std::nullopt},
        {std::string("3\0", 2), std::nullopt},
        {".3", std::nullopt},
    };
    for (const auto& [text, version] : cases)
        EXPECT_EQ(VersionFile::Parse(text), version) << "\"" << text << "\"";
    EXPECT_EQ(VersionFile::Text("3"), "3\n");
    EXPECT_EQ(VersionFile::Parse(VersionFile::Text("12")), "12");
}

}  // namespace
