/*
 * Builds the files of the console's support archive in memory and connects the console to the app.
 * Install hands over SupportFiles as a function, so an export describes the app as it is when that
 * function is called. Logs and package versions are read from the persistent data folder, the rest
 * from the running app. Preferences pass two filters: KeepsPreference judges the key, then
 * KeptPreferences checks string values for the signed-in phone number.
 */
#include "app/Diagnostics.h"

#include <algorithm>
#include <cctype>

#include "core/GameConst.h"
#include "core/GameStatic.h"
#include "core/device/ObjectSetActive.h"
#include "core/device/VersionOSManager.h"
#include "platform/app/Application.h"
#include "platform/base/Json.h"
#include "platform/display/Screen.h"
#include "platform/io/Files.h"
#include "platform/prefs/PlayerPrefs.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/runtime/Runtime.h"

using namespace platform;

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

Json PackageVersions() {
    Json packages = Json::object();
    std::error_code ec;
    std::filesystem::path root = Application::PersistentDataPath() / "Packages";
    // With the error code, a missing Packages folder gives an empty loop instead of an exception,
    // and the result is an empty object.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        if (!entry.is_directory(ec)) continue;
        Json p = Json::object();
        if (auto version = Files::Read(entry.path() / "version.txt")) p["version"] = *version;
        if (auto manifest = Files::Read(entry.path() / "manifest.json")) {
            // Parsing without exceptions turns a damaged manifest into a value that is no object,
            // so the package is still listed, just without these fields.
            Json m = Json::parse(*manifest, nullptr, false);
            if (m.is_object())
                for (const char* key : {"PackageVersion", "FileVersion", "BuildTime"})
                    if (m.contains(key)) p[key] = m[key];
        }
        packages[entry.path().filename().string()] = std::move(p);
    }
    return packages;
}

Json DisplayFacts() {
    Json resolutions = Json::array();
    for (const auto& r : Screen::resolutions())
        resolutions.push_back({r.width, r.height});
    return {{"width", Screen::width()},
            {"height", Screen::height()},
            {"fullScreen", Screen::fullScreen()},
            {"resolutions", std::move(resolutions)}};
}

Json KeptPreferences() {
    Json prefs = Json::object();
    const std::string phone = GameStatic::User_phone.value_or("");
    for (const PrefsStore::Entry& e : PlayerPrefs::Store().All()) {
        if (!Diagnostics::KeepsPreference(e.key)) continue;
        if (e.isInt) {
            // The empty test must come first: find with an empty phone matches at position 0 in
            // every string, so with nobody signed in all string values would be dropped.
            prefs[e.key] = e.intValue;
        } else if (phone.empty() || e.stringValue.find(phone) == std::string::npos) {
            prefs[e.key] = e.stringValue;
        }
    }
    return prefs;
}

}  // namespace

bool Diagnostics::KeepsPreference(const std::string& key) {
    if (key == GameConst::MyUserInfoGameStatic || key == GameConst::MyUserInfoNickName) return false;
    // Matching is by substring in lower case, so it errs towards leaving keys out: "UserToken" is
    // dropped, but so is "GuideShown", because "guide" contains "uid". New words in the list must
    // be lower case.
    std::string k = Lower(key);
    for (const char* word : {"phone", "token", "password", "passwd", "code", "uid", "session", "nick"})
        if (k.find(word) != std::string::npos) return false;
    return true;
}

std::vector<ExportFile> Diagnostics::SupportFiles() {
    std::vector<ExportFile> files;
    std::filesystem::path logs = Application::PersistentDataPath() / "logs";
    // A log that cannot be read is left out, and the archive is still built.
    for (const char* name : {"tervane.log.1", "tervane.log"})
        if (auto text = Files::Read(logs / name))
            files.push_back({std::string("logs/") + name, std::move(*text)});
    files.push_back({"device.json", VersionOSManager::GetInstance().GetVersionOSInfo()});
    Json versions = {{"app", Application::Version()},
                     {"product", Application::ProductName()},
                     {"platform", Application::Platform()},
                     {"packages", PackageVersions()}};
    files.push_back({"versions.json", versions.dump(2)});
    files.push_back({"display.json", DisplayFacts().dump(2)});
    files.push_back({"prefs.json", KeptPreferences().dump(2)});
    return files;
}

void Diagnostics::Install(Runtime& runtime) {
    LogConsole::SetExportSource(&Diagnostics::SupportFiles);
    LogConsole::InstallShortcut(runtime);
    // The back key closes the console like any other panel.
    LogConsole::SetOnOpened([] {
        if (LogConsole* console = LogConsole::Find()) ObjectSetActive::Join(console->gameObject());
    });
}
