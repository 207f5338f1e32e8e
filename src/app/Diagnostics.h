#pragma once
// The app's side of the diagnostics console: what its support archive holds, and the console's shortcut.
#include <string>
#include <vector>

#include "platform/diagnostics/LogConsole.h"

namespace platform {
class Runtime;
}

class Diagnostics {
  public:
    // The preferences the archive keeps: every key but the private ones (the session record, the
    // nickname, and any key that names a phone number, token, password or code), and no value that holds
    // the signed-in phone number.
    static bool KeepsPreference(const std::string& key);
    // The archive's files: the last logs, the device report as the code login sends it, the app and
    // content versions of every cached package, the window and display facts, and the kept preferences.
    static std::vector<platform::ExportFile> SupportFiles();
    // Connects the console's archive and its F12 key.
    static void Install(platform::Runtime& runtime);
};
