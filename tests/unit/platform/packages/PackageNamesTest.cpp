/*
 * Runs one table of names through both checks of PackageNames. Each row holds two answers because
 * the rules differ: a slash, a leading dot, a space or too great a length rules out a file name
 * but not an asset path.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/packages/PackageNames.h"

using namespace platform;

namespace {

struct NameCase {
    std::string name;
    bool fileName;
    bool assetPath;
};

TEST(PackageNames, FileNamesAndAssetPathsAreChecked) {
    const std::string longName(PackageNames::kMaxNameLength, 'a');
    // The longest allowed name passes as a file name and one more 'a' fails. The NUL row gives its
    // length, 3, since the string would otherwise end at "a".
    const NameCase cases[] = {
        {"HomePage", true, true},
        {"0a1b.bundle", true, true},
        {"Login_Register-2.manifest.json", true, true},
        {longName, true, true},
        {longName + "a", false, true},
        {"", false, false},
        {".hidden", false, true},
        {"..", false, false},
        {"a..b", false, false},
        {"../etc/passwd", false, false},
        {"/etc/passwd", false, false},
        {"a/b.scene.json", false, true},
        {"Assets/HotUpdateResources/Tervane/LoginRegister.scene.json", false, true},
        {"a\\b", false, false},
        {std::string("a\0b", 3), false, false},
        {"a b", false, true},
        {"名字", false, true},
        {"a:b", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PackageNames::IsValidFileName(c.name), c.fileName) << "file name \"" << c.name << "\"";
        EXPECT_EQ(PackageNames::IsValidAssetPath(c.name), c.assetPath) << "asset path \"" << c.name << "\"";
    }
}

}  // namespace
