/*
 * Turns the one-line text into a checked version name and back; Text ends the line with the break
 * that Parse trims.
 */
#include "platform/formats/VersionFile.h"

#include "platform/formats/PackageNames.h"

namespace platform {

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

}  // namespace

std::optional<std::string> VersionFile::Parse(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    // Text of nothing but blanks is empty by now, so this check decides that case too.
    if (!PackageNames::IsValidFileName(text)) return std::nullopt;
    return std::string(text);
}

std::string VersionFile::Text(std::string_view version) {
    return std::string(version) + "\n";
}

}  // namespace platform
