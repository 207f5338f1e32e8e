#pragma once
// Loading of the scenes built into the app, by name: at once or in the background, replacing the loaded
// scenes or beside them. Scene changes between courses go through the content packages instead.
#include <memory>
#include <string>

#include "core/Singleton.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Task.h"

class LoadSceneManager : public Singleton<LoadSceneManager> {
  public:
    // Whether a built-in scene's bare file name (no folder, no extension) is `scene`; logs the match.
    bool IsGetFileNameWithoutExtension(const std::string& scene) const;
    // Empty when no scene is active.
    std::string GetActiveScene() const;
    // The background loads return null when the scene is not built into the app (the engine logs it).
    std::shared_ptr<platform::AsyncOperation> LoadLocalScene();
    void LoadScene(const std::string& sceneName, bool isAdditive);
    std::shared_ptr<platform::AsyncOperation> LoadSceneAsync(const std::string& sceneName, bool isAdditive);
    std::shared_ptr<platform::AsyncOperation> LoadLocalSceneAsync(bool isAdditive);
    // Waits `time` seconds of game time, then loads the scene in the background and ends once it is in.
    platform::Coroutine WaitLoadScene(std::string sceneName, float time, bool isAdditive);

    // A scene file's name without folder and extension; ".scene.json" counts as one extension.
    static std::string FileNameWithoutExtension(const std::string& path);
};
