/*
 * Loads assets through a real Runtime, once from a Resources folder written to a temporary
 * directory and once from a zip bundle held in memory. The fixture writes the files first and each
 * test then creates its own Runtime on that directory. The tests cover lookup by name and type,
 * the identity of cached objects, rejected paths, and what unloading does to objects that are
 * still held. Palette is the custom asset type, tied to its JSON by the registration at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/assets/ScriptableObject.h"
#include "platform/assets/TemplateAsset.h"
#include "platform/assets/TextAsset.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

// Reflect() names the JSON fields this type accepts; a key outside the list makes the load fail.
struct Palette : ScriptableObject {
    std::vector<std::string> names;
    int size = 0;
    template <class V>
    void Reflect(V& v) {
        v("names", names);
        v("size", size);
    }
};

namespace fs = std::filesystem;

class AssetLoadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir / "Resources" / "Configs");
        fs::create_directories(dir / "Resources" / "Texts" / "Sub");
        Write("Resources/Configs/Palette.json",
              R"({"type":"AssetTestPalette","names":["红","蓝"],"size":2})");
        // The misspelled "nmes" is deliberate: it is the unknown field that must be rejected.
        Write("Resources/Configs/Broken.json", R"({"type":"AssetTestPalette","nmes":[]})");
        Write("Resources/Texts/a.txt", "A");
        Write("Resources/Texts/Sub/b.txt", "B");
        // Only the first four bytes of a PNG signature, so a successful Texture2D load does not
        // show that an image can be decoded.
        Write("Resources/Texts/picture.png", "\x89PNG");
    }
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& rel, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk when
        // this returns. The folder must already exist.
        std::ofstream(dir / rel, std::ios::binary) << text;
    }

    fs::path dir = fs::temp_directory_path() / ("tervane-assets-" + std::to_string(::getpid()));
    // Created by each test rather than in SetUp(), after the asset files have been written.
    std::unique_ptr<Runtime> rt;
};

TEST_F(AssetLoadingTest, BuiltInAssetsLoadByNameAndTypeAndAreCached) {
    rt = std::make_unique<Runtime>(dir);
    auto palette = Resources::Load<Palette>("Configs/Palette");
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->names, (std::vector<std::string>{"红", "蓝"}));
    // Compares pointers: the second load must return the same object, not an equal copy.
    EXPECT_EQ(Resources::Load<Palette>("Configs/Palette"), palette);
    EXPECT_EQ(Resources::Load<Palette>("Configs/Broken"), nullptr) << "unknown field is a content error";
    EXPECT_EQ(Resources::Load<TemplateAsset>("Configs/Palette"), nullptr);
    EXPECT_EQ(Resources::Load<TextAsset>("Texts/a")->text(), "A");
    EXPECT_NE(Resources::Load<Texture2D>("Texts/picture"), nullptr);
    EXPECT_EQ(Resources::Load<Texture2D>("Texts/a"), nullptr);
    // Paths that climb out with "..", or are absolute, must give null even where the target file
    // exists.
    for (auto* bad : {"../Resources/Texts/a", "/etc/passwd", "Texts/../../x", ""})
        EXPECT_EQ(Resources::Load<TextAsset>(bad), nullptr) << bad;
    auto texts = Resources::LoadAll<TextAsset>("Texts");
    // The search goes into subfolders and takes in picture.png too, hence three. The names are
    // paths below Resources without the extension, and the subfolder's file comes first.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0]->name(), "Texts/Sub/b");

    size_t before = rt->resources().LoadedCount();
    // Dropping these references leaves the text assets unused, while `palette` still holds its
    // asset through the unload.
    texts.clear();
    EXPECT_GT(Resources::UnloadUnusedAssets(), 0u);
    EXPECT_EQ(rt->resources().LoadedCount(), 1u) << "only the palette is still held";
    EXPECT_LT(rt->resources().LoadedCount(), before);
}

// Goes through a temporary file and returns its bytes. libzip reads the entry data only in
// zip_close(), so `entries` must stay alive until then.
std::vector<uint8_t> MakeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::path file = fs::temp_directory_path() / ("tervane-bundle-" + std::to_string(::getpid()) + ".zip");
    int err = 0;
    zip_t* z = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    for (auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(z);
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    fs::remove(file);
    return bytes;
}

TEST_F(AssetLoadingTest, BundlesLoadNamedAssetsAndUnloadWithThem) {
    rt = std::make_unique<Runtime>(dir);
    auto bytes = MakeZip({{"Assets/a/b/c.png", "png-bytes"},
                          {"Assets/d.txt", "hello"},
                          {"Assets/card.json", R"({"root":{"name":"Card"}})"}});
    std::string error;
    auto bundle = AssetBundle::LoadFromStream(std::make_unique<MemoryStream>(bytes), 0, 1024, &error);
    ASSERT_NE(bundle, nullptr) << error;
    EXPECT_EQ(bundle->GetAllAssetNames(),
              (std::vector<std::string>{"Assets/a/b/c.png", "Assets/d.txt", "Assets/card.json"}));
    // The same asset can be asked for by full path, by path without extension, by file name, or by
    // bare name; the lines below try each form.
    auto text = bundle->LoadAsset<TextAsset>("Assets/d.txt");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "hello");
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("d"), text) << "by bare name, cached";
    EXPECT_NE(bundle->LoadAsset<Texture2D>("c.png"), nullptr);
    auto card = bundle->LoadAsset<TemplateAsset>("Assets/card");
    ASSERT_NE(card, nullptr);
    EXPECT_NE(Instantiate(*card), nullptr);
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("missing"), nullptr);

    // `text` is still held here, so the object survives, but its content is emptied.
    bundle->Unload(true);
    EXPECT_FALSE(bundle->IsLoaded());
    EXPECT_TRUE(text->text().empty()) << "objects loaded from it are unloaded with it";
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
}

}  // namespace

// The registered name must match the "type" value in the JSON files above.
TERVANE_CONFIG_ASSET_NAMED(Palette, AssetTestPalette);
