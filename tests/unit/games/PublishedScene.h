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

#include "PublishedArchive.h"
#include "platform/runtime/Runtime.h"
#include "scenes/MainDataManager.h"

namespace gamestest {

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
        std::string path = MainDataManager::GetInstance().GetScenePath(scene);
        std::string error;
        _bundle = ::test::OpenPublishedArchive(fs::path(TERVANE_TEST_DATA_DIR).parent_path() / "publish",
                                               scene, &path, &error);
        ASSERT_TRUE(_bundle) << error;
    }

    std::string _package;
    std::unique_ptr<platform::AssetBundle> _bundle;
};

}  // namespace gamestest
