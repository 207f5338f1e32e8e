#pragma once
// The naming rules every published name obeys, the same rules the app checks in a manifest: package and
// archive names of [A-Za-z0-9._-], entry paths of such-free segments that never climb out of their folder.
#include <string_view>

class PackNames {
  public:
    // A package or file name: not empty, at most 200 characters, only [A-Za-z0-9._-], no "..", no leading
    // dot.
    static bool IsValidName(std::string_view name);
    // An archive entry path: "/"-separated, no empty, "." or ".." segment, no leading "/", no backslash and
    // no control character (NUL included).
    static bool IsValidEntryPath(std::string_view path);
};
