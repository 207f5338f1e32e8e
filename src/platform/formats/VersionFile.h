#pragma once
// The published "<package>.version" file: the name of the package's newest version on one line.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class VersionFile {
  public:
    // The version named by the file's text, blanks and line breaks around it ignored; nullopt unless that
    // is a valid file name (PackageNames), since it becomes part of the manifest's name.
    static std::optional<std::string> Parse(std::string_view text);
    // The text the packer publishes for `version`.
    static std::string Text(std::string_view version);
};

}  // namespace platform
