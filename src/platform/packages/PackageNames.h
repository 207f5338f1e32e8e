#pragma once
// Checks for names that come from a manifest or a server before they touch the file system or a URL.
#include <string_view>

namespace platform {

class PackageNames {
  public:
    static constexpr size_t kMaxNameLength = 200;
    // A single file name: only [A-Za-z0-9._-], no "..", no leading dot, not empty, at most 200 chars.
    static bool IsValidFileName(std::string_view name);
    // An archive entry path: may contain "/", never "..", a leading "/", a backslash or a NUL; not empty.
    static bool IsValidAssetPath(std::string_view path);
};

}  // namespace platform
