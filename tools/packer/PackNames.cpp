/*
 * Checks names character by character without touching the file system, so a path is judged by its
 * text alone.
 */
#include "PackNames.h"

namespace {

constexpr size_t kMaxNameLength = 200;

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

}  // namespace

bool PackNames::IsValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength || name.front() == '.') return false;
    if (name.find("..") != std::string_view::npos) return false;
    for (char c : name)
        if (!IsNameChar(c)) return false;
    return true;
}

bool PackNames::IsValidEntryPath(std::string_view path) {
    if (path.empty() || path.front() == '/') return false;
    for (char c : path) {
        // Unsigned, so that UTF-8 bytes from 0x80 up pass instead of comparing as negative
        // numbers.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\') return false;
    }
    size_t start = 0;
    // `<=` gives a trailing slash its empty last segment: for "a/" start reaches 2, the size, and
    // the path is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view segment = path.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}
