#pragma once
// Path tables: the scene names, the course folders of scenes inside the content packages, the names of
// assets built into the app and the folders of files shipped read-only with it.
#include <string>

class ResourceStatic {
  public:
    class SceneName {
      public:
        static inline const std::string InitSene = "InitScene";
        static inline const std::string LoginRegister = "LoginRegister";
        static inline const std::string HomePage = "HomePage";
        static inline const std::string GameTrain = "GameTrain";
        static inline const std::string Paradise = "Paradise";
        static inline const std::string AudioVideo = "AudioVideo";
    };

    // Course folders of scenes inside the content packages.
    class NativePath {
      public:
        static inline const std::string PATH = "Assets/HotUpdateResources/";
        static inline const std::string Amblyopia = PATH + "Tervane/";
        static inline const std::string Afterimage = PATH + "Afterimage/";
        static inline const std::string Disinhibition = PATH + "Disinhibition/";
        static inline const std::string FineVision = PATH + "FineVision/";
        static inline const std::string FusedVision = PATH + "FusedVision/";
        static inline const std::string Stereoscopic = PATH + "Stereoscopic/";
        static inline const std::string Other = PATH + "TrainGames/";
    };

    // Assets built into the app, by name under the built-in resources folder.
    class Resources {
      public:
        static inline const std::string TEMPLATES = "Templates/";
        static inline const std::string CONFIGS = "Configs/";
        static inline const std::string Warning = TEMPLATES + "Warning";
        static inline const std::string NATIVESCENECONFIG = CONFIGS + "NativeSceneConfig";
    };

    // Files shipped read-only with the app. Functions rather than constants because the host settles the
    // data folder at start-up, after static initialisation; each is built once, on first use.
    class StreamingAssets {
      public:
        static const std::string& STREAMINGASSETS();
        static const std::string& COMMON();
        static const std::string& HYPEROPIA();
    };
};
