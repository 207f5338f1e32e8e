// The packer's published tree read back by the app's own readers: the layout it is found at, the version
// file, the manifest, and the archives opened by the app's archive service with the manifest's CRC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "Packer.h"
#include "packages/BuildinFileManifest.h"
#include "packages/BundleStream.h"
#include "packages/FileStreamDecryption.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/Resources.h"
#include "platform/formats/ManifestRecord.h"
#include "platform/formats/PublishLayout.h"
#include "platform/formats/VersionFile.h"
#include "platform/packages/ContentHash.h"
#include "platform/packages/PackageManifest.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// An unreadable file gives an empty string here, which then fails in the parsers or comparisons
// that use it.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(PublishRoundTrip, TheAppReadsWhatThePackerPublishes) {
    const fs::path dir =
        fs::temp_directory_path() / ("tervane-publish-round-trip-" + std::to_string(getpid()));
    // A failed ASSERT returns before the remove_all at the end, so a tree can outlive its run. A
    // later process with the same id must not mix it with its own.
    fs::remove_all(dir);
    const std::map<std::string, std::map<std::string, std::string>> content = {
        {"HomePage",
         {{"Assets/HotUpdateResources/Tervane/HomePage.scene.json", "{\"objects\":[]}"},
          {"Assets/HotUpdateResources/Tervane/Pictures/图片.png", "png bytes"},
          {"Assets/HotUpdateResources/Tervane/Texts/a b.txt", "text"}}},
        {"PlaneWars", {{"Assets/HotUpdateResources/TrainGames/PlaneWars.scene.json", "{}"}}},
    };
    // The first folder level is the package name and the path below it is the entry name, which
    // the checks further down look up unchanged, blanks and Chinese characters included.
    for (const auto& [package, files] : content)
        for (const auto& [entry, bytes] : files)
            Write(dir / "content" / package / entry, bytes);
    Packer::Options options{dir / "content", dir / "publish",   dir / "data",
                            "1.2.3",         BundleStream::KEY, {"PlaneWars"}};
    std::ostringstream log;
    std::string error;
    ASSERT_TRUE(Packer(options).Run(log, &error)) << error;
    // The list of built-in archives, read as the app reads its config assets.
    Resources resources(dir / "data" / "Resources");
    // The cast gives null both for a missing asset and for one of another type, so the assertion
    // covers the two cases.
    auto builtin = std::dynamic_pointer_cast<BuildinFileManifest>(
        resources.LoadAsset("Configs/BuildinFileManifest", typeid(BuildinFileManifest)));
    ASSERT_TRUE(builtin);
    // Two packages are published, but only PlaneWars is named in the options, and it has a single
    // archive.
    ASSERT_EQ(builtin->BuildinFiles.size(), 1u);

    for (const auto& [package, files] : content) {
        SCOPED_TRACE(package);
        const fs::path folder = dir / "publish" / PublishLayout::PackageFolder("1.2.3", package);
        auto version = VersionFile::Parse(Read(folder / PublishLayout::VersionFileName(package)));
        ASSERT_EQ(version, "1");
        // The manifest's file name is built from the version just read, so the version file has to
        // lead to a manifest that exists.
        const std::string text = Read(folder / PublishLayout::ManifestFileName(package, *version));
        auto manifest = PackageManifest::Parse(text, &error);
        ASSERT_TRUE(manifest) << error;
        EXPECT_EQ(manifest->package(), package);
        EXPECT_EQ(manifest->version(), *version);
        // Reading and writing again gives the published bytes: the record holds everything the text says.
        EXPECT_EQ(ManifestRecord::Text(*ManifestRecord::Parse(text)), text);

        ASSERT_EQ(manifest->archives().size(), 1u);
        const PackageArchive& archive = manifest->archives()[0];
        EXPECT_EQ(archive.name, PublishLayout::ArchiveFileName(archive.sha256));
        // This check covers the stored bytes, size and SHA-256; the CRC is handed to the archive
        // service in the next step. An empty string means that no difference was found.
        EXPECT_EQ(ContentHash::CheckFile(folder / archive.name, archive.size, archive.sha256), "");
        auto bundle =
            FileStreamDecryption().LoadAssetBundle({archive.name, folder / archive.name, archive.crc32Value});
        ASSERT_TRUE(bundle) << "the app's archive service refuses the stored archive";
        for (const auto& [entry, bytes] : files) {
            // Scenes and other assets are looked up through separate calls, so the suffix decides
            // which one must know the entry.
            const bool isScene = entry.ends_with(".scene.json");
            const PackageArchive* holder =
                isScene ? manifest->ArchiveOfScene(entry) : manifest->ArchiveOfAsset(entry);
            ASSERT_NE(holder, nullptr) << entry;
            EXPECT_EQ(holder->name, archive.name) << entry;
            EXPECT_EQ(bundle->ReadText(entry), bytes) << entry;
        }
        // The bundle was opened on a file in this tree, so it is unloaded before the tree is
        // deleted.
        bundle->Unload(true);
    }
    fs::remove_all(dir);
}

}  // namespace
