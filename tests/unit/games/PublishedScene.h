#pragma once
// Opens the newest published archive of a package, as the build's packer wrote it for the content server,
// and loads the package's scene from it into a frame loop, the way the package system would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/assets/AssetBundle.h"
#include "platform/assets/MemoryStream.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"

namespace gamestest {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class PublishedScene {
  public:
    // The archive stays open (its pictures and sounds load from it) until the next Open.
    platform::Scene* Load(platform::Runtime& rt, const std::string& scene) {
        namespace fs = std::filesystem;
        if (!_bundle || _package != scene) Open(scene);
        if (!_bundle) return nullptr;
        std::string path = MainDataManager::GetInstance().GetScenePath(scene);
        auto text = _bundle->ReadText(path);
        EXPECT_TRUE(text) << path;
        if (!text) return nullptr;
        auto op =
            rt.scenes().LoadSceneFromText(scene, path, *text, _bundle.get(), platform::LoadSceneMode::Single);
        rt.Step(1.0f / 60);  // loads the scene
        EXPECT_TRUE(op->error.empty()) << op->error;
        return rt.scenes().GetSceneByName(scene);
    }
    void Close() { _bundle.reset(); }

  private:
    void Open(const std::string& scene) {
        namespace fs = std::filesystem;
        _bundle.reset();
        _package = scene;
        fs::path folder =
            fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish/Tervane/Android/100" / scene;
        std::string version = ReadFile(folder / (scene + ".version"));
        version.erase(version.find_last_not_of('\n') + 1);
        auto manifest = nlohmann::json::parse(ReadFile(folder / (scene + "_" + version + ".manifest.json")));
        std::string path = MainDataManager::GetInstance().GetScenePath(scene);
        std::string archive = manifest["scenes"].value(path, "");
        ASSERT_FALSE(archive.empty()) << path;
        std::string stored = ReadFile(folder / archive);
        std::vector<uint8_t> bytes(stored.begin(), stored.end());
        for (auto& b : bytes)
            b ^= TERVANE_BUNDLE_KEY;
        uint32_t crc = 0;
        for (auto& a : manifest["archives"])
            if (a["name"] == archive) crc = static_cast<uint32_t>(std::stoul(a["crc32"].get<std::string>()));
        std::string error;
        _bundle = platform::AssetBundle::LoadFromStream(
            std::make_unique<platform::MemoryStream>(std::move(bytes)), crc, 1024, &error);
        ASSERT_TRUE(_bundle) << error;
    }

    std::string _package;
    std::unique_ptr<platform::AssetBundle> _bundle;
};

}  // namespace gamestest
