#pragma once
// The scene catalogue as authored: for each scene its display name, its package, the course folder it
// lies in and its file inside that folder. Lookups take the first row that matches.
#include <string>
#include <vector>

#include "platform/assets/ScriptableObject.h"

class NativeSceneConfig : public platform::ScriptableObject {
  public:
    // The course folder a scene lies in, values as stored.
    enum class Type {
        Amblyopia = 0,
        Afterimage = 1,
        Disinhibition = 2,
        FineVision = 3,
        FusedVision = 4,
        Stereoscopic = 5,
        Other = 6
    };

    struct Config {
        std::string ChinaSceneName;
        std::string SceneName;
        std::string PackageName;
        std::string SceneFilePath;
        // May be empty: no sub-folder between the course folder and the file.
        std::string SubcontractingName;
        Type type = Type::Amblyopia;

        template <class V>
        void Reflect(V& v) {
            v("ChinaSceneName", ChinaSceneName);
            v("SceneName", SceneName);
            v("PackageName", PackageName);
            v("SceneFilePath", SceneFilePath);
            v("SubcontractingName", SubcontractingName);
            v("type", type);
        }
    };

    std::vector<Config> Configs;

    template <class V>
    void Reflect(V& v) {
        v("Configs", Configs);
    }
};
