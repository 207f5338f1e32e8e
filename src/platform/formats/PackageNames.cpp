#include "platform/formats/PackageNames.h"

#include "platform/text/Utf8.h"

namespace platform {

namespace {

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

// C0, DEL and C1: none of them belongs in a name, and a terminal that shows one may be told to do things.
bool IsControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

bool PackageNames::IsValidFileName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

bool PackageNames::IsValidAssetPath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPathLength || path.front() == '/') return false;
    // Any "..", not only a ".." segment: what is refused here is refused the same way everywhere.
    if (path.find("..") != std::string_view::npos) return false;
    for (size_t i = 0; i < path.size();) {
        Utf8::Char c = Utf8::Decode(path, i);
        if (!c.valid || c.codePoint == '\\' || IsControl(c.codePoint)) return false;
        i += c.length;
    }
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment.size() > kMaxSegmentLength) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace platform
