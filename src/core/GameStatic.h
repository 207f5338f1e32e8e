#pragma once
// Process-wide state shared by every screen: the login, the main package and the play mode.
#include <optional>
#include <string>

enum class UpdateMode { EditorSimulateMode = 0, OfflinePlayMode = 1, HostPlayMode = 2, WebPlayMode = 3 };

struct GameStatic {
    static inline bool IsLogin = false;
    static inline float TrainTime = 0;
    static inline std::string MainPackageName = "HomePage";
    // Null until a session is read or parsed.
    static inline std::optional<std::string> User_token;
    static inline std::optional<std::string> User_uid;
    static inline std::optional<std::string> User_phone;
    static inline ::UpdateMode UpdateMode = ::UpdateMode::OfflinePlayMode;
};
