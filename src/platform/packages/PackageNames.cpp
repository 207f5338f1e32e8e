/*
 * Accepts or rejects names by plain character checks, without touching the file system.
 */
#include "platform/packages/PackageNames.h"

namespace platform {

bool PackageNames::IsValidFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    // Refuses two dots anywhere, so "a..b" fails too, though "a.b" passes.
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name) {
        // Explicit ASCII ranges keep the result independent of the locale.
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

bool PackageNames::IsValidAssetPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    if (path.find("..") != std::string_view::npos) return false;
    for (char c : path)
        if (c == '\\' || c == '\0') return false;
    return true;
}

}  // namespace platform
