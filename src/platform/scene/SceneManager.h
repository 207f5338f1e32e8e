#pragma once
// The loaded scenes: the active one, the others loaded beside it, and the scene of objects that survive
// scene loads. Loads by name or build index from the built-in scene list, or from a scene file handed in
// by the package system; at once or in the background with activation control.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Asset.h"
#include "platform/object/GameObject.h"
#include "platform/object/Scene.h"

namespace platform {

enum class LoadSceneMode { Single, Additive };

// A load in progress. It finishes in the frame loop's scene-load step; while allowSceneActivation is
// false it stops at progress 0.9.
class AsyncOperation {
  public:
    bool isDone = false;
    float progress = 0;
    bool allowSceneActivation = true;
    std::string error;  // set when the load failed
    std::function<void()> completed;
};

struct BuildScene {
    std::string name;
    std::string path;  // relative to the built-in data folder
};

class SceneManager {
  public:
    // Scene files read from the built-in folder take their assets from `builtin`.
    explicit SceneManager(AssetSource& builtin);
    ~SceneManager();

    // Reads the build list "<data>/Scenes/build.json": {"scenes": ["Scenes/InitScene.scene.json", ...]}.
    bool LoadBuildList(const std::filesystem::path& dataFolder);
    const std::vector<BuildScene>& buildScenes() const { return _build; }

    Scene* ActiveScene() const { return _active; }
    bool SetActiveScene(Scene* scene);
    size_t sceneCount() const { return _scenes.size(); }
    Scene* GetSceneAt(size_t i) const { return _scenes.at(i).get(); }
    Scene* GetSceneByName(std::string_view name) const;
    Scene* DontDestroyOnLoadScene() const { return _persistent.get(); }
    // Loaded scenes and then the surviving objects' scene.
    std::vector<Scene*> AllScenes() const;

    // Loads at once: immediately outside a frame, else in this frame's scene-load step. False when the
    // scene is not in the build list.
    bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name,
                                                   LoadSceneMode mode = LoadSceneMode::Single);
    // A scene file that does not come from the built-in folder (an asset package).
    std::shared_ptr<AsyncOperation> LoadSceneFromText(std::string name, std::string path, std::string text,
                                                      AssetSource* source, LoadSceneMode mode);
    bool UnloadScene(Scene* scene);

    void MoveToDontDestroyOnLoad(GameObject* object);
    // "Root/Child/..." in every loaded scene and the surviving objects' scene.
    GameObject* FindByPath(std::string_view path) const;

    // The frame loop's scene-load step.
    void FinishLoads();
    void SetInFrame(bool inFrame) { _inFrame = inFrame; }
    void DestroyAll();

    static constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

  private:
    struct Request {
        std::string name;
        std::string path;
        std::string text;
        bool fromFile;
        int buildIndex;
        AssetSource* source;
        LoadSceneMode mode;
        std::shared_ptr<AsyncOperation> op;
    };
    int BuildIndexOf(std::string_view nameOrPath) const;
    std::shared_ptr<AsyncOperation> Enqueue(Request request, bool immediate);
    void Perform(Request& request);
    void UnloadAllButPersistent();

    std::filesystem::path _dataFolder;
    std::vector<BuildScene> _build;
    std::vector<std::unique_ptr<Scene>> _scenes;
    AssetSource& _builtin;
    std::unique_ptr<Scene> _persistent;
    Scene* _active = nullptr;
    std::vector<Request> _requests;
    bool _inFrame = false;
};

}  // namespace platform
