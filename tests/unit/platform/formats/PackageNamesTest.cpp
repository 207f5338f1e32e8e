/*
 * Runs one table of names through the two name rules, the strict one for file names and the wider
 * one for asset paths, and compares both verdicts with the table. Each name that passes as a file
 * name also passes as an asset path.
 */
#include "platform/formats/PackageNames.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform;

namespace {

struct NameCase {
    std::string name;
    bool fileName;
    bool assetPath;
};

// What each rule accepts; HostileNamesTest holds the names that everything refuses.
TEST(PackageNames, FileNamesAndAssetPathsAreChecked) {
    const std::string longName(PackageNames::kMaxNameLength, 'a');
    const std::string longSegment(PackageNames::kMaxSegmentLength, 'a');
    std::string longPath = longSegment;
    // The + 1 counts the joining slash, so another whole segment is added only while the result
    // still fits in kMaxPathLength.
    while (longPath.size() + 1 + longSegment.size() <= PackageNames::kMaxPathLength)
        longPath += "/" + longSegment;
    // longName sits exactly on the file name limit and passes; one more letter fails there but
    // still passes as an asset path.
    const NameCase cases[] = {
        {"HomePage", true, true},
        {"0a1b.bundle", true, true},
        {"Login_Register-2.manifest.json", true, true},
        {"a.b_c-1", true, true},
        {longName, true, true},
        {longName + "a", false, true},
        {longSegment, false, true},
        {longPath, false, true},
        {".hidden", false, true},
        {"a/.hidden", false, true},
        {"a..b", false, false},
        {"a/b.scene.json", false, true},
        {"Assets/HotUpdateResources/Tervane/LoginRegister.scene.json", false, true},
        {"a b", false, true},
        {"名字", false, true},
        {"图片/名字.png", false, true},
        {"a:b", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageNames::IsValidFileName(c.name), c.fileName) << "file name \"" << c.name << "\"";
        EXPECT_EQ(PackageNames::IsValidAssetPath(c.name), c.assetPath) << "asset path \"" << c.name << "\"";
    }
}

}  // namespace
