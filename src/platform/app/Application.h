#pragma once
// Services any part of the app may call: quitting, opening links, the clipboard, product facts, data
// folders, the clock and random numbers. The state is process-wide and every call is thread-safe.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct DataFolders {
    std::filesystem::path builtin;
    std::filesystem::path persistent;
    std::filesystem::path config;
};

class Application {
  public:
    static void Quit();
    static bool QuitRequested();
    static void ResetQuit();
    // True while the app is in the background (minimised, or behind another app on a phone); back ends
    // report it, and what counts active time stops meanwhile.
    static bool InBackground();
    static void SetInBackground(bool background);

    // Hands http, https, tel, mailto and weixin links to the desktop's opener without waiting for it. The
    // link is one argument of the opener, never seen by a shell. False when refused or the opener could not
    // be started.
    static bool OpenURL(std::string_view url);
    // Shows a local folder (an absolute path) in the desktop's file manager, through the same opener.
    static bool ShowFolder(const std::filesystem::path& folder);
    // Opens a local file (an absolute path) with the desktop's viewer for its kind, through the same opener.
    static bool OpenFile(const std::filesystem::path& file);
    // The program (looked up in PATH) that OpenURL runs with the link; empty restores "xdg-open".
    static void SetUrlOpener(std::string program);

    static void SetClipboard(std::string text);
    static std::string GetClipboard();
    // Lets the window back end supply the system clipboard; a null function restores the in-memory one.
    static void SetClipboardBackend(std::function<void(const std::string&)> set,
                                    std::function<std::string()> get);

    static std::string Version();
    static std::string ProductName();
    // The content server's paths and messages use the phone build's platform name.
    static std::string Platform();

    static void SetDataFolders(std::filesystem::path builtinData, std::filesystem::path persistentData,
                               std::filesystem::path configDir);
    // The read-only data shipped with the app. Until SetDataFolders is called, the folders are the ones
    // ResolveFolders gives for the running executable.
    static std::filesystem::path StreamingAssetsPath();
    static std::filesystem::path PersistentDataPath();
    static std::filesystem::path ConfigPath();
    // Built-in data is executableDir/data. Player data and config live under the override when given,
    // otherwise in the XDG base directories (relative values ignored, as XDG requires) or under $HOME.
    static DataFolders ResolveFolders(std::optional<std::filesystem::path> dataDirOverride,
                                      std::filesystem::path executableDir);

    static std::chrono::system_clock::time_point Now();
    // Replaces the clock Now() reads; nullptr restores the system clock.
    static void SetClock(std::function<std::chrono::system_clock::time_point()> clock);
    static std::tm LocalTime();
    static std::tm UtcTime();

    // In [0, 1], both ends included.
    static float RandomValue();
    // Returns minInclusive when maxExclusive <= minInclusive.
    static int RandomRange(int minInclusive, int maxExclusive);
    static float RandomRange(float minInclusive, float maxInclusive);
    // The same seed gives the same sequence of draws on every platform.
    static void SeedRandom(uint32_t seed);

    // Decodes %XX escapes; "+" stays "+", malformed escapes are kept as written and bytes that are not
    // UTF-8 become U+FFFD by Utf8's rule, so the result is always valid UTF-8.
    static std::string UnEscapeURL(std::string_view text);

  private:
    static bool Launch(std::string argument);
};

}  // namespace platform
