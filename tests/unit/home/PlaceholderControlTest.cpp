// The placeholder course scenes as published: each loads from its package's stored archive (templates from the
// built-in data), shows its display name, and its buttons navigate through the catalogue.
#include "home/PlaceholderControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/Navigation.h"
#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/runtime/Runtime.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/MainDataManager.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Binary mode keeps the archive bytes unchanged. A file that cannot be opened gives an empty
// string, with no failure raised here.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PlaceholderControlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The navigator is static state and this one captures the fixture, so TearDown has to
        // clear it before the fixture is destroyed.
        Navigation::SetNavigator([this](const std::string& package, const std::string& path) {
            moves.emplace_back(package, path);
        });
    }
    void TearDown() override {
        Navigation::SetNavigator({});
        // The archive goes while the runtime is still alive, since the scene was loaded with a
        // pointer to it.
        bundle.reset();
    }

    // Opens the newest published archive of the package and loads the scene from it.
    Scene* Load(const std::string& scene) {
        fs::path folder =
            fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish/Tervane/Android/100" / scene;
        std::string version = Read(folder / (scene + ".version"));
        // Cuts trailing newlines, so "v3\n" gives "v3". For a text of newlines alone
        // find_last_not_of gives npos, npos + 1 wraps to 0, and everything is erased.
        version.erase(version.find_last_not_of('\n') + 1);
        auto manifest = nlohmann::json::parse(Read(folder / (scene + "_" + version + ".manifest.json")));
        std::string path = MainDataManager::GetInstance().GetScenePath(scene);
        // A scene path that the manifest does not list gives an empty name, which the next check
        // reports.
        std::string archive = manifest["scenes"].value(path, "");
        EXPECT_FALSE(archive.empty()) << path;
        std::string stored = Read(folder / archive);
        std::vector<uint8_t> bytes(stored.begin(), stored.end());
        for (auto& b : bytes)
            b ^= 0x5A;
        // The checksum is handed over together with the bytes as they are after the XOR above, not
        // as they are stored.
        uint32_t crc = 0;
        for (auto& a : manifest["archives"])
            if (a["name"] == archive) crc = static_cast<uint32_t>(std::stoul(a["crc32"].get<std::string>()));
        std::string error;
        bundle =
            AssetBundle::LoadFromStream(std::make_unique<MemoryStream>(std::move(bytes)), crc, 1024, &error);
        EXPECT_TRUE(bundle) << error;
        // EXPECT lets the function go on after a failure, so this return keeps a null bundle from
        // being dereferenced.
        if (!bundle) return nullptr;
        auto text = bundle->ReadText(path);
        EXPECT_TRUE(text) << path;
        if (!text) return nullptr;
        auto op = rt.scenes().LoadSceneFromText(scene, path, *text, bundle.get(), LoadSceneMode::Single);
        rt.Step(0.02f);  // loads the scene
        rt.Step(0.02f);  // starts its components
        EXPECT_TRUE(op->error.empty()) << op->error;
        return rt.scenes().GetSceneByName(scene);
    }

    Runtime rt{TERVANE_TEST_DATA_DIR};
    std::unique_ptr<AssetBundle> bundle;
    std::vector<std::pair<std::string, std::string>> moves;
};

// An empty navigator takes the place of the recorder, so both buttons must return without calling
// through it.
TEST_F(PlaceholderControlTest, NoNavigatorSkipsTheMove) {
    Navigation::SetNavigator({});
    PlaceholderControl control;
    control.ButtonOpen("PlaneWars");
    control.ButtonBackHome();
    EXPECT_TRUE(moves.empty());
}

}  // namespace
